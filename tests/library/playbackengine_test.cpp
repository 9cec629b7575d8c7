#include "costlyeventsclock.h"
#include "sound/funzionimm.h"
#include "library/playbackengine.h"
#include "playbackfakes.h"
#include "recordingsound.h"
#include "virtualclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// An event as text: a MIDI key number or "00" for a rest, a length in quarter notes with comma or
// point, and a letter. A letter other than n, s, t, a or p reuses what earlier events left behind.
struct Ev {
    const char* pitch;
    const char* duration;
    const char* attribute;
};

struct Player : ::testing::Test {
    VirtualClock virtualClock;
    // Costs nothing unless a test says so.
    CostlyEventsClock clock{virtualClock};
    RecordingSound sound{virtualClock};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, virtualClock, messages};
    FakeMelody melody;
    FakeView view{virtualClock};
    PlaybackEngine engine{mm, clock, melody, view};
    // Zero-based, both ends included. The engine takes them by reference, so changing them from a
    // booked action alters the range of a playback under way.
    qint16 Nini = 0;
    qint16 Nfine = 0;
    // Notes are handed over this long ahead; a playback begins one lead after its click.
    static constexpr double Lead = FunzioniMM::HandOverLead;

    void SetUp() override
    {
        ASSERT_TRUE(mm.MidiOpen(-1));
        sound.clear();
    }
    void load(std::initializer_list<Ev> events)
    {
        for (const Ev& e : events)
            melody.add(QString::fromLatin1(e.pitch), QString::fromLatin1(e.duration), QString::fromLatin1(e.attribute));
    }
    void play(qint16 first, qint16 last)
    {
        Nini = first;
        Nfine = last;
        engine.playClicked(Nini, Nfine);
    }
    // "ms on key velocity" and "ms off key", at the moment each was meant for, from the
    // start of a playback clicked at 0.
    // "sent ms: stamp ms on|off key" for every message, from the click.
    QStringList handedOver() const
    {
        QStringList out;
        for (const SoundEvent& e : sound.messages())
            out << QStringLiteral("%1: %2 %3 %4")
                       .arg(std::llround(e.time * 1000.0))
                       .arg(std::llround(e.stamp * 1000.0))
                       .arg(e.data2() > 0 ? "on" : "off")
                       .arg(e.data1());
        return out;
    }
    QStringList notes() const
    {
        QStringList out;
        for (const SoundEvent& e : sound.messages()) {
            const qint64 ms = std::llround((e.stamp - Lead) * 1000.0);
            if (e.data2() > 0)
                out << QStringLiteral("%1 on %2 %3").arg(ms).arg(e.data1()).arg(e.data2());
            else
                out << QStringLiteral("%1 off %2").arg(ms).arg(e.data1());
        }
        return out;
    }
    QStringList keys() const
    {
        QStringList out;
        for (const auto& e : view.log)
            if (e.what.startsWith(u"key "))
                out << QStringLiteral("%1 %2").arg(std::llround((e.time - Lead) * 1000.0)).arg(e.what);
        return out;
    }
    // When the closing came, from the click.
    double endedAt() const { return view.when(QStringLiteral("caption Play")); }
};

struct ScheduleCase {
    const char* story;
    int tempo;
    std::vector<Ev> events;
    qint16 first, last;
    QStringList expected;
    // The last event keeps its silence but drops the 30 ms gap: a quarter at tempo 60 closes at
    // 970, a staccato one at 250 + 720 = 970 too. The value is -30 when the playback closes at the
    // click, before its start.
    double endMs;   // the closing, from the start of the playback
    // Left out, the keys are not compared; an empty list instead demands that no key lights up.
    std::optional<QStringList> keys = std::nullopt;
};

// googletest finds this through the argument's namespace and shows a failing case by its story
// instead of its bytes.
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.story; }

class Schedule : public Player, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedule, SoundsEveryEventAtItsTime)
{
    const ScheduleCase& c = GetParam();
    melody.speed = c.tempo;
    for (const Ev& e : c.events)
        melody.add(QString::fromLatin1(e.pitch), QString::fromLatin1(e.duration), QString::fromLatin1(e.attribute));
    play(c.first, c.last);
    EXPECT_EQ(notes(), c.expected);
    for (const SoundEvent& e : sound.messages())
        EXPECT_NEAR(e.stamp - e.time, Lead, 1e-9) << "handed over ahead";
    EXPECT_NEAR((endedAt() - Lead) * 1000.0, c.endMs, 1e-6);
    if (c.keys) {
        EXPECT_EQ(keys(), *c.keys);
    }
    EXPECT_FALSE(engine.Play());
    EXPECT_EQ(view.caption, QStringLiteral("Play"));
    EXPECT_TRUE(messages.texts.isEmpty());

    // The schedule that exports use is what the player sounded.
    const PlaybackSchedule schedule = playbackSchedule(melody, c.first, c.last);
    // Notes do not overlap in these cases, so writing each as its on followed by its off gives the
    // order in which the messages were sent.
    QStringList scheduled;
    for (const ScheduledNote& n : schedule.notes)
        scheduled << QStringLiteral("%1 on %2 %3").arg(n.onMs).arg(n.key).arg(n.velocity)
                  << QStringLiteral("%1 off %2").arg(n.offMs).arg(n.key);
    EXPECT_EQ(scheduled, c.expected);
    // A closing at the click lies 30 ms before the start, which a length cannot express, so it
    // becomes 0.
    EXPECT_EQ(schedule.lengthMs, qint64(std::max(0.0, c.endMs)));
}

// T is 60000 / tempo times the quarters: 333 ms for an eighth at 90. An n or a note sounds T - 30,
// s T / 4, t T / 2; silence and a 30 ms gap fill the rest. After a staccato quarter, x takes 250 +
// 720 whatever its own length. A 1/64 tenuto at 64 has T = 58.6, so 29 of sound and 30 of gap
// leave no silence and the next note comes at 59. At 121 a normal 1/64 keeps under 1 ms, which
// ends the playback.
INSTANTIATE_TEST_SUITE_P(Rules, Schedule, ::testing::Values(
    ScheduleCase{"tempo 60, quarter notes: 970 ms sounding, the next note 1000 ms after the first", 60,
                 {{"60", "1", "n"}, {"62", "1", "n"}}, 0, 1,
                 {"0 on 60 100", "970 off 60", "1000 on 62 100", "1970 off 62"}, 1970,
                 QStringList{"0 key 24 on", "970 key 24 off", "1000 key 26 on", "1970 key 26 off"}},
    ScheduleCase{"tempo 60, staccato quarter: 250 ms, 720 ms silence, 30 ms gap", 60,
                 {{"60", "1", "s"}, {"62", "1", "n"}}, 0, 1,
                 {"0 on 60 120", "250 off 60", "1000 on 62 100", "1970 off 62"}, 1970},
    ScheduleCase{"tempo 120, tenuto quarter: T 500, 250 ms, 220 ms silence, gap", 120,
                 {{"60", "1", "t"}, {"62", "1", "n"}}, 0, 1,
                 {"0 on 60 100", "250 off 60", "500 on 62 100", "970 off 62"}, 970},
    ScheduleCase{"tempo 90, eighth notes: T 333", 90, {{"60", "0,5", "n"}, {"62", "0.5", "n"}}, 0, 1,
                 {"0 on 60 100", "303 off 60", "333 on 62 100", "636 off 62"}, 636},
    ScheduleCase{"tempo 60, half rest: 1970 ms silence and the gap, no key", 60,
                 {{"00", "2", "p"}, {"64", "1", "n"}}, 0, 1, {"2000 on 64 100", "2970 off 64"}, 2970,
                 QStringList{"2000 key 28 on", "2970 key 28 off"}},
    ScheduleCase{"accent: velocity 127", 60, {{"60", "1", "a"}}, 0, 0, {"0 on 60 127", "970 off 60"}, 970},
    ScheduleCase{"other letter: carries the staccato's velocity, sounding and silence", 60,
                 {{"60", "1", "s"}, {"62", "2", "x"}}, 0, 1,
                 {"0 on 60 120", "250 off 60", "1000 on 62 120", "1250 off 62"}, 1970},
    ScheduleCase{"a rest keeps the sounding time and carries its own silence", 60,
                 {{"60", "1", "t"}, {"00", "1", "p"}, {"62", "1", "?"}}, 0, 2,
                 {"0 on 60 100", "500 off 60", "2000 on 62 100", "2500 off 62"}, 3470},
    ScheduleCase{"other letter first: sounding time 0 ends at once", 60, {{"60", "1", "x"}, {"62", "1", "n"}}, 0, 1,
                 {}, 0},
    ScheduleCase{"negative silence counts as none: 1/64 tenuto at 64", 64,
                 {{"60", "0,0625", "t"}, {"62", "1", "n"}}, 0, 1,
                 {"0 on 60 100", "29 off 60", "59 on 62 100", "966 off 62"}, 966},
    ScheduleCase{"too short to sound (1/64 at 121): the playback ends there", 121,
                 {{"60", "1", "n"}, {"62", "0,0625", "n"}, {"64", "1", "n"}}, 0, 2, {"0 on 60 100", "465 off 60"},
                 495},
    ScheduleCase{"a key beside the keyboard sounds and lights nothing", 60, {{"30", "1", "n"}, {"127", "1", "s"}}, 0,
                 1, {"0 on 30 100", "970 off 30", "1000 on 127 120", "1250 off 127"}, 1970, QStringList{}},
    ScheduleCase{"no MIDI key, no number, no duration: left out, taking no time", 60,
                 {{"128", "1", "n"}, {"6x", "1", "n"}, {"60", "abc", "n"}, {"-1", "1", "n"}, {"62", "1", "n"}}, 0, 4,
                 {"0 on 62 100", "970 off 62"}, 970},
    ScheduleCase{"a range end beyond the last event plays to the last event", 60,
                 {{"60", "1", "n"}, {"62", "1", "n"}}, 0, 9, {"0 on 60 100", "970 off 60", "1000 on 62 100", "1970 off 62"},
                 1970},
    ScheduleCase{"the first event is played whatever the end", 60, {{"60", "1", "n"}, {"62", "1", "n"}, {"64", "1", "n"}},
                 1, 0, {"0 on 62 100", "970 off 62"}, 970},
    ScheduleCase{"a start beyond the last event plays nothing, closing at the click", 60, {{"60", "1", "n"}}, 3, 3, {},
                 -Player::Lead * 1000}));

TEST_F(Player, LabelsAndButtonsFollowThePlayback)
{
    load({{"60", "1", "n"}, {"00", "1", "p"}});
    play(0, 1);
    // Step mode is left before the caption turns to Stop, and the caption is back to Play before
    // the labels are emptied. Event numbers are shown from 1, with 0 before and after; key 24 is
    // pitch 60 counted from 36.
    const QStringList expected{"leave step", "canc on",  "caption Stop", "canc off", "ne 0",   "ne 1",   "pnn Do",
                               "key 24 on",  "key 24 off", "ne 2",       "pnn P",    "ne 0",   "caption Play",
                               "canc off",   "focus",      "ne ",        "pnn ",     "canc on"};
    EXPECT_EQ(view.whats(), expected);
    // lblPnn changes with the event, before its note.
    EXPECT_DOUBLE_EQ(view.when(QStringLiteral("pnn P")), 1.0 + Lead);
}

TEST_F(Player, StepModeClosingLeavesTheLabelsAndCancDisabled)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}});
    view.step = true;
    Nini = Nfine = 1;
    // PlayRange is called directly because playClicked would leave step mode first. Here the
    // closing keeps the name Re and leaves canc disabled, where an ordinary one empties the labels
    // and enables it.
    engine.PlayRange(Nini, Nfine);
    EXPECT_EQ(notes(), (QStringList{"0 on 62 100", "970 off 62"}));
    EXPECT_EQ(view.ne, QStringLiteral("0"));
    EXPECT_EQ(view.pnn, QStringLiteral("Re"));
    EXPECT_FALSE(view.cancEnabled);
    EXPECT_TRUE(view.step);
}

TEST_F(Player, EmptyMelodyDoesNothing)
{
    play(0, 0);
    engine.playDelayedClicked(Nini, Nfine);
    EXPECT_TRUE(sound.messages().empty());
    EXPECT_EQ(view.when(QStringLiteral("caption Stop")), -1);
    EXPECT_FALSE(engine.Play());
}

TEST_F(Player, OneEventRangeRepeatsWithNoGapWhileRipetiIsTicked)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}});
    view.loop = true;
    // The third pass starts at 1.97 s on the clock, so 2.5 s falls inside it. The tick is read
    // when a pass ends: this one is completed and no fourth follows.
    virtualClock.at(2.5, [&] { view.loop = false; });
    play(1, 1);
    EXPECT_EQ(notes(), (QStringList{"0 on 62 100", "970 off 62", "970 on 62 100", "1940 off 62", "1940 on 62 100",
                                    "2910 off 62"}));
    // With Cka clear, "0" shows between passes.
    EXPECT_DOUBLE_EQ(view.when(QStringLiteral("ne 0"), 0.5), 0.97 + Lead);
    EXPECT_DOUBLE_EQ(endedAt(), 2.91 + Lead);
}

TEST_F(Player, CkaKeepsThePlayedNumberBetweenPasses)
{
    load({{"60", "1", "n"}});
    engine.toggleCka();
    ASSERT_TRUE(engine.Cka());
    view.loop = true;
    virtualClock.at(1.5, [&] { view.loop = false; });
    play(0, 0);
    // Looking from 0.5 s skips the 0 shown at the start; with Cka set none follows, neither
    // between the two passes nor at the closing.
    EXPECT_EQ(view.when(QStringLiteral("ne 0"), 0.5), -1);
    engine.toggleCka();
    EXPECT_FALSE(engine.Cka());
}

TEST_F(Player, RangeIsReadAgainEndAfterEveryEventStartAtEveryPass)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}, {"64", "1", "n"}, {"65", "1", "n"}});
    view.loop = true;
    // During the first pass the start moves to event 2 and the end to event 3...
    virtualClock.at(0.5, [&] { Nini = 1; });
    virtualClock.at(1.5, [&] { Nfine = 2; });
    // ...and a tempo change takes effect with the next event.
    virtualClock.at(3.5, [&] { melody.speed = 120; view.loop = false; });
    play(0, 3);
    // The second pass starts at index 1. Its first note keeps the old tempo and gap, so the next
    // comes at 3970 and sounds 500 - 30 = 470 ms, up to 4440.
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60", "1000 on 62 100", "1970 off 62", "2000 on 64 100",
                                    "2970 off 64", "2970 on 62 100", "3940 off 62", "3970 on 64 100", "4440 off 64"}));
}

TEST_F(Player, StopDuringALongNoteFinishesItThenCloses)
{
    load({{"60", "4", "n"}, {"62", "1", "n"}});
    double clickedAt = -1;
    // Given a whole note sounding, when Stop is clicked a second into it...
    virtualClock.at(1.0, [&] {
        clickedAt = virtualClock.now();
        engine.playClicked(Nini, Nfine);
    });
    play(0, 1);
    // ...the click is taken at once but acts at the next boundary: the note sounds to its end.
    EXPECT_DOUBLE_EQ(clickedAt, 1.0);
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "3970 off 60"}));
    // The note goes off at 0.03 + 3.97 = 4.0 s on the clock, just when the second would be handed
    // over; the stop is acted on there.
    EXPECT_DOUBLE_EQ(endedAt(), 4.0);
    EXPECT_EQ(view.caption, QStringLiteral("Play"));
    EXPECT_EQ(view.ne, QString());
    EXPECT_EQ(view.pnn, QString());
    EXPECT_TRUE(view.cancEnabled);
    EXPECT_FALSE(engine.Play());
}

struct LeadCase {
    const char* story;
    // Seconds on the clock. The second note is handed over at 1.0 s and sounds at 1.03 s, so 0.99
    // falls before that boundary and 1.01 inside the lead.
    double stopAt;
    QStringList sent;   // "sent ms: stamp ms on|off key", from the click
    double endedAt;
};

void PrintTo(const LeadCase& c, std::ostream* os) { *os << c.story; }

class HandOver : public Player, public ::testing::WithParamInterface<LeadCase> {};

TEST_P(HandOver, NotesGoAheadStampedWithTheirDeadlinesAndAStopInTheLeadComesAfterTheNote)
{
    const LeadCase& c = GetParam();
    load({{"60", "1", "n"}, {"62", "1", "n"}, {"64", "1", "n"}});
    virtualClock.at(c.stopAt, [&] { engine.playClicked(Nini, Nfine); });
    play(0, 2);
    const QStringList sent = handedOver();
    EXPECT_EQ(sent, c.sent);
    EXPECT_DOUBLE_EQ(endedAt(), c.endedAt);
    // The key and the labels change with the sound, not when it is handed over.
    for (const char* what : {"ne 2", "pnn Re", "key 26 on"}) {
        const double when = view.when(QString::fromLatin1(what));
        if (when >= 0) {
            EXPECT_DOUBLE_EQ(when, 1.03) << what;
        }
    }
    EXPECT_FALSE(engine.Play());
    EXPECT_EQ(view.caption, QStringLiteral("Play"));
}

INSTANTIATE_TEST_SUITE_P(Lead, HandOver, ::testing::Values(
    LeadCase{"a stop just before the boundary ends with the first note", 0.99, {"0: 30 on 60", "970: 1000 off 60"}, 1.0},
    LeadCase{"a stop once the second note is handed over lets it sound to its end", 1.01,
             {"0: 30 on 60", "970: 1000 off 60", "1000: 1030 on 62", "1970: 2000 off 62"}, 2.0}));

TEST_F(Player, NotesGoAsFarAheadAsTheOutputAsks)
{
    // Given an output with a deep buffer, which wants timed messages 100 ms ahead
    sound.lead = 0.1;
    load({{"60", "1", "n"}, {"62", "1", "n"}});
    play(0, 1);
    const QStringList sent = handedOver();
    // Then every message goes out that far ahead of its moment, the first one lead after
    // the click, and the keys still light with the sound
    EXPECT_EQ(sent, (QStringList{"0: 100 on 60", "970: 1070 off 60", "1000: 1100 on 62", "1970: 2070 off 62"}));
    EXPECT_DOUBLE_EQ(view.when(QStringLiteral("key 26 on")), 1.1);
    EXPECT_FALSE(engine.Play());
}

TEST_F(Player, StopDuringTheLastNoteDoesNotStartAgain)
{
    load({{"60", "1", "n"}});
    virtualClock.at(0.5, [&] { engine.playClicked(Nini, Nfine); });
    // The playback is already stopping by now. This click must not be taken as Play, which would
    // sound the note again after its end.
    virtualClock.at(0.6, [&] { engine.playClicked(Nini, Nfine); });
    play(0, 0);
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60"}));
    EXPECT_FALSE(engine.Play());
    EXPECT_EQ(view.caption, QStringLiteral("Play"));
}

TEST_F(Player, TwoStopClicksDuringOneNoteStopOnce)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}, {"64", "1", "n"}});
    virtualClock.at(0.5, [&] { engine.playClicked(Nini, Nfine); });
    virtualClock.at(0.6, [&] { engine.playClicked(Nini, Nfine); });
    play(0, 2);
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60"}));
    EXPECT_FALSE(engine.Play());
    EXPECT_FALSE(virtualClock.hasPending());
}

// Commands given during one note, each seeing the player as it finds it when it runs.
TEST_F(Player, CommandsHeldBehindAStopComeAfterItsClosing)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}});
    QStringList ran;
    virtualClock.at(0.5, [&] { engine.playClicked(Nini, Nfine); });
    virtualClock.at(0.6, [&] {
        engine.atBoundary([&] { ran << QStringLiteral("caption %1, ne '%2'").arg(view.caption, view.ne); });
    });
    play(0, 1);
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60"}));
    EXPECT_EQ(ran, (QStringList{"caption Play, ne ''"}));
}

TEST_F(Player, APlaybackStartedByAHeldCommandHoldsItsOwnNotesInput)
{
    load({{"60", "1", "n"}});
    QStringList ran;
    // During the only note: a command that plays the melody again, over and over, and
    // one after it; during the playback it starts, Stop.
    virtualClock.at(0.5, [&] {
        engine.atBoundary([&] {
            ran << QStringLiteral("again");
            view.loop = true;
            engine.playClicked(Nini, Nfine);
        });
    });
    virtualClock.at(0.6, [&] {
        engine.atBoundary([&] { ran << QStringLiteral("after, %1").arg(engine.Play() ? "playing" : "stopped"); });
    });
    virtualClock.at(2.5, [&] { engine.playClicked(Nini, Nfine); });
    play(0, 0);
    // The Stop waits for the repeated note's end only; the command given before it waits
    // for that playback's end.
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60", "1000 on 60 100", "1970 off 60", "1970 on 60 100",
                                    "2940 off 60"}));
    EXPECT_EQ(ran, (QStringList{"again", "after, stopped"}));
    EXPECT_FALSE(engine.Play());
    EXPECT_FALSE(virtualClock.hasPending());
}

TEST_F(Player, DelayedPlayWaitsThreeSecondsTakingNoInput)
{
    load({{"60", "1", "n"}});
    double clickedAt = -1;
    virtualClock.at(1.0, [&] { clickedAt = virtualClock.now(); });
    Nini = Nfine = 0;
    engine.playDelayedClicked(Nini, Nfine);
    EXPECT_EQ(notes(), (QStringList{"3000 on 60 100", "3970 off 60"}));
    // The click of the second 1 was held back until the pause ended.
    EXPECT_GE(clickedAt, 3.0);
}

TEST_F(Player, DelayedPlayDuringPlaybackStopsItThreeSecondsLater)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}, {"64", "1", "n"}});
    // The delayed click is put off to the boundary at 1.0 s, where its three-second pause begins,
    // so the playback closes at 4.0 s and the second note is not sent.
    virtualClock.at(0.5, [&] { engine.playDelayedClicked(Nini, Nfine); });
    play(0, 2);
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60"}));
    EXPECT_DOUBLE_EQ(endedAt(), 4.0);
}

TEST_F(Player, AHoldUpAtABoundaryRestartsTheScheduleThere)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}, {"64", "1", "n"}});
    // A handler that keeps the thread two seconds (a held arrow, a message box).
    virtualClock.at(0.5, [&] { engine.atBoundary([&] { virtualClock.sleepUntil(virtualClock.now() + 2.0); }); });
    play(0, 2);
    // The action holds the thread from the 1.0 s boundary to 3.0 s, and the schedule is taken up
    // from there. With the old deadlines the second and third notes would both be overdue and
    // sound bunched together.
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60", "3000 on 62 100", "3970 off 62", "4000 on 64 100",
                                    "4970 off 64"}));
}

TEST_F(Player, AHoldUpWhileRepeatingKeepsRepeating)
{
    load({{"60", "1", "n"}, {"62", "1", "n"}});
    view.loop = true;
    // Held up two seconds at the boundary of the second pass...
    virtualClock.at(1.5, [&] { engine.atBoundary([&] { virtualClock.sleepUntil(virtualClock.now() + 2.0); }); });
    // The hold-up moves the second pass from 1970 to 3970, so the third runs from 5940 to 7910 and
    // 7.5 s falls inside it.
    virtualClock.at(7.5, [&] { view.loop = false; });
    play(0, 1);
    // ...that pass starts afresh there, and "Ripeti" still goes on to a third.
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60", "1000 on 62 100", "1970 off 62", "3970 on 60 100",
                                    "4940 off 60", "4970 on 62 100", "5940 off 62", "5940 on 60 100", "6910 off 60",
                                    "6940 on 62 100", "7910 off 62"}));
}

TEST_F(Player, WithoutAnOutputEveryNoteReportsAndPlaybackGoesOn)
{
    mm.MidiClose();
    load({{"60", "1", "n"}, {"62", "1", "n"}});
    play(0, 1);
    ASSERT_EQ(messages.texts.size(), 4);
    EXPECT_EQ(messages.texts[0], QStringLiteral("Operation:ShortMsg\r\nNessun dispositivo MIDI aperto."));
    EXPECT_DOUBLE_EQ(endedAt(), 1.97 + Lead);
}

TEST_F(Player, LateWakeUpsMoveNoSound)
{
    // Given every wait returns 4 ms late and every event pass costs 1 ms...
    clock.oversleep = 0.004;
    clock.costPerPass = 0.001;
    load({{"60", "1", "n"}, {"62", "0,5", "s"}, {"64", "1", "t"}, {"65", "1", "n"}});
    play(0, 3);
    // ...each message is still meant for its deadline, and nothing drifts.
    EXPECT_EQ(notes(), (QStringList{"0 on 60 100", "970 off 60", "1000 on 62 120", "1125 off 62", "1500 on 64 100",
                                    "2000 off 64", "2500 on 65 100", "3470 off 65"}));
    // Lateness shows in the sending time and not in the stamp. Less than 20 ms of it still leaves
    // a message ahead of its moment, since it was due out 30 ms early.
    for (const SoundEvent& e : sound.messages()) {
        EXPECT_GE(e.time, e.stamp - Lead);
        EXPECT_LT(e.time - (e.stamp - Lead), 0.02);
    }
}

}
