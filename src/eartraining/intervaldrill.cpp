/*
 * Runs the interval quiz: draws a size that is not excluded, sounds it above note 60 and compares
 * it with the semitone clicked. Questions and idle auditions both end in PlayInterval, which
 * silences the previous pair, plays the new one and remembers it for the next silencing.
 * IntervalDrillRunning decides whether a click is an answer or an audition, and whether the keys
 * are shown.
 */
#include "intervaldrill.h"

#include "earcontext.h"
#include "sound/funzionimm.h"
#include "core/settings.h"

#include <cmath>

IntervalDrill::IntervalDrill(EarContext& context)
    : m_c(context)
{
}

void IntervalDrill::resetAtOpening()
{
    // A low note of 0 means that no pair has been played yet, so there are no keys to hide.
    IntervalLowNote = 0;
    IntervalHighNote = 0;
    IntervalPlayMode = 1;
    IntervalExcluded = {};
}

void IntervalDrill::enter()
{
    m_c.keyboard.ClearMarkers();
    m_c.helpTopic = 5;
    if (m_c.settings().LastNote >= 0)
        m_c.playTrainingNote(-1);
}

void IntervalDrill::hideLastKeys()
{
    m_c.keyboard.ShowKey(IntervalLowNote, false);
    m_c.keyboard.ShowKey(IntervalHighNote, false);
}

void IntervalDrill::silence()
{
    IntervalDrillRunning = false;
    m_c.noteOff(IntervalLowNote);
    m_c.noteOff(IntervalHighNote);
    if (IntervalLowNote > 0)
        hideLastKeys();
}

void IntervalDrill::startStop()
{
    if (!IntervalDrillRunning) {
        m_c.exerciseMenuEnabled = false;
        m_c.score.reset();
        // Keys left from an audition go before the flag is set, because PlayInterval does not
        // touch the keyboard display during a round.
        if (IntervalLowNote > 0)
            hideLastKeys();
        // Must precede the draw: PlayInterval reads the flag, and would otherwise show the keys
        // that are the answer.
        IntervalDrillRunning = true;
        drawInterval();
        m_c.prompt = QStringLiteral("Riconosci intervallo suonato");
        return;
    }
    m_c.exerciseMenuEnabled = true;
    IntervalDrillRunning = false;
    m_c.noteOff(IntervalLowNote);
    m_c.noteOff(IntervalHighNote);
    if (IntervalLowNote >= 1)
        hideLastKeys();
}

void IntervalDrill::drawInterval()
{
    // A random value of 0.5 gives floor(0.5 * 14) = 7. The loop can end because the bar methods
    // never exclude index 0; with all the others excluded, each question is the unison.
    do
        CurrentInterval = qint16(std::floor(m_c.mm.Rnd() * float(kIntervals)));
    while (IntervalExcluded[size_t(CurrentInterval)]);
    ppSuonaInt(CurrentInterval);
}

void IntervalDrill::ppSuonaInt(int interval)
{
    // Accepts the indices 0 to kIntervals - 1; 7 plays notes 60 and 67.
    if (interval >= 0 && interval <= 13)
        PlayInterval(60, 60 + interval);
}

void IntervalDrill::PlayInterval(int low, int high)
{
    m_c.noteOff(IntervalLowNote);
    m_c.noteOff(IntervalHighNote);
    if (!IntervalDrillRunning) {
        if (IntervalLowNote > 0)
            hideLastKeys();
        m_c.keyboard.ShowKey(low, true);
        m_c.keyboard.ShowKey(high, true);
    }
    // Offsets all count from t0, so small delays don't add up: low from 0 to 0.7 s, high from 0.8
    // to 1.5 s, and in mode 3 both together at 1.8 s.
    if (IntervalPlayMode == 2 || IntervalPlayMode == 3) {
        // Every note goes ahead of its deadline, the first one too.
        m_c.waitUntil(m_c.now());
        const double t0 = m_c.soonest();
        m_c.noteOnAt(low, 90, t0);
        m_c.waitToHandOver(t0 + 0.7);
        m_c.noteOffAt(low, t0 + 0.7);
        m_c.waitToHandOver(t0 + 0.8);
        m_c.noteOnAt(high, 90, t0 + 0.8);
        m_c.waitToHandOver(t0 + 1.5);
        m_c.noteOffAt(high, t0 + 1.5);
        if (IntervalPlayMode == 3) {
            m_c.waitToHandOver(t0 + 1.8);
            m_c.noteOnAt(low, 90, t0 + 1.8);
            m_c.noteOnAt(high, 90, t0 + 1.8);
        }
        m_c.waitUntil(t0 + 1.8);
    } else {
        // The pair rings on after the return; the next PlayInterval, silence() or stopping the
        // round releases it through the stored notes.
        m_c.noteOn(low, 90);
        m_c.noteOn(high, 90);
    }
    IntervalLowNote = qint16(low);
    IntervalHighNote = qint16(high);
}

void IntervalDrill::semitoneClicked(int interval)
{
    if (!IntervalDrillRunning) {
        ppSuonaInt(interval);
        return;
    }
    if (interval == CurrentInterval) {
        m_c.score.RecordAnswer(true);
        drawInterval();
    } else {
        // CurrentInterval stays, so the student can try again on the same question.
        m_c.score.RecordAnswer(false);
    }
}

void IntervalDrill::barClicked(int interval)
{
    if (interval < 1 || interval >= kIntervals)
        return;
    IntervalExcluded[size_t(interval)] = !IntervalExcluded[size_t(interval)];
}

void IntervalDrill::firstBarDoubleClicked()
{
    // Bar 1 sets the direction for all: if it is excluded, every bar from 1 to 13 becomes
    // available, otherwise all become excluded.
    const bool exclude = !IntervalExcluded[1];
    for (int i = 1; i < kIntervals; ++i)
        IntervalExcluded[size_t(i)] = exclude;
}

void IntervalDrill::toggleMode()
{
    // Cycles 1, 2, 3 and back to 1: harmonic, melodic, then melodic followed by harmonic.
    IntervalPlayMode = IntervalPlayMode == 1 ? 2 : IntervalPlayMode == 2 ? 3 : 1;
}

QString IntervalDrill::modeGlyph() const
{
    switch (IntervalPlayMode) {
    case 2: return QStringLiteral("/");
    case 3: return QStringLiteral("/ :");
    default: return QStringLiteral(":");
    }
}

QString IntervalDrill::modeToolTip() const
{
    switch (IntervalPlayMode) {
    case 2: return QStringLiteral("Suona intervallo melodico");
    case 3: return QStringLiteral("Suona intervallo melodico e armonico");
    default: return QStringLiteral("Suona intervallo armonico");
    }
}

QString IntervalDrill::barToolTip(bool excluded)
{
    return excluded ? QStringLiteral("Intervallo escluso") : QStringLiteral("Intervallo disponibile");
}
