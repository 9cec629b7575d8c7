#include "sound/audioclocksync.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

constexpr double kRate = 48000.0;
constexpr int kPeriod = 512;

// Feeds `seconds` of period reports whose true frame rate, measured on the system's
// clock, is kRate * (1 + drift); each report comes late by up to `jitter` seconds.
double worstErrorAfterSettling(double drift, double jitter, double seconds)
{
    AudioClockSync sync(kRate);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> late(0.0, jitter);
    const double trueRate = kRate * (1.0 + drift);
    const double t0 = 5000.0;
    double worst = 0;
    const int periods = int(seconds * kRate / kPeriod);
    for (int i = 0; i < periods; ++i) {
        const qint64 frame = qint64(i) * kPeriod;
        const double exact = t0 + double(frame) / trueRate;
        sync.period(exact + late(random), frame, kPeriod);
        if (i > periods / 2) {
            const double probe = exact + 0.3 * kPeriod / trueRate;
            worst = std::max(worst, std::abs(sync.frameAt(probe) - (double(frame) + 0.3 * kPeriod)));
        }
    }
    return worst;
}

TEST(AudioClockSync, RegularPeriodsMapExactly)
{
    EXPECT_LT(worstErrorAfterSettling(0.0, 0.0, 5.0), 1e-3);
}

TEST(AudioClockSync, FollowsDriftBetweenTheClocks)
{
    EXPECT_LT(worstErrorAfterSettling(200e-6, 0.0, 30.0), 2.0);
}

TEST(AudioClockSync, SmoothsSchedulingJitter)
{
    // 2 ms of jitter is 96 frames; the estimate keeps well inside one 64-frame block of
    // its mean.
    EXPECT_LT(worstErrorAfterSettling(0.0, 0.002, 20.0), 48.0 + 16.0);
}

TEST(AudioClockSync, RestartsAfterAStall)
{
    AudioClockSync sync(kRate);
    for (int i = 0; i < 100; ++i)
        sync.period(10.0 + i * kPeriod / kRate, qint64(i) * kPeriod, kPeriod);
    // Every report after a stall is as far off: the second confirms the first.
    const double second = 20.0 + kPeriod / kRate;
    sync.period(20.0, 100 * kPeriod, kPeriod);
    sync.period(second, 101 * kPeriod, kPeriod);
    EXPECT_NEAR(sync.frameAt(second + 0.001), 101 * kPeriod + 48.0, 1e-6);
    EXPECT_NEAR(sync.timeAt(101 * kPeriod + 48.0), second + 0.001, 1e-9);
}

TEST(AudioClockSync, ALoneReportFarOffMovesNothing)
{
    AudioClockSync sync(kRate);
    const auto onLine = [](int i) { return 10.0 + i * kPeriod / kRate; };
    for (int i = 0; i < 100; ++i)
        sync.period(onLine(i), qint64(i) * kPeriod, kPeriod);
    // One report 55 ms off, then the line again: a note stamped meanwhile keeps its frame.
    sync.period(onLine(100) + 0.055, 100 * kPeriod, kPeriod);
    EXPECT_NEAR(sync.frameAt(onLine(100) + 0.001), 100 * kPeriod + 48.0, 1e-6);
    sync.period(onLine(101), 101 * kPeriod, kPeriod);
    EXPECT_NEAR(sync.frameAt(onLine(101) + 0.001), 101 * kPeriod + 48.0, 1e-6);
}

}

namespace {

AudioClockSync lockedOn(AudioClockSync::Tuning tuning, int periods, double start = 10.0)
{
    AudioClockSync sync(kRate, tuning);
    for (int i = 0; i < periods; ++i)
        sync.period(start + i * kPeriod / kRate, qint64(i) * kPeriod, kPeriod);
    return sync;
}

TEST(AudioClockSync, PeriodsWithNoReportCarryTheEstimateOn)
{
    AudioClockSync sync = lockedOn({}, 100);
    for (int i = 100; i < 150; ++i)
        sync.period(std::numeric_limits<double>::quiet_NaN(), qint64(i) * kPeriod, kPeriod);
    // A report after the gap continues the estimate instead of starting it over.
    sync.period(10.0 + 150 * kPeriod / kRate + 0.001, 150 * kPeriod, kPeriod);
    EXPECT_NEAR(sync.timeAt(150 * kPeriod), 10.0 + 150 * kPeriod / kRate, 0.0005);
}

TEST(AudioClockSync, ABurstOfBadReportsCannotMakeAStep)
{
    AudioClockSync::Tuning limited{0.5, 0, 0, 0.0005};
    AudioClockSync plain = lockedOn({}, 400);
    AudioClockSync robust = lockedOn(limited, 400);
    // Given a quarter of a second of reports 6 ms late (a stalled server)...
    for (int i = 400; i < 425; ++i) {
        plain.period(10.006 + i * kPeriod / kRate, qint64(i) * kPeriod, kPeriod);
        robust.period(10.006 + i * kPeriod / kRate, qint64(i) * kPeriod, kPeriod);
    }
    const double truth = 10.0 + 425 * kPeriod / kRate;
    // ...the limited estimate moves by well under a block (1.33 ms), the plain one by more.
    const double robustError = std::abs(robust.timeAt(425 * kPeriod) - truth);
    EXPECT_LT(robustError, 0.001);
    EXPECT_GT(std::abs(plain.timeAt(425 * kPeriod) - truth), 2 * robustError);
}

TEST(AudioClockSync, LocksOnFastThenNarrows)
{
    // A report 3 ms off the nominal line just after a restart is followed quickly.
    AudioClockSync::Tuning locking{0.05, 2.0, 1.0, 0};
    AudioClockSync fast(kRate, locking);
    AudioClockSync steady(kRate, AudioClockSync::Tuning{0.05});
    for (int i = 0; i < 200; ++i) {
        const double t = 10.0 + i * kPeriod / kRate + (i > 0 ? 0.003 : 0.0);
        fast.period(t, qint64(i) * kPeriod, kPeriod);
        steady.period(t, qint64(i) * kPeriod, kPeriod);
    }
    const double truth = 10.003 + 200 * kPeriod / kRate;
    EXPECT_LT(std::abs(fast.timeAt(200 * kPeriod) - truth), std::abs(steady.timeAt(200 * kPeriod) - truth) / 3);
}

// A stream woken from standing still: its first frames are written at `writtenAt`,
// heard `delay` later, and the reports that follow say so.
void wake(AudioClockSync& sync, double writtenAt, qint64 frame, double delay, bool atWrite = true)
{
    constexpr int first = 3648;
    if (atWrite)
        sync.anchorAtWrite(writtenAt, frame);
    else
        sync.anchor(writtenAt, frame);
    sync.period(std::numeric_limits<double>::quiet_NaN(), frame, first);
    for (int i = 0; i < 20; ++i) {
        const qint64 at = frame + first + qint64(i) * 1728;
        sync.period(writtenAt + delay + double(at - frame) / kRate, at, 1728);
    }
}

TEST(AudioClockSync, AnAnchorAtAWriteLearnsHowLateTheWriteIsHeard)
{
    AudioClockSync sync(kRate);
    wake(sync, 100.0, 0, 0.0006);
    // The next wake's first frames are dated by what the reports showed of the last.
    sync.anchorAtWrite(200.0, 48000);
    EXPECT_NEAR(sync.timeAt(48000 + 480), 200.0106, 1e-9);
    // The delay moves from one wake to the next; the estimate follows it part of the way.
    sync.period(std::numeric_limits<double>::quiet_NaN(), 48000, 3648);
    sync.period(200.0014 + 3648 / kRate, 48000 + 3648, 1728);
    EXPECT_GT(sync.writeDelay(), 0.0006);
    EXPECT_LT(sync.writeDelay(), 0.0014);
}

TEST(AudioClockSync, NeitherAStallNorAWakeAnchorTeachesTheWriteDelay)
{
    AudioClockSync sync(kRate);
    wake(sync, 100.0, 0, 0.0006);
    // A first report 80 ms after the write is a stall, not the sink's delay.
    wake(sync, 200.0, 48000, 0.080);
    // An anchor when the stream is woken, before the server asked for anything.
    wake(sync, 300.0, 96000, 0.003, false);
    EXPECT_NEAR(sync.writeDelay(), 0.0006, 1e-9);
}

}
