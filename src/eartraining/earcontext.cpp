/*
 * Gives the ear drills one place to play notes, wait, show messages and reach the settings,
 * handing the work to FunzioniMM. It also records which keys were started and not yet ended;
 * sounds() answers from that record and from the training note's flag. EarScore counts right and
 * wrong answers separately from this.
 */
#include "earcontext.h"

#include "core/clock.h"
#include "sound/funzionimm.h"
#include "core/messageservice.h"
#include "core/settings.h"

#include "core/textformat.h"

void EarScore::reset()
{
    m_right = 0;
    m_wrong = 0;
    // m_light keeps its value, so the last verdict outlasts a reset.
    m_answered = false;
}

void EarScore::RecordAnswer(bool right)
{
    saturatingIncrement(right ? m_right : m_wrong);
    m_answered = true;
    m_light = right ? Light::Right : Light::Wrong;
}

QString EarScore::percentText() const
{
    // With no answer the division below would be 0 / 0.
    if (!m_answered)
        return QStringLiteral("0");
    return ::percentText(double(m_right) / (double(m_right) + double(m_wrong)));
}

EarContext::EarContext(FunzioniMM& mm_, EarKeyboard& keyboard_)
    : mm(mm_)
    , keyboard(keyboard_)
{
}

Settings& EarContext::settings() const
{
    return mm.settings();
}

void EarContext::waitUntil(double deadline) const
{
    // The callback is optional and runs before the wait, not during or after it.
    if (refresh)
        refresh();
    mm.clock().runEventsUntil(deadline);
}

void EarContext::waitToHandOver(double deadline) const
{
    if (refresh)
        refresh();
    mm.handOver(FunzioniMM::Phrase::Question).waitFor(deadline);
}

double EarContext::soonest() const
{
    return mm.handOver(FunzioniMM::Phrase::Question).soonest();
}

double EarContext::now() const
{
    return mm.clock().now();
}

void EarContext::message(const QString& text) const
{
    mm.messages().inform(text);
}

void EarContext::noteOn(int key, int velocity)
{
    mm.NoteOn(1, qint16(key), qint16(velocity));
    // A key outside the record is still sent on; it is only left untracked.
    if (key >= 0 && key < int(m_sounding.size()))
        m_sounding[size_t(key)] = true;
}

void EarContext::noteOnAt(int key, int velocity, double time)
{
    mm.NoteOnAt(1, qint16(key), qint16(velocity), time);
    // The key counts as sounding from this call, not from the scheduled time; noteOffAt likewise
    // clears it at once.
    if (key >= 0 && key < int(m_sounding.size()))
        m_sounding[size_t(key)] = true;
}

void EarContext::noteOff(int key)
{
    mm.NoteOff(1, qint16(key));
    if (key >= 0 && key < int(m_sounding.size()))
        m_sounding[size_t(key)] = false;
}

void EarContext::noteOffAt(int key, double time)
{
    mm.NoteOffAt(1, qint16(key), time);
    if (key >= 0 && key < int(m_sounding.size()))
        m_sounding[size_t(key)] = false;
}

void EarContext::playTrainingNote(qint16 note)
{
    trainingNote(note, nullptr);
}

void EarContext::playTrainingNoteAt(qint16 note, double time)
{
    // The pointer tells a scheduled note from an immediate one, which passes null; it is used only
    // during the call.
    trainingNote(note, &time);
}

void EarContext::trainingNote(qint16 note, const double* time)
{
    // -1 silences it; a key index or -2 (a random one) sounds it, and in melodic mode the
    // random one ends before the call returns.
    const bool endsItself = note == -2 && settings().MelodicIntervalMode == 1;
    // Set before playing, so that sounds() already reports the note if asked during the call; a
    // note that ends itself is cleared afterwards.
    m_trainingNoteSounds = note != -1;
    if (time)
        mm.PlayTrainingNoteAt(note, *time);
    else
        mm.PlayTrainingNote(note);
    if (endsItself)
        m_trainingNoteSounds = false;
}

bool EarContext::sounds(int key) const
{
    // LastNote is a key index, so 36 is added to compare it with the note numbers used here.
    if (m_trainingNoteSounds && settings().LastNote + 36 == key)
        return true;
    return key >= 0 && key < int(m_sounding.size()) && m_sounding[size_t(key)];
}
