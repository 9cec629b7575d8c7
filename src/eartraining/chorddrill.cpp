/*
 * Runs the chord drill in stages: two key clicks mark a range of roots, Start draws and sounds a
 * triad, and each right answer replaces it until Stop. The range and the current chord live in the
 * shared settings, where the silencing step finds the notes to release. Range limits are key
 * indices, and chord notes are those plus 36. The prompt text doubles as state, since startStop
 * compares it to decide whether it may act.
 */
#include "chorddrill.h"

#include "earcontext.h"
#include "sound/funzionimm.h"
#include "core/settings.h"

ChordDrill::ChordDrill(EarContext& context)
    : m_c(context)
{
}

void ChordDrill::resetAtOpening()
{
    ChordRangeChosen = false;
    ChordTypeExcluded = {};
    m_barTouched = {};
    m_running = false;
    m_startVisible = false;
    m_resVisible = false;
    m_showKeys = true;
}

void ChordDrill::enter()
{
    Settings& s = m_c.settings();
    m_c.keyboard.ClearMarkers();
    m_c.helpTopic = 7;
    ChordRangeChosen = false;
    s.ChordLow = -1;
    s.ChordHigh = -1;
    m_startVisible = false;
    m_resVisible = false;
    m_c.esciVisible = false;
    m_c.playTrainingNote(-1);
    s.RangeLow = -1;
    s.RangeHigh = -1;
    m_c.prompt = EarTexts::kFirstLimit;
}

void ChordDrill::keyClicked(int key)
{
    if (ChordRangeChosen)
        m_c.message(QStringLiteral("Riconosci il tipo di accordo suonato !!!"));
    else
        ChooseChordRange(key);
}

void ChordDrill::ChooseChordRange(int k)
{
    if (ChordRangeChosen)
        return;
    Settings& s = m_c.settings();
    const QString refused = QStringLiteral("Limite non consentito !!!");
    // Both limits at -1 mark the first click. It is parked in ChordHigh and the second click sorts
    // the pair, so 10 then 20 and 20 then 10 both end as 10 to 20.
    if (s.ChordLow == -1 && s.ChordHigh == -1) {
        if (k > kHighestRoot) {
            m_c.message(refused);
            return;
        }
        s.ChordHigh = qint16(k);
        m_c.keyboard.ShowMarker(k, true);
        m_c.prompt = EarTexts::kSecondLimit;
        m_c.esciVisible = false;
        return;
    }
    const int f = s.ChordHigh;
    // Clicking the same key twice is accepted and gives a range of one root. The other branch
    // needs no upper check, as its key lies below a limit that already passed.
    if (k >= f) {
        if (k > kHighestRoot) {
            m_c.message(refused);
            return;
        }
        s.ChordLow = qint16(f);
        s.ChordHigh = qint16(k);
    } else {
        s.ChordLow = qint16(k);
    }
    m_c.keyboard.ShowMarker(k, true);
    ChordRangeChosen = true;
    m_c.prompt = QStringLiteral("Riconosci tipo accordo suonato");
    m_startVisible = true;
}

void ChordDrill::startStop()
{
    // When this class has set either prompt, ChordLow is still -1 and there is no range to draw
    // from.
    if (m_c.prompt == EarTexts::kSecondLimit || m_c.prompt == EarTexts::kReset)
        return;
    if (!m_running) {
        m_running = true;
        m_c.exerciseMenuEnabled = false;
        m_c.score.reset();
        m_c.esciVisible = false;
        m_resVisible = false;
        DrawChord();
        SoundChord();
        return;
    }
    m_running = false;
    m_c.exerciseMenuEnabled = true;
    SilenceChord();
    m_c.esciVisible = true;
    m_resVisible = true;
}

bool ChordDrill::chordInRange() const
{
    const Settings& s = m_c.settings();
    // One note outside 36 to 95 rules out the whole chord, for sounding and silencing alike, so no
    // chord is handled in part.
    for (int note : {s.ChordRoot, s.ChordThird, s.ChordFifth})
        if (note < 36 || note > 95)
            return false;
    return true;
}

void ChordDrill::DrawChord()
{
    Settings& s = m_c.settings();
    // The old chord has to be silenced before its notes are overwritten, because SilenceChord
    // reads them from the settings.
    SilenceChord();
    // The loop can end because barClicked excludes only types 2 and 3, which leaves 0 and 1 to be
    // drawn.
    do
        s.ChordType = m_c.mm.RandomInRange(0, 3);
    while (ChordTypeExcluded[size_t(s.ChordType)]);
    const int root = m_c.mm.RandomInRange(s.ChordLow, s.ChordHigh);
    // The highest root, 51, becomes 87, and its widest fifth of 8 semitones reaches 95, the last
    // note chordInRange accepts.
    s.ChordRoot = qint16(root + 36);
    s.ChordThird = qint16(s.ChordRoot + kThird[size_t(s.ChordType)]);
    s.ChordFifth = qint16(s.ChordRoot + kFifth[size_t(s.ChordType)]);
}

void ChordDrill::SoundChord()
{
    if (!chordInRange())
        return;
    const Settings& s = m_c.settings();
    if (m_showKeys)
        for (int note : {s.ChordRoot, s.ChordThird, s.ChordFifth})
            m_c.keyboard.ShowKey(note, true);
    for (int note : {s.ChordRoot, s.ChordThird, s.ChordFifth})
        m_c.noteOn(note, 90);
}

void ChordDrill::SilenceChord()
{
    if (!chordInRange())
        return;
    const Settings& s = m_c.settings();
    // Keys are released whatever m_showKeys says, since it may have been switched off while the
    // chord was showing.
    for (int note : {s.ChordRoot, s.ChordThird, s.ChordFifth})
        m_c.keyboard.ShowKey(note, false);
    // One shared time makes the three notes end together.
    const double t0 = m_c.now();
    for (int note : {s.ChordRoot, s.ChordThird, s.ChordFifth})
        m_c.noteOffAt(note, t0);
    m_c.waitUntil(t0 + 0.3);
}

void ChordDrill::typeClicked(int type)
{
    // Only a running drill has a chord to judge: before the first Start the stored type
    // was never asked, and after Stop a right answer would start a chord nobody stops.
    if (!m_running || type < 0 || type >= kTypes)
        return;
    Settings& s = m_c.settings();
    // A wrong answer leaves the chord in place, so each further wrong try on it counts again.
    if (type != s.ChordType) {
        m_c.score.RecordAnswer(false);
        return;
    }
    m_c.score.RecordAnswer(true);
    DrawChord();
    SoundChord();
}

void ChordDrill::newRange()
{
    Settings& s = m_c.settings();
    ChordRangeChosen = false;
    // Markers are removed while the limits still tell which keys carry them.
    if (s.ChordLow > -1)
        m_c.keyboard.ShowMarker(s.ChordLow, false);
    if (s.ChordHigh > -1)
        m_c.keyboard.ShowMarker(s.ChordHigh, false);
    s.ChordLow = -1;
    s.ChordHigh = -1;
    m_c.prompt = EarTexts::kReset;
}

void ChordDrill::barClicked(int type)
{
    if (type != 2 && type != 3)
        return;
    ChordTypeExcluded[size_t(type)] = !ChordTypeExcluded[size_t(type)];
    m_barTouched[size_t(type)] = true;
}

QString ChordDrill::barToolTip(int type) const
{
    // The touched flag outlasts a second click, so a bar switched off and on again reads "Tipo
    // accordo disponibile" instead of the initial text.
    if (type < 0 || type >= kTypes || !m_barTouched[size_t(type)])
        return QStringLiteral("Accordo disponibile");
    return ChordTypeExcluded[size_t(type)] ? QStringLiteral("Tipo accordo escluso")
                                           : QStringLiteral("Tipo accordo disponibile");
}

void ChordDrill::toggleShowKeys()
{
    m_showKeys = !m_showKeys;
}

QString ChordDrill::showKeysToolTip() const
{
    return m_showKeys ? QStringLiteral("Mostra tasti suonati") : QStringLiteral("Nascondi tasti suonati");
}
