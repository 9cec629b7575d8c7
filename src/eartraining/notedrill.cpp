/*
 * Runs the note quiz in two stages that share the same keyboard clicks. Until NoteDrillStarted is
 * set, a click goes to ChooseNoteRange, which collects two limits and then a reference; afterwards
 * it is an answer, and a right one leads straight to the next question. The limits live in
 * Settings as key indices, with -1 for unset, while ReferenceNote is a sounding note, 36 above its
 * key index. Stopping blocks the keys until the drill is started, reset or entered again.
 */
#include "notedrill.h"

#include "earcontext.h"
#include "sound/funzionimm.h"
#include "core/settings.h"

NoteDrill::NoteDrill(EarContext& context)
    : m_c(context)
{
}

void NoteDrill::resetAtOpening()
{
    // The limits in Settings are not cleared here; enter() does that.
    RangeChosen = false;
    ReferencePhase = false;
    NoteDrillStarted = false;
    NoteDrillStopped = false;
    m_running = false;
    m_startVisible = false;
    m_reimpostaVisible = false;
    m_rightColour = kRightColour;
    m_wrongColour = kWrongColour;
}

void NoteDrill::enter()
{
    Settings& s = m_c.settings();
    m_c.keyboard.ClearMarkers();
    m_c.helpTopic = 3;
    m_startVisible = false;
    NoteDrillStarted = false;
    NoteDrillStopped = false;
    RangeChosen = false;
    ReferencePhase = false;
    // Both limits at -1 is how ChooseNoteRange recognises that the next click is the first limit.
    s.RangeLow = -1;
    s.RangeHigh = -1;
    s.ChordLow = -1;
    s.ChordHigh = -1;
    m_c.prompt = EarTexts::kFirstLimit;
}

void NoteDrill::keyClicked(int key, bool intervalDrillRunning)
{
    if (intervalDrillRunning || NoteDrillStopped)
        return;
    if (!NoteDrillStarted)
        ChooseNoteRange(key);
    else if (m_c.settings().TrainingNotePlayed)
        answer(key);
}

// Each click falls through the stages as far as the state allows. The first limit is parked in
// RangeHigh and stops at the check of both limits, since RangeLow is still -1.
void NoteDrill::ChooseNoteRange(int k)
{
    Settings& s = m_c.settings();
    if (!RangeChosen) {
        if (s.RangeLow == -1 && s.RangeHigh == -1) {
            s.RangeHigh = qint16(k);
            m_c.keyboard.ShowMarker(k, true);
            m_c.prompt = EarTexts::kSecondLimit;
            m_c.esciVisible = false;
        } else {
            // The first limit, which the second click may lie above or below. With 20 first, a
            // click on 15 gives the range 15 to 20, and one on 30 gives 20 to 30.
            const int f = s.RangeHigh;
            if (k >= f) {
                s.RangeLow = qint16(f);
                s.RangeHigh = qint16(k);
                if (k - f < 2) {
                    // Puts the first limit back, so the next click is measured against it again.
                    // After 20, a click on 21 is refused and 20 stays the limit.
                    s.RangeHigh = qint16(f);
                    m_c.message(QStringLiteral("Intervallo troppo piccolo !!!"));
                } else {
                    RangeChosen = true;
                    m_c.keyboard.ShowMarker(k, true);
                }
            } else {
                s.RangeLow = qint16(k);
                // RangeLow already holds the refused key, but RangeChosen stays false and the next
                // click overwrites it.
                if (f - k < 2) {
                    m_c.message(QStringLiteral("Intervallo non consentito !!!"));
                } else {
                    RangeChosen = true;
                    m_c.keyboard.ShowMarker(k, true);
                }
            }
        }
    }
    if (!(s.RangeLow > -1 && s.RangeHigh > -1 && RangeChosen))
        return;
    if (k < s.RangeLow || k > s.RangeHigh) {
        m_c.message(QStringLiteral("Scegli il riferimento all'interno dell'intervallo !!!"));
        return;
    }
    // The click that completes the range also gets this far. It only opens the reference phase;
    // otherwise the second limit would become the reference too.
    if (!ReferencePhase) {
        ReferencePhase = true;
        m_c.prompt = EarTexts::kReference;
        return;
    }
    m_startVisible = true;
    m_focusStart = true;
    // A limit keeps its marker when the reference moves away from it.
    if (!(ReferenceNote < 36 || ReferenceNote == s.RangeLow + 36 || ReferenceNote == s.RangeHigh + 36))
        m_c.keyboard.ShowMarker(ReferenceNote - 36, false);
    // Key 24 becomes note 60. Until Start is pressed, further clicks within the range replace the
    // reference.
    ReferenceNote = qint16(k + 36);
    m_c.keyboard.ShowMarker(k, true);
    m_c.playTrainingNote(qint16(k));
}

void NoteDrill::startStop()
{
    if (m_running)
        stop();
    else
        start();
}

void NoteDrill::start()
{
    m_running = true;
    m_c.exerciseMenuEnabled = false;
    NoteDrillStopped = false;
    // From now on keyClicked treats keys as answers. Clearing NoteDrillStopped lets them through
    // again after an earlier stop.
    NoteDrillStarted = true;
    m_reimpostaVisible = false;
    m_c.score.reset();
    m_c.prompt = QStringLiteral("Riconosci la nota suonata");
    question();
}

void NoteDrill::question()
{
    Settings& s = m_c.settings();
    // Outside mode 1 the random note sounds alone, without the reference.
    if (s.MelodicIntervalMode != 1) {
        m_c.playTrainingNote(-2);
        return;
    }
    // Reference, then the random note, each on its own deadline and handed over ahead of
    // it, the reference too.
    m_c.waitUntil(m_c.now());
    // The reference sounds for 1.2 s and the random note follows 0.1 s later, both measured from
    // t0.
    const double t0 = m_c.soonest();
    m_c.noteOnAt(ReferenceNote, 90, t0);
    m_c.waitToHandOver(t0 + 1.2);
    m_c.noteOffAt(ReferenceNote, t0 + 1.2);
    m_c.waitToHandOver(t0 + 1.3);
    m_c.playTrainingNoteAt(-2, t0 + 1.3);
}

void NoteDrill::answer(int key)
{
    Settings& s = m_c.settings();
    // A wrong key leaves CurrentNote as it is, so the same question stays open.
    if (key != s.CurrentNote) {
        m_c.score.RecordAnswer(false);
        // Two shades alternate, so the counter changes colour with every wrong answer, even
        // several in a row.
        WrongColourToggle = !WrongColourToggle;
        m_wrongColour = WrongColourToggle ? QColor(241, 107, 201) : QColor(247, 202, 233);
        return;
    }
    m_c.score.RecordAnswer(true);
    CorrectColourToggle = !CorrectColourToggle;
    m_rightColour = CorrectColourToggle ? QColor(192, 247, 0) : QColor(0, 191, 11);
    question();
}

void NoteDrill::stop()
{
    m_running = false;
    m_c.exerciseMenuEnabled = true;
    // The range and reference are kept, so Start can begin another round with them; reimposta() is
    // the way to choose new ones.
    NoteDrillStopped = true;
    ReferencePhase = false;
    m_reimpostaVisible = true;
    m_c.esciVisible = true;
    m_c.prompt = EarTexts::kReset;
    m_c.playTrainingNote(-1);
}

void NoteDrill::reimposta()
{
    Settings& s = m_c.settings();
    m_c.exerciseMenuEnabled = false;
    NoteDrillStopped = false;
    NoteDrillStarted = false;
    RangeChosen = false;
    ReferencePhase = false;
    m_c.score.reset();
    m_c.prompt = EarTexts::kFirstLimit;
    m_startVisible = false;
    m_c.playTrainingNote(-1);
    // The markers are found through the stored limits, so they must be hidden before the limits
    // return to -1.
    if (s.RangeLow > -1)
        m_c.keyboard.ShowMarker(s.RangeLow, false);
    if (s.RangeHigh > -1)
        m_c.keyboard.ShowMarker(s.RangeHigh, false);
    m_c.keyboard.ShowMarker(ReferenceNote - 36, false);
    s.RangeLow = -1;
    s.RangeHigh = -1;
}

void NoteDrill::toggleMode()
{
    Settings& s = m_c.settings();
    // A value other than 0 also goes to 0, so after one call the mode is 0 or 1.
    s.MelodicIntervalMode = s.MelodicIntervalMode == 0 ? 1 : 0;
}

QString NoteDrill::modeGlyph() const
{
    return m_c.settings().MelodicIntervalMode == 1 ? QStringLiteral("/") : QStringLiteral("o");
}

QString NoteDrill::modeToolTip() const
{
    return m_c.settings().MelodicIntervalMode == 1
        ? QStringLiteral("Suona intervallo melodico")
        : QStringLiteral("Suona nota casuale all'interno dell'intervallo scelto");
}

bool NoteDrill::takeStartFocusRequest()
{
    // Reading clears the request, so one choice of reference moves the focus once.
    const bool focus = m_focusStart;
    m_focusStart = false;
    return focus;
}
