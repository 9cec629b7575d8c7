/*
 * Runs the note reading drill from its widgets, with a virtual clock and a recorder in place of
 * time and sound. Tests set up a mode, a preset or a ruler range, start a run, answer by button,
 * key or MIDI note, and compare the score, the labels and the recorded sounds. In automatic mode
 * the click on Start returns when the run has ended, so what happens during it is scheduled on the
 * clock beforehand. Notes are drawn at random, so answers are worked out from the note on show at
 * that moment.
 */
#include "costlyeventsclock.h"
#include "drill/drillpanel.h"
#include "fakemidiports.h"
#include "sound/funzionimm.h"
#include "drill/grandstaff.h"
#include "sound/midiinput.h"
#include "programrig.h"
#include "drill/regolo.h"
#include "recordingsound.h"
#include "drill/staffview.h"
#include "virtualclock.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// In the order of the answer numbers: number n (1..7) is the button at n - 1, so 1 is pdo and 7 is
// psi.
const char* const kButtons[7] = {"pdo", "pre", "pmi", "pfa", "psol", "pla", "psi"};

// Member order matters: the clock and the recorder are built before the sound routines, and those
// before the panel that uses them. The default clock offset of 36000 s is ten in the morning, far
// from midnight.
struct DrillFixture : ::testing::Test {
    explicit DrillFixture(double midnightOffset = 36000.0) : clock(midnightOffset) {}

    VirtualClock clock;
    RecordingSound sound{clock};
    RecordingMessages messages;
    Settings settings;
    // One recorder fills three roles, so MIDI messages and waves end up in the same record.
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    DrillPanel panel{mm};

    void SetUp() override
    {
        panel.load(QStringLiteral("/snd/"));
        panel.show();
        ASSERT_TRUE(mm.MidiOpen(-1));
        // Drops whatever opening the device sent, so that records start with the drill's own
        // sounds.
        sound.clear();
    }

    template <typename T = QWidget> T* find(const char* name) const
    {
        auto* w = panel.findChild<T*>(QString::fromUtf8(name));
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* start() const { return find<QPushButton>("Start"); }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    void answer(int n) { click(kButtons[n - 1]); }
    int shown() const { return panel.state().ShownName; }
    // The next name round the seven: 1 gives 2, and 7 wraps to 1. It can never equal the right
    // one.
    int wrongFor(int name) const { return name % 7 + 1; }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    bool visible(const char* name) const { return find(name)->isVisible(); }
    QList<int> staffNotes() const { return panel.staffView()->staff()->visiblePositions(); }
};

TEST_F(DrillFixture, NormalRunCountsAnswersAndShowsTheStatistics)
{
    click("Start");
    EXPECT_EQ(start()->text(), "Stop");
    EXPECT_FALSE(visible("Regolo"));
    ASSERT_NE(shown(), 0);
    EXPECT_EQ(staffNotes().size(), 1);

    // shown() is read anew for each answer, because a right answer brings up another note. Three
    // right and one wrong make 4 given and 75,00%.
    answer(shown());
    answer(wrongFor(shown()));
    EXPECT_EQ(find<QLineEdit>("er")->text(), "1");
    answer(shown());
    answer(shown());
    EXPECT_EQ(find<QLineEdit>("conta")->text(), "3");
    // 65.3 s is shown as 1:5: fractions are cut off and the seconds are not padded with a zero.
    clock.advance(65.3);
    for (const char* label : {"Lresatte", "Lrerrate", "Ridate", "Lnmostrate", "Tempoimp"})
        EXPECT_FALSE(visible(label)) << label;

    click("Start");
    EXPECT_EQ(start()->text(), "Start");
    EXPECT_EQ(text("Lresatte"), " Risposte esatte: 3");
    EXPECT_EQ(text("Lrerrate"), " Risposte errate: 1");
    EXPECT_EQ(text("Ridate"), " Risposte date: 4");
    EXPECT_EQ(text("Lnmostrate"), " R. Esatte: 75,00%");
    EXPECT_EQ(text("Tempoimp"), "Tempo Impiegato: 1:5 mm:ss");
    for (const char* label : {"Lresatte", "Lrerrate", "Ridate", "Lnmostrate", "Tempoimp"})
        EXPECT_TRUE(visible(label)) << label;
    EXPECT_TRUE(visible("Regolo"));
    EXPECT_TRUE(staffNotes().isEmpty());
    EXPECT_FALSE(find<QPushButton>("pdo")->isEnabled());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(DrillFixture, EachShownNoteSoundsItsPitchAndTheWrongAnswerTheWave)
{
    // Starting sends two messages, of which the second is the note-on (status 0x90, velocity 100).
    // Its key must come from the staff position I, not from the note's name, which says nothing
    // about the octave.
    click("Start");
    const auto first = sound.messages();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].status(), 0x90);
    EXPECT_EQ(first[1].data1(), StaffPosition::midiKey(panel.state().I));
    EXPECT_EQ(first[1].data2(), 100);

    answer(wrongFor(shown()));
    ASSERT_EQ(sound.events.back().kind, SoundEvent::Wave);
    EXPECT_EQ(sound.events.back().path, "/snd/rko.wav");
    EXPECT_TRUE(sound.events.back().useDefault);
}

TEST_F(DrillFixture, GenericSoundPlaysTheRightWaveWithoutDefault)
{
    panel.setNoteSound(false);
    click("Start");
    ASSERT_FALSE(sound.events.empty());
    EXPECT_EQ(sound.events.back().kind, SoundEvent::Wave);
    EXPECT_EQ(sound.events.back().path, "/snd/rok.wav");
    EXPECT_FALSE(sound.events.back().useDefault);
    EXPECT_TRUE(sound.messages().empty());
}

TEST_F(DrillFixture, StopWithoutAnswersShowsNoStatistics)
{
    // The same button starts and stops, so this is a run with no answers.
    click("Start");
    click("Start");
    EXPECT_FALSE(visible("Lresatte"));
    EXPECT_FALSE(visible("Tempoimp"));
}

TEST_F(DrillFixture, KeysTypedOnStartAnswerWithEitherCase)
{
    panel.applyPreset(5);  // bass staff: Sol..La
    click("Start");
    start()->setFocus();
    // Character n - 1 is the key for answer n: d is 1, the digit 1 is 2, f is 3, and so on.
    const QString keys = QStringLiteral("d1f2g3h");
    // Read once for both answers: a wrong answer leaves the same note up, so this name is still
    // the right one afterwards. The keys 4 and x in between belong to no answer and must not
    // count.
    const int name = shown();
    QTest::keyClick(start(), keys.at(wrongFor(name) - 1).toUpper().toLatin1());
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
    QTest::keyClick(start(), '4');
    QTest::keyClick(start(), 'x');
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
    EXPECT_EQ(panel.state().Score.RightCount, 0);
    QTest::keyClick(start(), keys.at(name - 1).toLatin1());
    EXPECT_EQ(panel.state().Score.RightCount, 1);
}

TEST_F(DrillFixture, LetterNamesChangeCaptionsButNotJudging)
{
    panel.setNamingStyle(NamingStyle::Letters);
    QStringList captions;
    for (const char* b : kButtons)
        captions << find<QPushButton>(b)->text();
    EXPECT_EQ(captions, QStringList({"C", "D", "E", "F", "G", "A", "B"}));
    click("Start");
    answer(shown());
    EXPECT_EQ(panel.state().Score.RightCount, 1);
    panel.setNamingStyle(NamingStyle::Italian);
    EXPECT_EQ(find<QPushButton>("psol")->text(), "SOL");
}

TEST_F(DrillFixture, AnswersBeforeAnyNoteAreWrong)
{
    // Normal mode alone enables the answer buttons, without a run.
    panel.setNormalMode();
    answer(1);
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
}

TEST_F(DrillFixture, PickingAPresetEnablesStartAndFocusesItButNotWhileLoading)
{
    DrillPanel fresh(mm);
    auto* freshStart = fresh.findChild<QPushButton*>(QStringLiteral("Start"));
    auto* list = fresh.findChild<QComboBox*>(QStringLiteral("difficolt"));
    // Start is disabled and the focus put on the list, so that either effect of a pick would show
    // if loading the presets set it off.
    freshStart->setEnabled(false);
    list->setFocus();
    fresh.load(QStringLiteral("/snd/"));
    EXPECT_FALSE(freshStart->isEnabled()) << "the selection made while loading";
    EXPECT_NE(fresh.focusWidget(), freshStart);
    EXPECT_FALSE(fresh.state().PresetLoadPending);

    fresh.show();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);   // the student picks the next entry
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_TRUE(freshStart->isEnabled());
    EXPECT_EQ(fresh.focusWidget(), freshStart);
    EXPECT_EQ(fresh.state().Limiteinf, 41);

    // A click between bands is used here as a way to get Start disabled again after the first
    // pick.
    fresh.rulerClicked(2400);   // between bands: Start disabled
    EXPECT_FALSE(freshStart->isEnabled());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(freshStart->isEnabled()) << "every later pick enables it again";
    EXPECT_EQ(fresh.focusWidget(), freshStart);
}

TEST_F(DrillFixture, SeparatorEntriesSelectTheFirstPreset)
{
    // Moves away from the first preset, so that falling back to it from entry 4, a separator, is a
    // visible change.
    panel.applyPreset(7);
    EXPECT_EQ(staffNotes(), QList<int>({14, 30}));
    panel.applyPreset(4);
    EXPECT_EQ(find<QComboBox>("difficolt")->currentIndex(), 0);
    EXPECT_EQ(staffNotes(), QList<int>({43, 53}));
    EXPECT_EQ(panel.state().Limiteinf, 43);
    EXPECT_EQ(panel.state().Limitesup, 53);
}

TEST_F(DrillFixture, TheWidestPresetNeverDrawsBetweenTheStaves)
{
    // The preset spans C2 (position 14) to B6 (position 64), 51 positions. Taking out the eight
    // between the staves, 32 to 39, leaves 43. With 3000 draws each would come up about 70 times
    // if evenly drawn, so a missing one is hardly chance.
    panel.applyPreset(10);
    std::set<int> drawn;
    for (int i = 0; i < 3000; ++i) {
        panel.Mostranota();
        drawn.insert(panel.state().I);
    }
    for (int p = 32; p <= 39; ++p)
        EXPECT_FALSE(drawn.contains(p)) << p;
    EXPECT_EQ(drawn.size(), 43u) << "every position of C2..B6 on both staves is drawn";
}

TEST_F(DrillFixture, TheLowestPositionsSoundTheirRealPitch)
{
    panel.applyPreset(8);  // G1..F4
    std::set<int> keys;
    for (int i = 0; i < 500; ++i) {
        panel.Mostranota();
        // Positions 11, 12 and 13 are G1, A1 and B1, MIDI keys 31, 33 and 35. The last recorded
        // message belongs to the note just drawn.
        if (panel.state().I <= 13)
            keys.insert(sound.messages().back().data1());
    }
    EXPECT_EQ(keys, (std::set<int>{31, 33, 35}));
}

// The ruler picks a range from two clicks, in either order and across staves.
struct RulerCase {
    const char* story;
    std::vector<int> clicks;  // heights in ruler units
    int low, high;            // range afterwards, 0 = unchanged preset
    bool startEnabled;
    QList<int> staff;
};

class RulerPicks : public DrillFixture, public ::testing::WithParamInterface<RulerCase> {};

TEST_P(RulerPicks, SetTheRange)
{
    const auto& c = GetParam();
    for (int y : c.clicks)
        panel.rulerClicked(y);
    EXPECT_EQ(start()->isEnabled(), c.startEnabled) << c.story;
    EXPECT_EQ(staffNotes(), c.staff) << c.story;
    // With a low of 0 neither limit is compared, and the case rests on the staff and the Start
    // button.
    if (c.low != 0) {
        EXPECT_EQ(panel.state().Limiteinf, c.low) << c.story;
        EXPECT_EQ(panel.state().Limitesup, c.high) << c.story;
    }
}

// Heights grow downwards, so a larger number is a lower note: 1935 is B3 (43) and 930 is G5 (55).
// Bands have some width, with gaps between them: 1935 and 2025 both pick B3, but 2030 picks
// nothing. Choosing one band twice clears the pick and leaves Start disabled.
INSTANTIATE_TEST_SUITE_P(Clicks, RulerPicks,
    ::testing::Values(
        RulerCase{"B3 then G5 on the treble", {1935, 930}, 43, 55, true, {43, 55}},
        RulerCase{"G5 then B3", {960, 2025}, 43, 55, true, {43, 55}},
        RulerCase{"across staves", {3650, 1350}, 20, 50, true, {20, 50}},
        RulerCase{"the same band twice", {3840, 3900}, 0, 0, false, {}},
        RulerCase{"between bands with no pick", {2400}, 43, 53, false, {}},
        RulerCase{"between bands after a pick", {1935, 2030}, 0, 43, false, {43}},
        RulerCase{"a complete pair ignores more clicks", {1935, 930, 3650}, 43, 55, true, {43, 55}},
        RulerCase{"lowest bands", {4545, 4305}, 11, 13, true, {11, 13}}));

TEST_F(DrillFixture, ADoubleClickOnTheRulerPicksOnce)
{
    QWidget* ruler = panel.staffView()->ruler();
    // Turns ruler units, 4695 over the whole height, into pixels. On a ruler 939 pixels high, 1980
    // units fall on pixel 396.
    const auto at = [ruler](int units) { return QPoint(ruler->width() / 2, int(units * ruler->height() / 4695.0)); };
    // As the desktop delivers it: the window system sees two presses close together.
    QTest::mouseDClick(ruler->window()->windowHandle(), Qt::LeftButton, {}, ruler->mapTo(ruler->window(), at(1980)));
    // If the second press counted as well, it would be the same band twice and the pick would be
    // lost.
    EXPECT_EQ(panel.state().RulerFirst, 43);
    EXPECT_EQ(panel.state().RulerSecond, 0);
    EXPECT_EQ(staffNotes(), QList<int>{43});
    // As a widget may get it on its own.
    QTest::mouseDClick(ruler, Qt::LeftButton, {}, at(930));
    EXPECT_EQ(panel.state().RulerSecond, 0);
    // A plain click completes the pair that the lone double click left open.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, at(930));
    EXPECT_EQ(panel.state().Limiteinf, 43);
    EXPECT_EQ(panel.state().Limitesup, 55);
    EXPECT_TRUE(start()->isEnabled());
}

TEST_F(DrillFixture, RulerPairDrillsOnBothStavesAndIsForgottenAfterARun)
{
    panel.rulerClicked(3650);  // B2
    panel.rulerClicked(1350);  // B4
    std::set<int> drawn;
    for (int i = 0; i < 1000; ++i) {
        panel.Mostranota();
        drawn.insert(panel.state().I);
    }
    // Both ends must be reachable, and the positions between the staves stay out even though 20 to
    // 50 spans them.
    EXPECT_EQ(*drawn.begin(), 20);
    EXPECT_EQ(*drawn.rbegin(), 50);
    for (int p = 32; p <= 39; ++p)
        EXPECT_FALSE(drawn.contains(p));

    // A preset sets new limits but does not clear the complete ruler pair, so the click that
    // follows changes nothing. A run, even one without answers, clears it, and the same click then
    // picks B3.
    panel.applyPreset(1);
    panel.rulerClicked(1935);
    EXPECT_EQ(panel.state().Limiteinf, 41) << "clicks wait for a run once a pair is complete";
    click("Start");
    click("Start");
    panel.rulerClicked(1935);
    EXPECT_EQ(panel.state().RulerFirst, 43);
}

TEST_F(DrillFixture, SliderSetsTheAutomaticPace)
{
    panel.setAutomaticMode();
    auto* slider = find<QScrollBar>("Slider1");
    EXPECT_EQ(text("Velocità"), "Velocità: 30");
    // The interval in seconds is 60 divided by the slider value: 30 gives 2.0, 20 gives 3.0 and
    // 140 gives 0.4286.
    EXPECT_DOUBLE_EQ(panel.state().NoteInterval, 2.0);
    slider->setValue(20);
    EXPECT_DOUBLE_EQ(panel.state().NoteInterval, 3.0);
    slider->setValue(140);
    EXPECT_NEAR(panel.state().NoteInterval, 0.4286, 1e-4);
    EXPECT_EQ(text("Velocità"), "Velocità: 140");
    EXPECT_FALSE(find<QPushButton>("pdo")->isEnabled());
    EXPECT_TRUE(visible("lblAuto1"));
    panel.setNormalMode();
    EXPECT_FALSE(visible("Slider1"));
    EXPECT_TRUE(find<QPushButton>("pdo")->isEnabled());
}

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

KeyPress keyOfAnswer(int n)
{
    // Letters and keypad digits alternate: D, F, G, H are answers 1, 3, 5, 7, and keypad 1, 2, 3
    // are answers 2, 4, 6. The keypad modifier is needed, since a digit of the top row is no
    // answer key.
    static const KeyPress keys[7] = {{Qt::Key_D, Qt::NoModifier}, {Qt::Key_1, Qt::KeypadModifier},
                                     {Qt::Key_F, Qt::NoModifier}, {Qt::Key_2, Qt::KeypadModifier},
                                     {Qt::Key_G, Qt::NoModifier}, {Qt::Key_3, Qt::KeypadModifier},
                                     {Qt::Key_H, Qt::NoModifier}};
    return keys[n - 1];
}

TEST_F(DrillFixture, AutomaticRunReadsKeysAgainstEachNote)
{
    // Given a run at 30 notes a minute (a note every 2 s)
    panel.setAutomaticMode();
    // The expected score is counted along with the run, because whether D or G is right depends on
    // the notes drawn.
    int right = 0, wrong = 0;
    auto press = [this](KeyPress k) { QTest::keyPress(start(), k.key, k.modifiers); };
    auto release = [this](KeyPress k) { QTest::keyRelease(start(), k.key, k.modifiers); };
    auto judge = [&](bool isRight) { isRight ? ++right : ++wrong; };

    // When the student answers the first note right, the second wrong,
    clock.at(0.5, [&] { const auto k = keyOfAnswer(shown()); press(k); release(k); judge(true); });
    // The key stays down until 2.7, still within the second note (2 to 4 s), and must count once.
    clock.at(2.5, [&] { const auto k = keyOfAnswer(wrongFor(shown())); press(k); judge(false); });
    // Releases all seven keys, so the callback need not know which one was pressed.
    clock.at(2.7, [&] { release(keyOfAnswer(1)); release(keyOfAnswer(2)); release(keyOfAnswer(3));
                        release(keyOfAnswer(4)); release(keyOfAnswer(5)); release(keyOfAnswer(6));
                        release(keyOfAnswer(7)); });
    // presses D and F together on the third (D decides), leaves the fourth unanswered,
    clock.at(4.5, [&] { judge(shown() == 1); press(keyOfAnswer(1)); press(keyOfAnswer(3)); });
    clock.at(4.6, [&] { release(keyOfAnswer(1)); release(keyOfAnswer(3)); });
    // holds G across the fifth and sixth notes,
    clock.at(8.5, [&] { judge(shown() == 5); press(keyOfAnswer(5)); });
    // Just after the sixth note appears at 10 s. G is still down from the fifth, so it counts as
    // an answer to the sixth too, with no new press.
    clock.at(10.0001, [&] { judge(shown() == 5); });
    clock.at(11.0, [&] { release(keyOfAnswer(5)); });
    // and presses Escape during the seventh.
    clock.at(12.5, [&] { QTest::keyPress(start(), Qt::Key_Escape); });

    // Does not return until Escape ends the run at 12.5 s, so the callbacks above must be in place
    // first. Notes come at 0, 2, ... 12 s, which makes seven.
    click("Start");

    // Then the run has ended with the automatic statistics.
    EXPECT_EQ(start()->text(), "Start");
    EXPECT_EQ(panel.state().Score.ShownCount, 7);
    EXPECT_EQ(panel.state().Score.RightCount, right);
    EXPECT_EQ(panel.state().Score.WrongCount, wrong);
    EXPECT_EQ(text("Ridate"), " Note mostrate: 7");
    EXPECT_EQ(text("Lresatte"), QStringLiteral(" Risposte esatte: %1").arg(right));
    const QString pct = QLocale().toString(100.0 * right / 7, 'f', 2) + "%";
    EXPECT_EQ(text("Lnmostrate"), "  R. Esatte: " + pct);
    EXPECT_EQ(text("Tempoimp"), "Tempo Impiegato: 0:12 mm:ss");

    // Notes fell on absolute deadlines, every 2 s.
    std::vector<double> onsets;
    // Velocity 100 picks out the note-ons of the drill from the other messages.
    for (const auto& m : sound.messages())
        if (m.data2() == 100)
            onsets.push_back(m.time);
    ASSERT_EQ(onsets.size(), 7u);
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_DOUBLE_EQ(onsets[i], 2.0 * double(i)) << i;

    // One feedback wave per counted answer.
    int waves = 0;
    // Five answers are judged, for notes 1, 2, 3, 5 and 6; the fourth is left alone and the
    // seventh is cut short by Escape.
    for (const auto& e : sound.events)
        waves += e.kind == SoundEvent::Wave;
    EXPECT_EQ(waves, right + wrong);
}

// As a desktop delivers keys: by scan code, the Qt key following the layout (here one
// that puts other letters on the answer keys).
TEST_F(DrillFixture, AutomaticRunReadsThePhysicalKeys)
{
    // Scan codes by answer number, in the same alternating order as keyOfAnswer.
    static const quint32 scanOfAnswer[7] = {40, 87, 41, 88, 42, 89, 43};
    panel.setAutomaticMode();
    auto send = [this](QEvent::Type type, quint32 scanCode) {
        // The Qt key is Q for each event, Escape included, so the scan code alone can tell them
        // apart.
        QKeyEvent e(type, Qt::Key_Q, Qt::NoModifier, scanCode, 0, 0, QStringLiteral("q"));
        QApplication::sendEvent(start(), &e);
    };
    clock.at(0.5, [&] {
        send(QEvent::KeyPress, scanOfAnswer[shown() - 1]);
        send(QEvent::KeyRelease, scanOfAnswer[shown() - 1]);
    });
    clock.at(2.5, [&] { send(QEvent::KeyPress, scanOfAnswer[wrongFor(shown()) - 1]); });
    // Still within the second note, so shown() gives the same key as the press did.
    clock.at(2.6, [&] { send(QEvent::KeyRelease, scanOfAnswer[wrongFor(shown()) - 1]); });
    clock.at(3.5, [&] { send(QEvent::KeyPress, 9); });
    click("Start");
    EXPECT_EQ(panel.state().Score.ShownCount, 2);
    EXPECT_EQ(panel.state().Score.RightCount, 1);
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
    EXPECT_FALSE(panel.state().DrillRunning) << "the Escape key ended it";
}

TEST_F(DrillFixture, AutomaticRunStoppedByTheButtonWithNothingCounted)
{
    panel.setAutomaticMode();
    // Clicked from within the run that the next line starts. Notes at 0, 2 and 4 s have appeared
    // by then.
    clock.at(5.0, [&] { click("Start"); });
    click("Start");
    EXPECT_EQ(panel.state().Score.ShownCount, 3);
    EXPECT_FALSE(visible("Ridate")) << "no statistics when nothing was counted";
    // A run that has stopped must leave nothing scheduled on the clock.
    EXPECT_FALSE(clock.hasPending());
}

TEST_F(DrillFixture, SpeedChangeAppliesFromTheCurrentNote)
{
    panel.setAutomaticMode();
    // At 60 a minute the interval becomes 1 s, counted from the current note's start at 0 s, so
    // the next note is due at once, at 1.0, instead of at 2.0.
    clock.at(1.0, [&] { find<QScrollBar>("Slider1")->setValue(60); });
    clock.at(4.5, [&] { click("Start"); });
    click("Start");
    std::vector<double> onsets;
    for (const auto& m : sound.messages())
        if (m.data2() == 100)
            onsets.push_back(m.time);
    EXPECT_EQ(onsets, (std::vector<double>{0.0, 1.0, 2.0, 3.0, 4.0}));
}

// A machine that wakes each wait 4 ms after its deadline.
struct LateWakeFixture : ::testing::Test {
    VirtualClock inner;
    CostlyEventsClock clock{inner};
    // The recorder uses the inner clock and so notes when a message was really sent, while the
    // drill runs on the outer clock that wakes late.
    RecordingSound sound{inner};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    DrillPanel panel{mm};
};

TEST_F(LateWakeFixture, AutomaticNotesKeepTheirBeatWhenTheLoopWakesLate)
{
    panel.load(QStringLiteral("/snd/"));
    panel.show();
    ASSERT_TRUE(mm.MidiOpen(-1));
    sound.clear();
    // Set after loading and opening, so the delay affects the run alone.
    clock.oversleep = 0.004;
    panel.setAutomaticMode();
    panel.findChild<QScrollBar*>(QStringLiteral("Slider1"))->setValue(60);
    QPushButton* start = panel.findChild<QPushButton*>(QStringLiteral("Start"));
    inner.at(4.5, [&] { start->click(); });
    start->click();
    std::vector<double> stamps, sent;
    for (const auto& m : sound.messages())
        if (m.data2() == 100) {
            // The stamp is the time the message is meant for, and time is when it was sent. The
            // stamps must stay on 0, 1, 2, 3, 4 s even though sending lags behind.
            stamps.push_back(m.stamp);
            sent.push_back(m.time);
        }
    ASSERT_EQ(stamps.size(), 5u);
    // Makes sure that the delay took effect; without it the exact stamps would prove nothing.
    EXPECT_GT(sent.back(), 4.0) << "the waits did return late";
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_NEAR(stamps[i], double(i), 1e-9) << "note " << i << " is stamped with its deadline";
}

struct MidnightFixture : DrillFixture {
    // Starts at 23:59:30. After 65 s the time of day is 35 s, so plainly subtracting the start
    // time, 86370, would give a negative length.
    MidnightFixture() : DrillFixture(86400.0 - 30.0) {}
};

TEST_F(MidnightFixture, ARunAcrossMidnightShowsItsRealLength)
{
    click("Start");
    answer(shown());
    clock.advance(65);
    click("Start");
    EXPECT_EQ(text("Tempoimp"), "Tempo Impiegato: 1:5 mm:ss");
}

}

namespace {

// A MIDI keyboard on the drill.
struct MidiDrill : ::testing::Test {
    VirtualClock clock;
    RecordingSound sound{clock};
    RecordingMessages messages;
    Settings settings;
    FakeMidiPorts ports;
    MidiInput input{ports};
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    // A member only for its initializer: the comma expression connects the keyboard at this point
    // in the order of construction, before the panel below is built. The opposite order has a test
    // of its own, MidiDrillWiredLate.
    bool wired = (mm.setMidiInput(&input), ports.present = {QStringLiteral("K")}, input.start(), true);
    DrillPanel panel{mm};

    void SetUp() override
    {
        panel.load(QStringLiteral("/snd/"));
        panel.show();
        ASSERT_TRUE(mm.MidiOpen(-1));
    }
    QPushButton* start() const { return panel.findChild<QPushButton*>(QStringLiteral("Start")); }
    int shown() const { return panel.state().ShownName; }
    // A white key named `answer`, in some octave.
    static int keyOf(int answer, int octave = 5)
    {
        // Semitones of the white keys above do. In octave 5 do is 60 and sol is 67; key 61, used
        // below, is the black key between do and re.
        static const int offsets[7] = {0, 2, 4, 5, 7, 9, 11};
        return octave * 12 + offsets[answer - 1];
    }
    void play(int key, int velocity = 100)
    {
        ports.noteOn(QStringLiteral("K"), key, velocity);
        // Lets waiting notes reach the drill; without it the note would still be in the queue when
        // the test looks.
        QCoreApplication::processEvents();
    }
    int waves(const char* name) const
    {
        int n = 0;
        for (const auto& e : sound.events)
            n += e.kind == SoundEvent::Wave && e.path.endsWith(QLatin1String(name));
        return n;
    }
    QString box(const char* name) const { return panel.findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }
};

TEST_F(MidiDrill, NormalRunTakesANoteAsTheButtonOfItsNameAndABlackKeyAsWrong)
{
    // Before Start a note must not count, not even as wrong.
    play(keyOf(1));   // no run yet: nothing counts
    EXPECT_EQ(panel.state().Score.WrongCount + panel.state().Score.RightCount, 0);

    QTest::mouseClick(start(), Qt::LeftButton);
    // Any octave names the note; the next note is shown as after a click.
    play(keyOf(shown(), 2));
    // The octave differs from the previous answer, because a note is judged by its name alone.
    play(keyOf(shown(), 7));
    EXPECT_EQ(panel.state().Score.RightCount, 2);
    EXPECT_EQ(box("conta"), "2");
    // A wrong name, a black key, and a note-on with velocity 0 (a note-off).
    play(keyOf(shown() % 7 + 1));
    play(61);
    // This has the right name, so if velocity 0 were taken as a key press the right answers would
    // rise to 3.
    play(keyOf(shown()), 0);
    EXPECT_EQ(panel.state().Score.WrongCount, 2);
    EXPECT_EQ(box("er"), "2");
    EXPECT_EQ(waves("rko.wav"), 2);

    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("Ridate"))->text(), " Risposte date: 4");
    play(keyOf(1));
    EXPECT_EQ(panel.state().Score.RightCount + panel.state().Score.WrongCount, 4) << "after the run nothing counts";
}

// As the program builds it: the panel first, the keyboard given to the sound routines after.
TEST(MidiDrillWiredLate, ANoteAnswersWhenTheKeyboardComesAfterThePanel)
{
    ProgramRig rig;
    FunzioniMM& mm = rig.mm;
    DrillPanel panel{mm};
    FakeMidiPorts ports;
    MidiInput input{ports};
    // The panel already exists at this point, so it must not depend on finding a keyboard when it
    // is built.
    mm.setMidiInput(&input);
    ports.present = {QStringLiteral("K")};
    input.start();
    panel.load(QStringLiteral("/snd/"));
    panel.show();
    ASSERT_TRUE(mm.MidiOpen(-1));

    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("Start")), Qt::LeftButton);
    ports.noteOn(QStringLiteral("K"), MidiDrill::keyOf(panel.state().ShownName), 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.state().Score.RightCount, 1);
    ports.noteOn(QStringLiteral("K"), 61, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
}

TEST_F(MidiDrill, ADialogInFrontTakesTheKeys)
{
    QTest::mouseClick(start(), Qt::LeftButton);
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    // Confirms that Qt sees the dialog as modal; otherwise the zero score below would have no
    // meaning.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // One right name and one black key: neither may count, nor be kept back for when the dialog
    // has closed.
    play(keyOf(shown()));
    play(61);
    EXPECT_EQ(panel.state().Score.RightCount + panel.state().Score.WrongCount, 0);
    dialog.close();
    play(keyOf(shown()));
    EXPECT_EQ(panel.state().Score.RightCount, 1);
}

TEST_F(MidiDrill, AutomaticRunCountsTheFirstNoteForEachShownNote)
{
    panel.setAutomaticMode();
    int right = 0;
    clock.at(0.5, [&] { play(keyOf(shown())); ++right; });
    // Still the first note, so this one neither adds a wrong answer nor sounds a wave.
    clock.at(0.7, [&] { play(61); });                       // already answered: ignored
    clock.at(2.5, [&] { play(61); });   // a black key: wrong
    // Within the third note, shown at 4 s and left unanswered, so three are shown and two are
    // judged.
    clock.at(5.0, [&] { QTest::mouseClick(start(), Qt::LeftButton); });
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(panel.state().Score.ShownCount, 3);
    EXPECT_EQ(panel.state().Score.RightCount, right);
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
    EXPECT_EQ(waves("rok.wav"), 1);
    EXPECT_EQ(waves("rko.wav"), 1);
}

}

namespace {

TEST_F(MidiDrill, OfNotesArrivingTogetherTheFirstIsTheAnswer)
{
    panel.setAutomaticMode();
    // Calls the port directly and not play(), which would process events between the two notes.
    // The later, right one must not replace the first.
    clock.at(0.5, [&] {
        // A wrong name, then the right one, both waiting when the drill looks.
        ports.noteOn(QStringLiteral("K"), keyOf(shown() % 7 + 1), 90);
        ports.noteOn(QStringLiteral("K"), keyOf(shown()), 90);
    });
    clock.at(1.0, [&] { QTest::mouseClick(start(), Qt::LeftButton); });
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(panel.state().Score.ShownCount, 1);
    EXPECT_EQ(panel.state().Score.WrongCount, 1);
    EXPECT_EQ(panel.state().Score.RightCount, 0);
}

TEST_F(MidiDrill, ANoteComingWithTheStopIsNotCountedInTheNextRun)
{
    panel.setAutomaticMode();
    // The note and the stop fall in the same callback, so the run ends before the note is judged.
    clock.at(0.5, [&] {
        play(61);
        QTest::mouseClick(start(), Qt::LeftButton);
    });
    QTest::mouseClick(start(), Qt::LeftButton);
    ASSERT_EQ(panel.state().Score.RightCount + panel.state().Score.WrongCount, 0);

    // Scheduled from now(), since the clock goes on from the end of the first run and does not
    // start again at 0.
    clock.at(clock.now() + 0.5, [&] { QTest::mouseClick(start(), Qt::LeftButton); });
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(panel.state().Score.ShownCount, 1);
    // The black key left from the first run must be dropped by the time this one starts; otherwise
    // it would count as a wrong answer to its first note.
    EXPECT_EQ(panel.state().Score.RightCount + panel.state().Score.WrongCount, 0);
    EXPECT_EQ(waves("rko.wav") + waves("rok.wav"), 0);
}

}
