#include "audioclocksync.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// A report this far from the prediction means the stream stalled or restarted, when the
// next one agrees with it this closely; a lone one is the report's own glitch (a busy
// server now and then answers with a position tens of milliseconds off).
constexpr double kRestartError = 0.05;
constexpr double kJumpAgreement = 0.005;
// A learnt rate further than this from the nominal one is not the card's clock.
constexpr double kMaxRateError = 0.001;
constexpr double kMatureSeconds = 10;
// How much of each new measurement of the delay from a write to its being heard is taken
// in: the sink's block phase moves it from one start to the next.
constexpr double kWriteDelayGain = 0.25;
}

AudioClockSync::AudioClockSync(double sampleRate, double bandwidthHz)
    : AudioClockSync(sampleRate, Tuning{bandwidthHz})
{
}

AudioClockSync::AudioClockSync(double sampleRate, Tuning tuning)
    : m_nominalRate(sampleRate)
    , m_tuning(tuning)
    , m_secondsPerFrame(1.0 / sampleRate)
{
}

void AudioClockSync::restart(double time, qint64 firstFrame, int frames)
{
    // The device's clock keeps its rate across a stop: start from the rate learnt over a
    // long enough run, or a slow loop takes seconds to find it again while the beat slides.
    const double learnt = m_secondsPerFrame * m_nominalRate;
    if (m_locking >= kMatureSeconds && std::abs(learnt - 1.0) <= kMaxRateError)
        m_learntSecondsPerFrame = m_secondsPerFrame;
    m_secondsPerFrame = m_learntSecondsPerFrame > 0 ? m_learntSecondsPerFrame : 1.0 / m_nominalRate;
    m_t0 = time;
    m_f0 = firstFrame;
    m_t1 = time + frames * m_secondsPerFrame;
    m_f1 = firstFrame + frames;
    m_valid = true;
    m_anchored = false;
    m_locking = 0;
    m_farError.reset();
    m_writtenAt.reset();
}

void AudioClockSync::anchor(double time, qint64 frame)
{
    restart(time, frame, 1);
    m_anchored = true;
}

void AudioClockSync::anchorAtWrite(double time, qint64 frame)
{
    anchor(time + writeDelay(), frame);
    m_writtenAt = time;
}

// The first report after an anchor at a write: when it says the written frame was heard.
void AudioClockSync::learnWriteDelay(double time, qint64 firstFrame)
{
    const double delay = time - double(firstFrame - m_f0) * m_secondsPerFrame - *m_writtenAt;
    if (std::abs(delay) > kRestartError)
        return;
    m_writeDelay = m_writeDelay ? *m_writeDelay + kWriteDelayGain * (delay - *m_writeDelay) : delay;
}

double AudioClockSync::bandwidth() const
{
    if (m_tuning.lockBandwidthHz <= m_tuning.bandwidthHz || m_tuning.lockSeconds <= 0)
        return m_tuning.bandwidthHz;
    const double decay = std::exp(-m_locking / m_tuning.lockSeconds);
    return m_tuning.bandwidthHz + (m_tuning.lockBandwidthHz - m_tuning.bandwidthHz) * decay;
}

void AudioClockSync::period(double time, qint64 firstFrame, int frames)
{
    if (frames <= 0)
        return;
    if (std::isnan(time)) {
        if (m_valid && firstFrame == m_f1)
            carryOn(firstFrame, frames);
        return;
    }
    double error = time - m_t1;
    if (!m_valid || m_anchored || firstFrame != m_f1) {
        if (m_anchored && m_writtenAt)
            learnWriteDelay(time, firstFrame);
        restart(time, firstFrame, frames);
        return;
    }
    if (std::abs(error) > kRestartError) {
        if (m_farError && std::abs(error - *m_farError) <= kJumpAgreement) {
            restart(time, firstFrame, frames);
        } else {
            m_farError = error;
            carryOn(firstFrame, frames);
        }
        return;
    }
    m_farError.reset();
    if (m_tuning.maxError > 0)
        error = std::clamp(error, -m_tuning.maxError, m_tuning.maxError);
    const double seconds = frames * m_secondsPerFrame;
    const double omega = 2.0 * std::numbers::pi * bandwidth() * seconds;
    const double b = std::numbers::sqrt2 * omega;
    const double c = omega * omega;
    m_t0 = m_t1;
    m_f0 = firstFrame;
    m_t1 += b * error + seconds;
    m_f1 = firstFrame + frames;
    m_secondsPerFrame += c * error / frames;
    m_locking += seconds;
}

void AudioClockSync::carryOn(qint64 firstFrame, int frames)
{
    m_t0 = m_t1;
    m_f0 = firstFrame;
    m_t1 += frames * m_secondsPerFrame;
    m_f1 = firstFrame + frames;
}

double AudioClockSync::frameAt(double time) const
{
    return double(m_f0) + (time - m_t0) * double(m_f1 - m_f0) / (m_t1 - m_t0);
}

double AudioClockSync::timeAt(double frame) const
{
    return m_t0 + (frame - double(m_f0)) * (m_t1 - m_t0) / double(m_f1 - m_f0);
}
