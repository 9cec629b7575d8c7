/*
 * Runs FunzioniMM against a recording sound output and a virtual clock, and checks the packed MIDI
 * messages it sends, the moments they carry, the time it waits and the errors it shows. Tests
 * built on Fixture share one set of settings, sound, clock and messages; they call open() first
 * where a message has to reach the output. Other tests check that random numbers repeat for a
 * given seed and differ between runs without one, and that instrument numbers give the expected
 * names.
 */
#include "sound/funzionimm.h"
#include "core/instruments.h"
#include "programrig.h"
#include "recordingsound.h"
#include "virtualclock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

struct Fixture : ::testing::Test, ProgramRig {

    // Clears the record after opening, so that sent() starts with the test's own first message.
    // ASSERT_TRUE returns from this method only, not from the test that called it.
    void open()
    {
        ASSERT_TRUE(mm.MidiOpen(-1));
        sound.clear();
    }
    std::vector<quint32> sent() const
    {
        std::vector<quint32> out;
        for (const auto& e : sound.messages())
            out.push_back(e.message);
        return out;
    }
};

struct Packing {
    const char* call;
    std::function<void(FunzioniMM&)> send;
    // The status byte is lowest, then the two data bytes: note 60 (0x3C) at velocity 100 (0x64) on
    // channel 1 gives 0x643C90. Channels count from 1 in the call and from 0 in the status byte,
    // so channel 10 ends in 0x99.
    quint32 packed;
};

class MessagePacking : public Fixture, public ::testing::WithParamInterface<Packing> {};

TEST_P(MessagePacking, SendsThePackedShortMessage)
{
    open();
    GetParam().send(mm);
    // The whole list is compared, so an extra message fails as well as a wrong one.
    ASSERT_EQ(sent(), std::vector<quint32>{GetParam().packed}) << GetParam().call;
    EXPECT_TRUE(messages.texts.isEmpty());
}

// NoteOff goes out as a note-on with velocity 0, which MIDI treats as a release. ProgramChange is
// given no channel and uses the first.
INSTANTIATE_TEST_SUITE_P(Calls, MessagePacking,
    ::testing::Values(
        Packing{"NoteOn(1,60,100)", [](FunzioniMM& m) { m.NoteOn(1, 60, 100); }, 0x643C90},
        Packing{"NoteOn(10,76,127)", [](FunzioniMM& m) { m.NoteOn(10, 76, 127); }, 0x7F4C99},
        Packing{"NoteOff(1,60)", [](FunzioniMM& m) { m.NoteOff(1, 60); }, 0x003C90},
        Packing{"ProgramChange(16)", [](FunzioniMM& m) { m.ProgramChange(16); }, 0x10C0},
        Packing{"SendShortMessage(0xB0,7,100)", [](FunzioniMM& m) { m.SendShortMessage(0xB0, 7, 100); }, 0x6407B0}));

struct TrainingCase {
    const char* story;
    std::vector<qint16> calls;
    std::vector<quint32> expected;
};

class TrainingNotes : public Fixture, public ::testing::WithParamInterface<TrainingCase> {};

TEST_P(TrainingNotes, SilenceThePreviousNoteAndStartTheNext)
{
    open();
    // A range of one value makes the random choice behind -2 predictable: index 12 is key 48.
    settings.RangeLow = settings.RangeHigh = 12;
    for (qint16 n : GetParam().calls)
        mm.PlayTrainingNote(n);
    EXPECT_EQ(sent(), GetParam().expected) << GetParam().story;
}

// Index n sounds key n + 36, so 5 is key 41 (0x29). Each call first releases the last note, and -1
// does no more than that. The last note is not forgotten once released, so a second -1 repeats the
// note-off.
INSTANTIATE_TEST_SUITE_P(Sequences, TrainingNotes,
    ::testing::Values(
        TrainingCase{"first call also releases key 36", {5, 7}, {0x002490, 0x642990, 0x002990, 0x642B90}},
        TrainingCase{"silencing twice sends the same note-off", {5, -1, -1}, {0x002490, 0x642990, 0x002990, 0x002990}},
        TrainingCase{"a one-note range always sounds key 48", {-2, -2}, {0x002490, 0x643090, 0x003090, 0x643090}},
        TrainingCase{"index 0 and 59 are C2 and B6", {0, 59}, {0x002490, 0x642490, 0x002490, 0x645F90}}));

TEST_F(Fixture, LowKeysSoundTheirOwnPitchAndAreReleasedByTheNextNote)
{
    open();
    mm.PlayTrainingKey(31);
    mm.PlayTrainingNote(5);
    mm.PlayTrainingNote(-1);
    // PlayTrainingKey takes the key number itself: 31 is 0x1F, below the key of index 0. The next
    // PlayTrainingNote releases it and still sends its usual release of key 36, hence two releases
    // before 0x642990.
    EXPECT_EQ(sent(), (std::vector<quint32>{0x002490, 0x641F90, 0x001F90, 0x002490, 0x642990, 0x002990}));
}

TEST_F(Fixture, MelodicModeHoldsARandomNoteForPointNineSeconds)
{
    open();
    settings.MelodicIntervalMode = 1;
    settings.RangeLow = settings.RangeHigh = 0;
    mm.PlayTrainingNote(-2);
    const auto msgs = sound.messages();
    ASSERT_EQ(msgs.size(), 3u);
    // msgs[0] is the release sent before any training note; the next two are the random note and
    // its own release.
    EXPECT_EQ(msgs[1].message, 0x642490u);
    EXPECT_EQ(msgs[2].message, 0x002490u);
    EXPECT_NEAR(msgs[2].stamp - msgs[1].stamp, 0.9, 1e-9);
    // The release is handed over ahead of its deadline, and the hold still lasts 0.9 s.
    EXPECT_NEAR(msgs[2].stamp - msgs[2].time, FunzioniMM::HandOverLead, 1e-9);
    // The call returns at the end of the hold, not when the release is handed over.
    EXPECT_NEAR(clock.now() - msgs[1].stamp, 0.9, 1e-9);
    EXPECT_TRUE(settings.TrainingNotePlayed);
}

// How far ahead of its moment a timed message goes out: a sequence as far as the open
// output asks, a drill's question always the short lead, and none more than a cap.
struct HandOverCase {
    const char* story;
    bool open;
    double outputLead;
    FunzioniMM::Phrase phrase;
    double cap;
    // The expected lead: HandOverLead for a question or with no output open, otherwise the smaller
    // of outputLead and cap.
    double lead;
};

class HandOverLeads : public Fixture, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverLeads, AMessageGoesOutItsLeadAheadOfItsMoment)
{
    const HandOverCase& c = GetParam();
    sound.lead = c.outputLead;
    if (c.open)
        open();
    // With a lead of 0.1 and the clock at 2, the soonest moment is 2.1, a message for 10 goes out
    // at 9.9, and waiting for 5 ends at 4.9.
    clock.advance(2.0);
    const HandOver handOver = mm.handOver(c.phrase).atMost(c.cap);
    EXPECT_DOUBLE_EQ(handOver.time(10.0), 10.0 - c.lead) << c.story;
    EXPECT_DOUBLE_EQ(handOver.soonest(), 2.0 + c.lead) << c.story;
    handOver.waitFor(5.0);
    EXPECT_DOUBLE_EQ(clock.now(), 5.0 - c.lead) << c.story;
}

// Far above the leads in the table, so atMost() changes nothing.
constexpr double kNoCap = 1e9;

INSTANTIATE_TEST_SUITE_P(
    Phrases, HandOverLeads,
    ::testing::Values(
        HandOverCase{"a sequence on an output that keeps a deep buffer", true, 0.1, FunzioniMM::Phrase::Sequence,
                     kNoCap, 0.1},
        HandOverCase{"a question on that output", true, 0.1, FunzioniMM::Phrase::Question, kNoCap,
                     FunzioniMM::HandOverLead},
        HandOverCase{"a sequence on an output that wants it at its moment", true, 0.0, FunzioniMM::Phrase::Sequence,
                     kNoCap, 0.0},
        HandOverCase{"a sequence with no output open", false, 0.1, FunzioniMM::Phrase::Sequence, kNoCap,
                     FunzioniMM::HandOverLead},
        HandOverCase{"a sequence capped below the output's lead", true, 0.25, FunzioniMM::Phrase::Sequence, 0.1, 0.1},
        HandOverCase{"a cap above the output's lead", true, 0.1, FunzioniMM::Phrase::Sequence, 0.25, 0.1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Fixture, SendingWithNoDeviceReportsEachFailedMessage)
{
    mm.PlayTrainingNote(5);
    // One report is for the release of key 36, one for the note itself: the first failure does not
    // stop the call.
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[0].startsWith("Operation:ShortMsg\r\n"));
    // The settings move on although nothing sounded, and LastShortMessage holds the second message
    // tried.
    EXPECT_EQ(settings.LastNote, 5);
    EXPECT_EQ(settings.LastMidiError, MidiError::InvalidHandle);
    EXPECT_EQ(settings.LastShortMessage, 0x642990);
}

TEST_F(Fixture, ProgramChangeWithNoDeviceIsSilent)
{
    mm.ProgramChange(3);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(Fixture, OpenFailureShowsTheOperationLayoutAndKeepsNoHandle)
{
    sound.failOpen = true;
    EXPECT_FALSE(mm.MidiOpen(-1));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Operation:Open\r\n" + MidiError::text(MidiError::NoAudioDevice));
    EXPECT_EQ(messages.titles[0], "Pentaro");
    // A handle of 0 means that no output is open.
    EXPECT_EQ(settings.MidiOutHandle, 0);
}

TEST_F(Fixture, OpenClosesFirstAndCloseWithoutDeviceDoesNothing)
{
    mm.MidiClose();
    EXPECT_TRUE(sound.events.empty());
    ASSERT_TRUE(mm.MidiOpen(-1));
    ASSERT_TRUE(mm.MidiOpen(-1));
    // Open, close, open: the second MidiOpen closes the first output before it opens another.
    ASSERT_EQ(sound.events.size(), 3u);
    EXPECT_EQ(sound.events[1].kind, SoundEvent::Close);
    EXPECT_NE(settings.MidiOutHandle, 0);
    mm.MidiClose();
    EXPECT_EQ(settings.MidiOutHandle, 0);
}

TEST_F(Fixture, WaitBlocksForItsDurationOnlyInsideItsBounds)
{
    // Both bounds are excluded: a wait must be longer than 0 and shorter than 10 seconds, or it
    // returns at once.
    for (double s : {0.0, -1.0, 10.0, 25.0}) {
        const double before = clock.now();
        mm.Wait(s);
        EXPECT_EQ(clock.now(), before) << s;
    }
    const double before = clock.now();
    mm.Wait(9.99);
    EXPECT_NEAR(clock.now() - before, 9.99, 1e-9);
}

TEST(WaitAcrossMidnight, StillLastsItsDuration)
{
    // The clock starts half a second before midnight, so the time of day wraps during the wait:
    // 86399.5 + 2.2 - 86400 = 1.7. A wait measured by the time of day alone would see it jump
    // backwards.
    VirtualClock clock(86399.5);
    RecordingSound sound{clock};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    mm.Wait(2.2);
    EXPECT_NEAR(clock.now(), 2.2, 1e-9);
    EXPECT_NEAR(settings.WaitStart, 86399.5, 1e-6);
    EXPECT_NEAR(clock.secondsSinceMidnight(), 1.7, 1e-6);
}

TEST_F(Fixture, RandomInRangeStaysInsideAndSkipsTheDrawForOneValue)
{
    RandomGenerator fresh;
    EXPECT_EQ(mm.RandomInRange(3, 3), 3);
    // Both generators start from the same seed, so equal first draws show that RandomInRange(3, 3)
    // took none.
    EXPECT_EQ(mm.Rnd(), fresh.next()) << "a one-value range must not use up a number";
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = mm.RandomInRange(0, 11);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 11);
        seen.insert(v);
    }
    // Both ends belong to the range, so 0 to 11 makes twelve values.
    EXPECT_EQ(seen.size(), 12u);
}

TEST(RandomGenerator, StartsFromTheSameStateEveryRun)
{
    RandomGenerator a, b;
    for (int i = 0; i < 100; ++i) {
        const float r = a.next();
        ASSERT_EQ(r, b.next());
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

// Twenty draws serve as the mark by which two sequences are told apart.
std::vector<float> firstDraws(RandomGenerator generator)
{
    std::vector<float> draws;
    for (int i = 0; i < 20; ++i)
        draws.push_back(generator.next());
    return draws;
}

// PENTARO_SEED as a case sets it (or leaves it unset), and puts back what was there.
class SeedVariable {
public:
    // The old state is read in the initialisers, before the body changes the variable.
    explicit SeedVariable(const char* value)
        : m_had(qEnvironmentVariableIsSet(RandomGenerator::SeedVariable))
        , m_old(qgetenv(RandomGenerator::SeedVariable))
    {
        if (value)
            qputenv(RandomGenerator::SeedVariable, value);
        else
            qunsetenv(RandomGenerator::SeedVariable);
    }
    ~SeedVariable()
    {
        if (m_had)
            qputenv(RandomGenerator::SeedVariable, m_old);
        else
            qunsetenv(RandomGenerator::SeedVariable);
    }

private:
    // Kept apart from the value, because qgetenv gives an empty array both for an unset variable
    // and for an empty one.
    bool m_had;
    QByteArray m_old;
};

struct SeedCase {
    const char* name;
    const char* variable;  // nullptr: not set
    bool fixed;
    // Compared only when fixed is true.
    std::uint32_t seed;
};

class RunSeed : public ::testing::TestWithParam<SeedCase> {};

// A student who starts Pentaro every day meets other notes every day; a run with
// PENTARO_SEED asks again the questions of that seed.
TEST_P(RunSeed, EachRunStartsAfreshUnlessASeedIsGiven)
{
    const SeedCase& c = GetParam();
    // It needs a name to last until the end of the test; a temporary would put the old value back
    // before runSeed() is called.
    const SeedVariable variable(c.variable);
    const std::uint32_t first = RandomGenerator::runSeed();
    const std::uint32_t second = RandomGenerator::runSeed();
    if (c.fixed) {
        EXPECT_EQ(first, c.seed);
        EXPECT_EQ(second, c.seed);
        EXPECT_EQ(firstDraws(RandomGenerator(first)), firstDraws(RandomGenerator(c.seed)));
    } else {
        EXPECT_NE(first, second) << "two runs, two starts";
        EXPECT_NE(firstDraws(RandomGenerator(first)), firstDraws(RandomGenerator(second)));
        EXPECT_NE(firstDraws(RandomGenerator(first)), firstDraws(RandomGenerator()))
            << "not the tests' fixed sequence";
    }
}

// A seed is a whole number from 0 to 4294967295, the most that 32 bits hold, and spaces around it
// are allowed. Anything else, even 4294967296, counts as no seed at all, while 0 is a seed like
// the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunSeed,
    ::testing::Values(SeedCase{"Unset", nullptr, false, 0}, SeedCase{"Empty", "", false, 0},
                      SeedCase{"NotANumber", "domani", false, 0}, SeedCase{"Negative", "-3", false, 0},
                      SeedCase{"TooLarge", "4294967296", false, 0}, SeedCase{"ANumber", "12345", true, 12345},
                      SeedCase{"WithSpaces", " 7 ", true, 7}, SeedCase{"Zero", "0", true, 0},
                      SeedCase{"TheLargest", "4294967295", true, 4294967295u},
                      SeedCase{"TheTestsOwn", "20260101", true, RandomGenerator::FixedSeed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomGenerator, AGivenSeedIsItsOwnSequence)
{
    // Without an argument the generator starts from FixedSeed, which keeps the other tests
    // repeatable.
    EXPECT_EQ(firstDraws(RandomGenerator(RandomGenerator::FixedSeed)), firstDraws(RandomGenerator()));
    EXPECT_NE(firstDraws(RandomGenerator(1)), firstDraws(RandomGenerator(2)));
}

TEST(Instruments, NamesAsTheProgramSpellsThem)
{
    EXPECT_EQ(InstrumentName(0), "Acoustic Grand Piano");
    EXPECT_EQ(InstrumentName(16), "Hammond Organ");
    EXPECT_EQ(InstrumentName(23), "Tango Accordian");
    EXPECT_EQ(InstrumentName(36), InstrumentName(37));
    EXPECT_EQ(InstrumentName(127), "Gunshot");
    // Numbers outside 0 to 127 give an empty name.
    EXPECT_EQ(InstrumentName(128), "");
    EXPECT_EQ(InstrumentName(-1), "");
    EXPECT_EQ(instrumentCaption(40), "40-Violin");
}

TEST_F(Fixture, IntroPlayerFailures)
{
    sound.midiFileMissing = true;
    mm.OpenMidiFile("/nowhere/ap.mid");
    // A missing file only sets this flag; errors in playing and closing are shown, each with the
    // text for its code.
    EXPECT_TRUE(settings.MidiFileOpenFailed);
    EXPECT_TRUE(messages.texts.isEmpty());

    sound.midiFilePlayError = 3;
    sound.midiFileCloseError = 4;
    mm.PlayMidiFile();
    mm.CloseMidiFile();
    EXPECT_EQ(messages.texts, QStringList({"Play file midi error: errore 3", "Close file midi error: errore 4"}));
}

TEST_F(Fixture, NotesMeantForAMomentCarryIt)
{
    open();
    clock.advance(2.0);
    mm.NoteOnAt(1, 60, 100, 1.995);
    mm.NoteOffAt(1, 60, 1.998);
    const auto sent = sound.messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, 0x643C90u);
    EXPECT_EQ(sent[1].message, 0x003C90u);
    // stamp holds the moment the note was meant for, even one already past; time holds the clock's
    // reading when it was sent.
    EXPECT_DOUBLE_EQ(sent[0].stamp, 1.995);
    EXPECT_DOUBLE_EQ(sent[1].stamp, 1.998);
    EXPECT_DOUBLE_EQ(sent[1].time, 2.0);
}

}
