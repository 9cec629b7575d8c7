#include "audioclocksync.h"

#include <gtest/gtest.h>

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
    sync.period(20.0, 100 * kPeriod, kPeriod);
    EXPECT_NEAR(sync.frameAt(20.001), 100 * kPeriod + 48.0, 1e-6);
    EXPECT_NEAR(sync.timeAt(100 * kPeriod + 48.0), 20.001, 1e-9);
}

}
