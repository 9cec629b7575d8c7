/*
 * Runs the note, interval and chord drills and the score counters directly, without a window. A
 * test feeds clicks to a drill, then checks what that left in the settings, the shared context
 * (prompt, score, flags), the fake keyboard and the recorded messages. The drills of one fixture
 * work on the same context, so prompt and score belong to whichever acted last. The note and chord
 * drills need a chosen range before Start does anything useful, while the interval drill starts at
 * once. Time comes from a virtual clock, so sequences are compared to the fraction of a second.
 */
#include "eartraining/chorddrill.h"
#include "eartraining/earcontext.h"
#include "eartesting.h"
#include "eartraining/intervaldrill.h"
#include "eartraining/notedrill.h"

#include <QLocale>

#include <map>
#include <set>

namespace {

// The prompts as the student reads them.
const QString kFirstLimitPrompt = "Scegli la nota inferiore dell'intervallo";
const QString kSecondLimitPrompt = "Scegli la nota superiore dell'intervallo";
const QString kReferencePrompt = "Scegli la nota di riferimento e premi Start";
const QString kResetPrompt = "Reimposta l'intervallo";

// Semitones from the root to the third and to the fifth, by chord type: minor, major,
// diminished, augmented.
constexpr int kThirdAbove[] = {3, 4, 3, 4};
// Both tables are indexed by settings.ChordType: type 2 on root 87 expects 87 + 3 = 90 for the
// third and 87 + 6 = 93 for the fifth.
constexpr int kFifthAbove[] = {7, 7, 6, 8};

// Holds as sets what a keyboard would paint, so a test compares the whole state at once. A key lit
// twice is held once, and a single release puts it out.
struct FakeKeyboard final : EarKeyboard {
    void ShowKey(int note, bool pressed) override
    {
        if (pressed)
            lit.insert(note);
        else
            lit.erase(note);
    }
    void ShowMarker(int key, bool shown) override
    {
        // A key outside 0 to 59 falls through to the erase, which finds nothing, so a limit still
        // at -1 leaves no trace in the set.
        if (key >= 0 && key < 60 && shown)
            markers.insert(key);
        else
            markers.erase(key);
    }
    void ClearMarkers() override { markers.clear(); }
    // Filled with MIDI notes: the key at position 24 appears here as 60.
    std::set<int> lit;
    // Filled with key positions, 36 below the MIDI note, so these numbers must not be compared
    // with those in lit.
    std::set<int> markers;
};

// Members are built in the order they are declared: context refers to keys, and the drills refer
// to context, so this order has to be kept.
struct DrillFixture : SoundFixture {
    FakeKeyboard keys;
    EarContext context{mm, keys};
    NoteDrill note{context};
    IntervalDrill interval{context};
    ChordDrill chord{context};

    void SetUp() override
    {
        openOutput();
        // A limit of -1 is one not chosen yet; the tests find the same value again after a refused
        // first chord limit and after reimposta().
        settings.RangeLow = settings.RangeHigh = settings.ChordLow = settings.ChordHigh = -1;
        note.resetAtOpening();
        interval.resetAtOpening();
        chord.resetAtOpening();
        // Written after the three resets, so the starting prompt is the note drill's whatever the
        // resets left there.
        context.prompt = kFirstLimitPrompt;
    }
    void clickNote(const std::vector<int>& clicks)
    {
        // The interval drill's running flag goes along with every click and is read afresh each
        // time.
        for (int k : clicks)
            note.keyClicked(k, interval.IntervalDrillRunning);
    }
    void clickChord(const std::vector<int>& clicks)
    {
        for (int k : clicks)
            chord.keyClicked(k);
    }
    // A sequence begun at t0 sounds its first notes at once; each later one is handed over
    // a lead before the moment it is meant for.
    void expectHandedOverAhead(double t0) const
    {
        for (const auto& e : sound.messages()) {
            // The margin keeps a message stamped t0 itself among the first notes despite rounding.
            // With t0 = 5, a note meant for 6.3 must have been handed over at 6.3 less the lead.
            const double ahead = e.stamp > t0 + 1e-9 ? FunzioniMM::HandOverLead : 0.0;
            EXPECT_NEAR(e.stamp - e.time, ahead, 1e-9) << "meant for " << e.stamp - t0;
        }
    }
};

// One row of a range-choice table: the clicks in order, then the limits, flag, messages and prompt
// they must leave behind. A limit still unset is written as -1.
struct RangeCase {
    const char* story;
    std::vector<int> clicks;
    int low, high;
    bool chosen;
    QStringList messages;
    QString prompt;
};

// The smallest range accepted is two semitones: 10 then 12, or 12 then 10, both end as 10 to 12. A
// distance of 0 or 1 is refused and the drill goes on asking for the second limit.
TEST_F(DrillFixture, NoteRangeAndReferenceChoice)
{
    const QString tooSmall = "Intervallo troppo piccolo !!!";
    const QString notAllowed = "Intervallo non consentito !!!";
    const QString outside = "Scegli il riferimento all'interno dell'intervallo !!!";
    // The refused click one key down leaves 9 in RangeLow, yet the next row shows that a further
    // click on 14 gives 10 to 14: the first key clicked is still the one that counts.
    const RangeCase cases[] = {
        {"two keys up", {10, 12}, 10, 12, true, {}, kReferencePrompt},
        {"two keys down", {12, 10}, 10, 12, true, {}, kReferencePrompt},
        {"same key twice", {10, 10}, 10, 10, false, {tooSmall}, kSecondLimitPrompt},
        {"one key up", {10, 11}, 10, 10, false, {tooSmall}, kSecondLimitPrompt},
        {"one key down", {10, 9}, 9, 10, false, {notAllowed}, kSecondLimitPrompt},
        {"refused, then a good second limit", {10, 9, 14}, 10, 14, true, {notAllowed}, kReferencePrompt},
        {"reference outside the range", {10, 14, 20}, 10, 14, true, {outside}, kReferencePrompt},
        {"the whole keyboard", {59, 0}, 0, 59, true, {}, kReferencePrompt},
    };
    for (const RangeCase& c : cases) {
        // Google Test calls SetUp once per test, not per row, so each row puts the fixture back by
        // hand. The clears below drop messages and markers of the row before.
        SetUp();
        messages.texts.clear();
        keys.markers.clear();
        clickNote(c.clicks);
        EXPECT_EQ(settings.RangeLow, c.low) << c.story;
        EXPECT_EQ(settings.RangeHigh, c.high) << c.story;
        EXPECT_EQ(note.RangeChosen, c.chosen) << c.story;
        EXPECT_EQ(messages.texts, c.messages) << c.story;
        EXPECT_EQ(context.prompt, c.prompt) << c.story;
        EXPECT_FALSE(context.esciVisible) << c.story;
        EXPECT_FALSE(note.startVisible()) << c.story;
        // Choosing limits is silent, and so is a reference refused for lying outside the range.
        EXPECT_TRUE(sent().empty()) << c.story;
    }
}

TEST_F(DrillFixture, ReferenceSoundsAndMovesItsMarker)
{
    settings.LastNote = -1;
    clickNote({10, 14});
    EXPECT_EQ(keys.markers, (std::set<int>{10, 14}));
    clickNote({12});
    // Key 12 is MIDI note 12 + 36 = 48.
    EXPECT_EQ(note.ReferenceNote, 48);
    EXPECT_TRUE(note.startVisible());
    EXPECT_TRUE(note.takeStartFocusRequest());
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 48, 100)}));
    clickNote({13});
    // Key 12 was a reference but no limit, so its marker goes when the reference moves to 13.
    EXPECT_EQ(keys.markers, (std::set<int>{10, 13, 14}));
    clickNote({14});  // a limit as the reference: moving away later keeps the limit's marker
    clickNote({11});
    EXPECT_EQ(keys.markers, (std::set<int>{10, 11, 14}));
    EXPECT_EQ(context.prompt, kReferencePrompt);
}

TEST_F(DrillFixture, MelodicQuestionSoundsTheReferenceThenTheRandomNote)
{
    clickNote({10, 14, 12});
    note.toggleMode();
    EXPECT_EQ(note.modeGlyph(), "/");
    EXPECT_EQ(note.modeToolTip(), "Suona intervallo melodico");
    // With the clock away from zero, a stamp counted from the clock's start instead of from the
    // click would show.
    clock.advance(5);
    // Choosing the reference has already sounded it; without this clear that note would head the
    // recorded question.
    sound.clear();
    note.startStop();
    const int asked = settings.CurrentNote + 36;
    EXPECT_GE(settings.CurrentNote, 10);
    EXPECT_LE(settings.CurrentNote, 14);
    // The reference comes a lead after the click, so that it too is handed over ahead.
    const double t0 = 5 + FunzioniMM::HandOverLead;
    // The second end of 48 stands before the random note's start at the same instant, t0 + 1.3. If
    // the random note is 48 too, the opposite order would cut it off as it begins.
    EXPECT_EQ(sent(), (std::vector<Sent>{on(t0, 48), off(t0 + 1.2, 48), off(t0 + 1.3, 48), on(t0 + 1.3, asked, 100),
                                         off(t0 + 2.2, asked)}));
    // Measured from the click at 5, not from t0: otherwise the reference, stamped exactly t0,
    // would be expected without a lead.
    expectHandedOverAhead(5);
    EXPECT_DOUBLE_EQ(clock.now(), t0 + 2.2) << "the question ends with the random note";
    EXPECT_EQ(context.prompt, "Riconosci la nota suonata");
    EXPECT_FALSE(context.exerciseMenuEnabled);
    EXPECT_TRUE(note.running());
}

TEST_F(DrillFixture, NoteAnswersScoreAndToggleTheCounterColours)
{
    clickNote({20, 30, 25});
    note.startStop();
    EXPECT_EQ(context.score.percentText(), "0");
    const int first = settings.CurrentNote;
    // Either choice lies in the range 20 to 30 and differs from the note asked: 21 when 20 is
    // asked, 20 otherwise.
    const int wrongKey = first == 20 ? 21 : 20;
    sound.clear();
    note.keyClicked(wrongKey, false);
    EXPECT_TRUE(sent().empty()) << "a wrong answer repeats nothing";
    EXPECT_EQ(note.wrongCountColour(), QColor(241, 107, 201));
    note.keyClicked(settings.CurrentNote, false);
    EXPECT_EQ(note.rightCountColour(), QColor(192, 247, 0));
    // CurrentNote has to be read again here, as the right answer before it moved the drill on to a
    // new question.
    note.keyClicked(settings.CurrentNote, false);
    EXPECT_EQ(note.rightCountColour(), QColor(0, 191, 11));
    EXPECT_EQ(context.score.right(), 2);
    EXPECT_EQ(context.score.wrong(), 1);
    // Two right answers out of three: 200 / 3 = 66.67 to two decimals.
    EXPECT_EQ(context.score.percentText(), QLocale().toString(66.67, 'f', 2) + "%");
    EXPECT_EQ(context.score.light(), EarScore::Light::Right);

    note.startStop();  // Stop
    EXPECT_EQ(context.prompt, kResetPrompt);
    EXPECT_TRUE(note.reimpostaVisible());
    EXPECT_TRUE(context.esciVisible);
    EXPECT_TRUE(context.exerciseMenuEnabled);
    const auto before = sent().size();
    note.keyClicked(22, false);
    EXPECT_EQ(sent().size(), before) << "clicks after Stop do nothing";
    EXPECT_EQ(context.score.right(), 2);

    note.startStop();  // Start again: same range and reference, counters reset
    EXPECT_EQ(context.score.right(), 0);
    // The reference outlives Stop and Start: key 25 is still note 25 + 36 = 61.
    EXPECT_EQ(note.ReferenceNote, 61);
    note.startStop();
    note.reimposta();
    EXPECT_TRUE(keys.markers.empty());
    EXPECT_EQ(settings.RangeLow, -1);
    EXPECT_FALSE(note.startVisible());
    EXPECT_EQ(context.prompt, kFirstLimitPrompt);
    EXPECT_FALSE(context.exerciseMenuEnabled);
}

TEST(EarScore, CountersStopAtTheTopAndThePercentageUsesTheLocale)
{
    EarScore score;
    // 40000 right answers go past the 32767 at which the counter must stay; a 16-bit signed
    // counter left to wrap would turn negative.
    for (int i = 0; i < 40000; ++i)
        score.RecordAnswer(true);
    EXPECT_EQ(score.right(), 32767);
    score.RecordAnswer(false);
    EXPECT_EQ(score.light(), EarScore::Light::Wrong);
    // 32767 right out of 32768 is 99.9969 percent, which two decimals round up to 100.00 although
    // one answer was wrong.
    EXPECT_EQ(score.percentText(), QLocale().toString(99.9969, 'f', 2) + "%");
    score.reset();
    EXPECT_EQ(score.percentText(), "0");
}

TEST_F(DrillFixture, IntervalModesSoundTheirSequences)
{
    struct Case {
        int mode;
        std::vector<Sent> expected;
    };
    // A melodic sequence begins a lead after the click.
    const double L = FunzioniMM::HandOverLead;
    // Every row opens with two ends for note 0, sent at the click even when the notes come a lead
    // later. Melodic notes last 0.7 s with a gap of 0.1 s: 60 from 0 to 0.7, 67 from 0.8 to 1.5.
    // Mode 3 then adds both together at 1.8.
    const Case cases[] = {
        {1, {off(0, 0), off(0, 0), on(0, 60), on(0, 67)}},
        {2, {off(0, 0), off(0, 0), on(L, 60), off(L + 0.7, 60), on(L + 0.8, 67), off(L + 1.5, 67)}},
        {3, {off(0, 0), off(0, 0), on(L, 60), off(L + 0.7, 60), on(L + 0.8, 67), off(L + 1.5, 67), on(L + 1.8, 60),
             on(L + 1.8, 67)}},
    };
    for (const Case& c : cases) {
        interval.resetAtOpening();
        // The modes go round in a cycle, so toggling comes to the wanted one from any start. A
        // mode outside the cycle would keep this loop running for good.
        while (interval.IntervalPlayMode != c.mode)
            interval.toggleMode();
        const double t0 = clock.now();
        sound.clear();
        qint16 seven = 7;
        interval.ppSuonaInt(seven);
        std::vector<Sent> shifted;
        for (Sent s : sent()) {
            // The rows share one clock that keeps advancing, so times are compared relative to the
            // row's own click.
            s.at -= t0;
            shifted.push_back(s);
        }
        EXPECT_EQ(shifted, c.expected) << "mode " << c.mode;
        expectHandedOverAhead(t0);
        EXPECT_EQ(keys.lit, (std::set<int>{60, 67})) << "an example shows its keys";
        // The call returns when its sequence is over: at once in mode 1, otherwise 1.8 s after the
        // first note, which in mode 2 is 0.3 s after the last note ended.
        EXPECT_NEAR(clock.now() - t0, c.mode == 1 ? 0.0 : L + 1.8, 1e-9);
        // The keys of an example stay lit after its notes have ended; this call puts them out, as
        // the check after the loop expects.
        interval.silence();
    }
    EXPECT_TRUE(keys.lit.empty());
}

// A double click on the first bar switches 1 to 13 together, and bar 1 decides the direction:
// available, all become excluded; excluded, all become available, whatever the others were.
TEST_F(DrillFixture, IntervalDrillAnswersAndExclusions)
{
    interval.firstBarDoubleClicked();  // all of 1..13 excluded
    for (int i = 1; i < 14; ++i)
        EXPECT_TRUE(interval.IntervalExcluded[size_t(i)]);
    EXPECT_FALSE(interval.IntervalExcluded[0]);
    interval.barClicked(0);
    EXPECT_FALSE(interval.IntervalExcluded[0]) << "the unison is always available";
    interval.startStop();
    EXPECT_EQ(context.prompt, "Riconosci intervallo suonato");
    EXPECT_TRUE(keys.lit.empty()) << "a running drill does not show the interval";
    // With 1 to 13 excluded the unison is the one interval left, so the answer is known before
    // every round.
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(interval.CurrentInterval, 0);
        interval.semitoneClicked(0);
    }
    EXPECT_EQ(context.score.right(), 5);
    sound.clear();
    interval.semitoneClicked(4);
    EXPECT_EQ(context.score.wrong(), 1);
    EXPECT_TRUE(sent().empty()) << "a wrong answer does not replay the interval";

    interval.barClicked(5);  // 5 available again, the others still out
    interval.firstBarDoubleClicked();  // 1 excluded: all become available
    for (int i = 1; i < 14; ++i)
        EXPECT_FALSE(interval.IntervalExcluded[size_t(i)]);
    interval.barClicked(5);
    interval.firstBarDoubleClicked();  // 1 available: all excluded
    EXPECT_TRUE(interval.IntervalExcluded[5]);

    // Draws are uniform over what is available.
    interval.firstBarDoubleClicked();
    interval.barClicked(3);
    std::map<int, int> seen;
    // 1300 draws over 13 intervals average 100 each, so the bound of 50 below leaves chance a wide
    // margin.
    for (int i = 0; i < 1300; ++i) {
        ++seen[interval.CurrentInterval];
        interval.semitoneClicked(interval.CurrentInterval);
    }
    EXPECT_EQ(seen.count(3), 0u);
    // Fourteen intervals, 0 to 13, less the excluded 3.
    EXPECT_EQ(seen.size(), 13u);
    for (auto [i, n] : seen)
        EXPECT_GT(n, 50) << i;

    interval.startStop();
    EXPECT_FALSE(interval.IntervalDrillRunning);
    EXPECT_TRUE(context.exerciseMenuEnabled);
    EXPECT_EQ(sent().back().velocity, 0);
}

TEST_F(DrillFixture, ChordRangeChoice)
{
    const QString limit = "Limite non consentito !!!";
    const QString chosen = "Riconosci tipo accordo suonato";
    // One key twice is a valid range here, unlike in the note drill. Root 51 is note 87, and its
    // augmented fifth, 87 + 8 = 95, is the last key; root 52 would need 96.
    const RangeCase cases[] = {
        {"up", {5, 9}, 5, 9, true, {}, chosen},
        {"down", {9, 5}, 5, 9, true, {}, chosen},
        {"one key", {7, 7}, 7, 7, true, {}, chosen},
        {"52 as the first limit", {52}, -1, -1, false, {limit}, kFirstLimitPrompt},
        {"52 as the second limit", {51, 52}, -1, 51, false, {limit}, kSecondLimitPrompt},
        {"51 is the highest root", {51, 51}, 51, 51, true, {}, chosen},
        {"a key once chosen", {10, 20, 30}, 10, 20, true, {"Riconosci il tipo di accordo suonato !!!"}, chosen},
    };
    for (const RangeCase& c : cases) {
        SetUp();
        chord.enter();
        messages.texts.clear();
        clickChord(c.clicks);
        // A single accepted limit is kept in ChordHigh while ChordLow stays -1, as the row 51, 52
        // shows; the pair is complete after the second.
        EXPECT_EQ(settings.ChordLow, c.low) << c.story;
        EXPECT_EQ(settings.ChordHigh, c.high) << c.story;
        EXPECT_EQ(chord.ChordRangeChosen, c.chosen) << c.story;
        EXPECT_EQ(chord.startVisible(), c.chosen) << c.story;
        EXPECT_EQ(messages.texts, c.messages) << c.story;
        EXPECT_EQ(context.prompt, c.prompt) << c.story;
    }
}

TEST_F(DrillFixture, ChordChangeAfterARightAnswer)
{
    chord.enter();
    // Both limits on 51 leave 87 as the one possible root, so just the chord type is left to
    // chance.
    clickChord({51, 51});
    clock.advance(3);
    sound.clear();
    chord.startStop();
    const int third = settings.ChordThird;
    const int fifth = settings.ChordFifth;
    EXPECT_EQ(settings.ChordRoot, 87);
    EXPECT_EQ(third, 87 + kThirdAbove[size_t(settings.ChordType)]);
    EXPECT_EQ(fifth, 87 + kFifthAbove[size_t(settings.ChordType)]);
    EXPECT_EQ(sent(), (std::vector<Sent>{on(3, 87), on(3, third), on(3, fifth)}));
    EXPECT_EQ(keys.lit, (std::set<int>{87, third, fifth}));

    // Adding one modulo 4 gives a wrong type whichever was drawn: 3 becomes 0.
    chord.typeClicked((settings.ChordType + 1) % 4);
    EXPECT_EQ(context.score.wrong(), 1);
    EXPECT_EQ(sent().size(), 3u) << "the chord keeps sounding after a wrong answer";

    sound.clear();
    chord.typeClicked(settings.ChordType);
    const int t2 = settings.ChordThird, f2 = settings.ChordFifth;
    EXPECT_EQ(t2, 87 + kThirdAbove[size_t(settings.ChordType)]);
    EXPECT_EQ(f2, 87 + kFifthAbove[size_t(settings.ChordType)]);
    // The old chord ends at the answer, at 3, and the new one starts 0.3 s later. Its ends are
    // checked with the third and fifth saved before the answer, since the settings already hold
    // the new chord.
    EXPECT_EQ(sent(), (std::vector<Sent>{off(3, 87), off(3, third), off(3, fifth), on(3.3, 87), on(3.3, t2),
                                         on(3.3, f2)}));
    EXPECT_EQ(context.score.right(), 1);

    chord.toggleShowKeys();
    EXPECT_EQ(chord.showKeysCaption(), "NT");
    EXPECT_EQ(chord.showKeysToolTip(), "Nascondi tasti suonati");
    chord.typeClicked(settings.ChordType);
    EXPECT_TRUE(keys.lit.empty()) << "NT keeps the keyboard dark";

    chord.startStop();  // Stop
    EXPECT_TRUE(chord.resVisible());
    EXPECT_TRUE(context.esciVisible);
    sound.clear();
    chord.typeClicked(settings.ChordType);
    EXPECT_TRUE(sent().empty()) << "no chord to judge after Stop";
    EXPECT_EQ(context.score.right(), 2);
}

// On the highest root every type fits the keyboard: the augmented chord reaches MIDI 95.
TEST_F(DrillFixture, EveryChordHasTheThirdAndTheFifthOfItsType)
{
    chord.enter();
    clickChord({51, 51});
    chord.startStop();
    std::set<int> types;
    for (int i = 0; i < 100; ++i) {
        const size_t type = size_t(settings.ChordType);
        // The cast turns a negative type into a huge number, so this one check covers both ends of
        // the range. It must be an ASSERT: after a mere EXPECT the test would go on to read
        // outside the tables.
        ASSERT_LT(type, 4u);
        types.insert(settings.ChordType);
        EXPECT_EQ(settings.ChordRoot, 87);
        EXPECT_EQ(settings.ChordThird, 87 + kThirdAbove[type]) << "type " << type;
        EXPECT_EQ(settings.ChordFifth, 87 + kFifthAbove[type]) << "type " << type;
        EXPECT_EQ(keys.lit, (std::set<int>{87, 87 + kThirdAbove[type], 87 + kFifthAbove[type]})) << "type " << type;
        chord.typeClicked(settings.ChordType);
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(DrillFixture, ChordTypesExcludedAndTheNewRange)
{
    chord.enter();
    // Clicks on bars 0 and 1 change nothing: both types stay available, so a draw finds a type
    // even with 2 and 3 excluded.
    chord.barClicked(0);
    chord.barClicked(1);
    EXPECT_EQ(chord.barToolTip(0), "Accordo disponibile");
    chord.barClicked(2);
    chord.barClicked(3);
    EXPECT_EQ(chord.barToolTip(2), "Tipo accordo escluso");
    clickChord({0, 51});
    chord.startStop();
    std::set<int> types;
    std::set<int> roots;
    for (int i = 0; i < 200; ++i) {
        types.insert(settings.ChordType);
        roots.insert(settings.ChordRoot);
        chord.typeClicked(settings.ChordType);
    }
    EXPECT_EQ(types, (std::set<int>{0, 1}));
    EXPECT_GE(*roots.begin(), 36);
    EXPECT_LE(*roots.rbegin(), 87);
    // Limits 0 and 51 allow 52 roots, notes 36 to 87; more than 40 different ones in 200 draws
    // show that the whole range is used.
    EXPECT_GT(roots.size(), 40u);
    chord.barClicked(2);
    EXPECT_EQ(chord.barToolTip(2), "Tipo accordo disponibile");

    chord.startStop();
    chord.newRange();
    EXPECT_EQ(context.prompt, kResetPrompt);
    EXPECT_TRUE(keys.markers.empty());
    const auto before = sound.messages().size();
    chord.startStop();
    EXPECT_FALSE(chord.running()) << "Start does nothing until a new range is chosen";
    // One limit is not a range yet: Start is still ignored until the click on 4 completes it.
    clickChord({3});
    chord.startStop();
    EXPECT_FALSE(chord.running());
    clickChord({4});
    chord.startStop();
    EXPECT_TRUE(chord.running());
    EXPECT_GT(sound.messages().size(), before);
}

}
