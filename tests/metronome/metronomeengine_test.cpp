/*
 * Checks the metronome's arithmetic on plain values, with no window or sound output. Tables drive
 * the static MetronomeEngine helpers, while BeatSchedule is stepped by hand: nextDeadline gives
 * the coming beat and ticked reports when it was played, which moves the schedule on.
 */
#include "metronome/metronomeengine.h"
#include "core/settings.h"

#include <gtest/gtest.h>

namespace {

// The rows share one Settings and depend on their order: 'x' must leave the red and key 40 set by
// 'a', and the capital 'A' the blue and 51 set by 'c'.
TEST(MetronomeLevels, LettersChooseColourAndKeyOthersKeepThePrevious)
{
    Settings s;
    s.MetroNoteA = 40;
    s.MetroNoteB = 45;
    s.MetroNoteC = 51;
    const struct {
        QChar letter;
        bool applied;
        QColor colour;
        qint16 key;
    } rows[] = {
        {u'a', true, QColor(0xFF, 0, 0), 40},
        {u'x', false, QColor(0xFF, 0, 0), 40},
        {u'b', true, QColor(0, 0xFF, 0), 45},
        {u'c', true, QColor(0, 0, 0xFF), 51},
        {u'A', false, QColor(0, 0, 0xFF), 51},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(MetronomeEngine::applyLevel(s, r.letter), r.applied) << r.letter.toLatin1();
        EXPECT_EQ(s.BeatLightColour, r.colour) << r.letter.toLatin1();
        EXPECT_EQ(s.MetroTickNote, r.key) << r.letter.toLatin1();
    }
    EXPECT_EQ(MetronomeEngine::unlitColour(), QColor(0xAA, 0xAA, 0xAA));
}

TEST(MetronomeTempo, IntervalAndShownTempo)
{
    const struct {
        int tempo, multiplier;
        double interval;
        int shown;
    } rows[] = {{60, 1, 1.0, 60}, {60, 2, 0.5, 120}, {200, 2, 0.15, 400}, {20, 1, 3.0, 20}, {120, 1, 0.5, 120}};
    // The multiplier scales the tempo before it becomes seconds: 200 doubled is 400 beats a
    // minute, and 60 / 400 gives 0.15.
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(MetronomeEngine::beatInterval(r.tempo, r.multiplier), r.interval) << r.tempo;
        EXPECT_EQ(MetronomeEngine::shownTempo(r.tempo, r.multiplier), r.shown) << r.tempo;
    }
}

TEST(MetronomeTimeSignature, CyclesThroughFourAndResetsAnythingElse)
{
    const struct {
        const char *from, *to, *pattern;
    } rows[] = {{"2/4", "3/4", "abb"}, {"3/4", "4/4", "abbb"}, {"4/4", "6/8", "abbcbb"},
                {"6/8", "2/4", "ab"},  {"P.", "2/4", "ab"},    {"5/8", "2/4", "ab"}};
    for (const auto& r : rows) {
        const auto next = MetronomeEngine::nextTimeSignature(QString::fromLatin1(r.from));
        EXPECT_EQ(next.caption, QString::fromLatin1(r.to)) << r.from;
        EXPECT_EQ(next.pattern, QString::fromLatin1(r.pattern)) << r.from;
    }
}

TEST(BeatScheduleTest, DeadlinesAreMultiplesOfTheIntervalFromTheStart)
{
    BeatSchedule schedule(10.0, 0.15);
    double due = 0;
    for (int n = 1; n <= 1000; ++n) {
        due = schedule.nextDeadline(0.15);
        schedule.ticked(due);
    }
    // Compared exactly: a deadline found by adding 0.15 a thousand times would gather rounding
    // error.
    EXPECT_EQ(due, 10.0 + 1000 * 0.15);
}

TEST(BeatScheduleTest, NewIntervalCountsFromThePreviousBeat)
{
    BeatSchedule schedule(0.0, 1.0);
    schedule.ticked(schedule.nextDeadline(1.0));
    schedule.ticked(schedule.nextDeadline(1.0));
    // Beats 1 and 2 stay where they were played, so the new interval gives 2 + 0.5, not 3 * 0.5
    // from the start.
    EXPECT_DOUBLE_EQ(schedule.nextDeadline(0.5), 2.5);
    schedule.ticked(2.5);
    EXPECT_DOUBLE_EQ(schedule.nextDeadline(0.5), 3.0);
}

TEST(BeatScheduleTest, SlightlyLateTickKeepsTheGridButAStallReanchors)
{
    BeatSchedule schedule(0.0, 1.0);
    // Being 2 ms late is not carried into the next deadline, which stays at 2.0 instead of 2.002.
    schedule.ticked(1.002);
    EXPECT_DOUBLE_EQ(schedule.nextDeadline(1.0), 2.0);
    // Held up for 3.5 beats: no burst of catch-up ticks, one interval after the late one.
    schedule.ticked(5.5);
    EXPECT_DOUBLE_EQ(schedule.nextDeadline(1.0), 6.5);
}

TEST(MetronomePatterns, OnlyTheCyclePatternsKeepTheirSignature)
{
    for (const char* p : {"abbcbb", "abbb", "abb", "ab"})
        EXPECT_TRUE(MetronomeEngine::isCycleSignaturePattern(QString::fromLatin1(p))) << p;
    // The whole pattern has to match: "abbcb" is refused for being one letter short of "abbcbb".
    for (const char* p : {"", "a", "abcb", "abbcb", "abbbb"})
        EXPECT_FALSE(MetronomeEngine::isCycleSignaturePattern(QString::fromLatin1(p))) << p;
}

}
