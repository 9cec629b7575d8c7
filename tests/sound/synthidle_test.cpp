#include "sound/audioclocksync.h"
#include "sound/idledetector.h"
#include "installed.h"
#include "sound/offlinedriver.h"
#include "synthaudio.h"
#include "sound/synthengine.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr qint64 kHang = 48000;
constexpr float kThreshold = 1e-4f;

TEST(IdleDetector, IdleOnlyAfterAFullHangOfSilence)
{
    IdleDetector idle(kHang, kThreshold);
    idle.rendered(kHang - 1, false, 0.0f);
    EXPECT_FALSE(idle.idle());
    idle.rendered(kHang, false, 0.0f);
    EXPECT_TRUE(idle.idle());
    EXPECT_EQ(idle.silentSince(), 0);
}

struct Stretch {
    qint64 end;
    bool busy;
    float peak;
};

struct IdleCase {
    const char* name;
    std::vector<Stretch> stretches;
    bool idle;
    qint64 silentSince;
};

class IdleDecision : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleDecision, SilentSinceTheLastSound)
{
    IdleDetector idle(kHang, kThreshold);
    for (const Stretch& s : GetParam().stretches)
        idle.rendered(s.end, s.busy, s.peak);
    EXPECT_EQ(idle.idle(), GetParam().idle);
    EXPECT_EQ(idle.silentSince(), GetParam().silentSince);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleDecision,
    ::testing::Values(
        // A voice sounding keeps the output going, however quiet.
        IdleCase{"voice", {{1000, true, 0.0f}, {1000 + kHang - 1, false, 0.0f}}, false, 1000},
        IdleCase{"voiceDone", {{1000, true, 0.0f}, {1000 + kHang, false, 0.0f}}, true, 1000},
        // The reverb's tail: no voice, but still above -80 dB.
        IdleCase{"tail", {{500, true, 0.3f}, {5000, false, 1e-3f}, {5000 + kHang - 1, false, 1e-5f}}, false, 5000},
        IdleCase{"tailDone", {{500, true, 0.3f}, {5000, false, 1e-3f}, {5000 + kHang, false, 1e-5f}}, true, 5000},
        // The noise floor below the threshold is silence.
        IdleCase{"floor", {{kHang, false, 5e-5f}}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdleDetector, WakingStartsTheHangOver)
{
    IdleDetector idle(kHang, kThreshold);
    idle.rendered(2 * kHang, false, 0.0f);
    ASSERT_TRUE(idle.idle());
    // Given the output stopped at frame 2 * kHang, when a message wakes it...
    idle.wake(2 * kHang);
    EXPECT_FALSE(idle.idle());
    // ...then only a whole hang of silence stops it again.
    idle.rendered(3 * kHang - 64, false, 0.0f);
    EXPECT_FALSE(idle.idle());
    idle.rendered(3 * kHang, false, 0.0f);
    EXPECT_TRUE(idle.idle());
}

TEST(AudioClockSync, AnchorMapsTheNextFrameToTheRestartAndTheNextReportStartsOver)
{
    constexpr double rate = 48000.0;
    AudioClockSync sync(rate);
    for (int i = 0; i < 200; ++i)
        sync.period(10.0 + i * 256 / rate, qint64(i) * 256, 256);
    const qint64 next = 200 * 256;
    // Given the stream stood still for a minute, when it starts again...
    sync.anchor(75.0, next);
    EXPECT_NEAR(sync.frameAt(75.0), double(next), 1e-6);
    EXPECT_NEAR(sync.frameAt(75.001), double(next) + 48.0, 1e-6);
    // ...then the first report after it dates the frames, even if only a little later.
    sync.period(75.004, next, 256);
    EXPECT_NEAR(sync.frameAt(75.004), double(next), 1e-6);
    sync.period(75.004 + 256 / rate, next + 256, 256);
    EXPECT_NEAR(sync.frameAt(75.004 + 300 / rate), double(next) + 300.0, 1.0);
}

// Offline engine on a clock of its own, rendered in whole periods.
struct Rig {
    double now = 1000.0;
    double start = 1000.0;   // clock time of frame 0: moving it moves when frames are heard
    SynthEngine engine;
    std::vector<float> out;

    static SynthEngine::Options options(double* clock, bool stampAtRender)
    {
        SynthEngine::Options o;
        o.outputs = {OfflineDriver::maker()};
        o.clock = [clock] { return *clock; };
        o.stampAtRender = stampAtRender;
        o.soundFonts = testSoundFonts();
        return o;
    }
    explicit Rig(bool stampAtRender = false) : engine(options(&now, stampAtRender)) {}

    void seconds(double s)
    {
        const int n = engine.periodFrames();
        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        const qint64 target = engine.renderedFrames() + qint64(s * engine.sampleRate());
        while (engine.renderedFrames() < target) {
            now = start + double(engine.renderedFrames()) / engine.sampleRate();
            dynamic_cast<OfflineDriver&>(*engine.driver()).render(n, left.data(), right.data());
            for (int i = 0; i < n; ++i)
                out.push_back(0.5f * (left[size_t(i)] + right[size_t(i)]));
        }
    }
    size_t at(double s) const { return size_t(s * engine.sampleRate()); }
};

float peak(const std::vector<float>& x, size_t begin, size_t end)
{
    float p = 0;
    for (size_t i = begin; i < std::min(end, x.size()); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

TEST(SynthIdle, StopsRenderingAfterTheTailAndANewNoteSoundsOnTime)
{
    Rig rig;
    REQUIRE_SOUNDFONT(rig.engine);
    rig.seconds(0.1);
    EXPECT_FALSE(rig.engine.isIdle());
    rig.engine.send(packShortMessage(0x99, 76, 120));   // wood block
    rig.engine.send(packShortMessage(0x99, 76, 0));
    rig.seconds(0.5);
    EXPECT_FALSE(rig.engine.isIdle());
    rig.seconds(3.0);
    // Given the stroke and its reverb have died away, the engine is idle and silent...
    ASSERT_TRUE(rig.engine.isIdle());
    const size_t idleFrom = rig.out.size();
    rig.seconds(1.0);
    EXPECT_EQ(peak(rig.out, idleFrom, rig.out.size()), 0.0f);

    // ...when a note is sent partway through a period, it wakes...
    const double sentAt = rig.now + 0.37 * rig.engine.periodFrames() / rig.engine.sampleRate();
    rig.now = sentAt;
    const double expected = (sentAt - 1000.0) * rig.engine.sampleRate() + rig.engine.latencyFrames();
    rig.engine.send(packShortMessage(0x99, 76, 120));
    rig.engine.send(packShortMessage(0x99, 76, 0));
    EXPECT_FALSE(rig.engine.isIdle());
    rig.seconds(0.3);
    // ...and starts at send time + latency, as when it never stopped.
    const size_t from = size_t(expected) - 128;
    const float top = peak(rig.out, from, from + 4000);
    ASSERT_GT(top, 0.01f);
    size_t onset = from;
    while (std::abs(rig.out[onset]) < 0.05f * top)
        ++onset;
    EXPECT_GE(double(onset) - expected, -1.0);
    EXPECT_LT(double(onset) - expected, 64.0 + 48.0);
    EXPECT_EQ(rig.engine.lateMessages(), 0u);
}

// The first frame at or after `from` where the output reaches a fraction of its peak.
size_t onsetFrom(const std::vector<float>& x, size_t from)
{
    const float top = peak(x, from, from + 4000);
    if (top < 0.01f)
        return x.size();
    size_t i = from;
    while (std::abs(x[i]) < 0.05f * top)
        ++i;
    return i;
}

class SynthStamping : public ::testing::TestWithParam<bool> {};

// Handed over long before its moment, past the hang after which an idle engine stops, a
// stroke still sounds, and at its moment, however it is stamped.
TEST_P(SynthStamping, AStrokeHandedOverSecondsAheadSoundsAtItsMoment)
{
    Rig rig(GetParam());
    REQUIRE_SOUNDFONT(rig.engine);
    rig.seconds(2.0);
    ASSERT_TRUE(rig.engine.isIdle());
    const double due = rig.now + 3.0;
    const size_t sent = rig.out.size();
    rig.engine.sendAt(packShortMessage(0x99, 76, 120), due);
    rig.engine.sendAt(packShortMessage(0x99, 76, 0), due + 0.05);
    rig.seconds(3.5);
    const double expected = (due - rig.start) * rig.engine.sampleRate() + rig.engine.latencyFrames();
    EXPECT_LT(peak(rig.out, sent, size_t(expected) - 64), 1e-4f);
    const size_t onset = onsetFrom(rig.out, size_t(expected) - 64);
    EXPECT_GE(double(onset) - expected, -1.0);
    EXPECT_LT(double(onset) - expected, 64.0 + 48.0);
    EXPECT_EQ(rig.engine.lateMessages(), 0u);
}

// A player that starts as the output does: its first stroke, handed over before the output
// has rendered anything, keeps its moment instead of sounding at once.
TEST_P(SynthStamping, AStrokeHandedOverBeforeTheFirstPeriodSoundsAtItsMoment)
{
    Rig rig(GetParam());
    REQUIRE_SOUNDFONT(rig.engine);
    const double due = rig.now + 0.3;
    rig.engine.sendAt(packShortMessage(0x99, 76, 120), due);
    rig.engine.sendAt(packShortMessage(0x99, 76, 0), due + 0.05);
    rig.seconds(0.6);
    const double expected = (due - rig.start) * rig.engine.sampleRate() + rig.engine.latencyFrames();
    EXPECT_LT(peak(rig.out, 0, size_t(expected) - 64), 1e-4f);
    const size_t onset = onsetFrom(rig.out, size_t(expected) - 64);
    EXPECT_GE(double(onset) - expected, -1.0);
    EXPECT_LT(double(onset) - expected, 64.0 + 48.0);
}

INSTANTIATE_TEST_SUITE_P(WhenSentAndWhenRendered, SynthStamping, ::testing::Bool());

// The stream restarts between hand-over and moment, its frames now heard 200 ms earlier
// than before: the stroke follows what the clock estimate says when it is rendered.
TEST(SynthStampAtRender, TheStrokeFollowsTheEstimateOfThatMoment)
{
    Rig rig(true);
    REQUIRE_SOUNDFONT(rig.engine);
    rig.seconds(0.5);
    const double due = rig.now + 0.4;
    rig.engine.sendAt(packShortMessage(0x99, 76, 120), due);
    rig.engine.sendAt(packShortMessage(0x99, 76, 0), due + 0.05);
    rig.seconds(0.1);
    rig.start -= 0.2;
    rig.seconds(0.6);
    const double expected = (due - rig.start) * rig.engine.sampleRate() + rig.engine.latencyFrames();
    const size_t onset = onsetFrom(rig.out, size_t(expected) - 64);
    EXPECT_GE(double(onset) - expected, -1.0);
    EXPECT_LT(double(onset) - expected, 64.0 + 48.0);
}

TEST(SynthIdle, HeldNoteAndIntroKeepItAwake)
{
    Rig rig;
    REQUIRE_SOUNDFONT(rig.engine);
    rig.engine.send(packShortMessage(0xC0, 19, 0));   // church organ: sustains for ever
    rig.engine.send(packShortMessage(0x90, 60, 40));
    rig.seconds(3.0);
    EXPECT_FALSE(rig.engine.isIdle());
    rig.engine.send(packShortMessage(0x80, 60, 0));
    rig.seconds(3.0);
    EXPECT_TRUE(rig.engine.isIdle());

    ASSERT_TRUE(rig.engine.openMidiFile(QStringLiteral(PENTARO_SOURCE_DIR "/data/note/ap.mid")));
    ASSERT_EQ(rig.engine.playMidiFile(), 0);
    EXPECT_FALSE(rig.engine.isIdle());
    rig.seconds(1.5);
    EXPECT_GT(peak(rig.out, rig.out.size() - rig.at(1.0), rig.out.size()), 0.01f);
    EXPECT_FALSE(rig.engine.isIdle());
    EXPECT_EQ(rig.engine.closeMidiFile(), 0);
}

// The stream would wake only to render silence, and at whatever depth it had when it
// stopped: the note that follows wakes it instead, and the change still holds for it.
TEST(SynthIdle, AChangeThatStartsNoSoundLeavesItAsleepAndHoldsForTheNextNote)
{
    Rig rig;
    REQUIRE_SOUNDFONT(rig.engine);
    rig.seconds(1.5);
    ASSERT_TRUE(rig.engine.isIdle());
    rig.engine.send(packShortMessage(0xC0, 19, 0));   // church organ: sustains for ever
    rig.engine.sendAt(packShortMessage(0xB0, 7, 100), rig.now + 0.5);
    rig.engine.silence();
    rig.engine.allNotesOff();
    EXPECT_TRUE(rig.engine.isIdle());
    rig.seconds(0.5);
    EXPECT_EQ(peak(rig.out, rig.out.size() - rig.at(0.5), rig.out.size()), 0.0f);

    rig.engine.send(packShortMessage(0x90, 60, 40));
    EXPECT_FALSE(rig.engine.isIdle());
    rig.seconds(4.0);
    EXPECT_FALSE(rig.engine.isIdle());
    EXPECT_GT(peak(rig.out, rig.out.size() - rig.at(0.5), rig.out.size()), 0.01f);
    // Silenced while it sounds, it still goes quiet at once.
    rig.engine.silence();
    rig.seconds(0.2);
    EXPECT_LT(peak(rig.out, rig.out.size() - rig.at(0.1), rig.out.size()), 1e-3f);
    EXPECT_EQ(rig.engine.lateMessages(), 0u);
}

TEST(SynthIdle, WaveWakesTheEngine)
{
    Rig rig;
    rig.seconds(1.5);
    ASSERT_TRUE(rig.engine.isIdle());
    rig.engine.playWave(QStringLiteral("/nonexistent/rok.wav"), true);   // the chime
    EXPECT_FALSE(rig.engine.isIdle());
    rig.seconds(0.3);
    EXPECT_GT(peak(rig.out, rig.out.size() - rig.at(0.3), rig.out.size()), 0.02f);
    EXPECT_FALSE(rig.engine.isIdle());
}

// Without a SoundFont a sound test skips, except in CI, which installs one: there it fails.
void requireASoundFontWhereThereIsNone()
{
    SynthEngine::Options o;
    o.outputs = {OfflineDriver::maker()};
    o.soundFonts = {QStringLiteral("/nonexistent/pentaro.sf2")};
    SynthEngine engine(o);
    REQUIRE_SOUNDFONT(engine);
}

TEST(SoundFontMissing, SkipsTheTestOutsideCiAndFailsItInCi)
{
    const bool wasSet = qEnvironmentVariableIsSet("CI");
    const QByteArray was = qgetenv("CI");
    const struct {
        const char* ci;   // nullptr: not set
        ::testing::TestPartResult::Type result;
    } cases[] = {{nullptr, ::testing::TestPartResult::kSkip},       {"", ::testing::TestPartResult::kSkip},
                 {"false", ::testing::TestPartResult::kSkip},       {"0", ::testing::TestPartResult::kSkip},
                 {"true", ::testing::TestPartResult::kFatalFailure}, {"1", ::testing::TestPartResult::kFatalFailure}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ci ? c.ci : "not set");
        if (c.ci)
            qputenv("CI", c.ci);
        else
            qunsetenv("CI");
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            requireASoundFontWhereThereIsNone();
        }
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.GetTestPartResult(0).type(), c.result);
    }
    if (wasSet)
        qputenv("CI", was);
    else
        qunsetenv("CI");
}

}
