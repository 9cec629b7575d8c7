/*
 * Keeps a straight line through two time and frame points, the current period's start and the
 * predicted next one. Reports from the audio thread move both points, and the two conversions read
 * along the line in either direction.
 */
#include "audioclocksync.h"

#include <cmath>
#include <numbers>

namespace {
// A report this far from the prediction means the stream stalled or restarted.
constexpr double kRestartError = 0.05;
}

AudioClockSync::AudioClockSync(double sampleRate, double bandwidthHz)
    : m_nominalRate(sampleRate)
    , m_bandwidth(bandwidthHz)
    , m_secondsPerFrame(1.0 / sampleRate)
{
}

void AudioClockSync::restart(double time, qint64 firstFrame, int frames)
{
    m_secondsPerFrame = 1.0 / m_nominalRate;
    m_t0 = time;
    m_f0 = firstFrame;
    m_t1 = time + frames * m_secondsPerFrame;
    m_f1 = firstFrame + frames;
    m_valid = true;
    m_anchored = false;
}

void AudioClockSync::anchor(double time, qint64 frame)
{
    // A length of one frame keeps the two points apart, so the conversions have a slope at the
    // nominal rate before any report arrives.
    restart(time, frame, 1);
    m_anchored = true;
}

void AudioClockSync::period(double time, qint64 firstFrame, int frames)
{
    if (frames <= 0)
        return;
    const double error = time - m_t1;
    if (!m_valid || m_anchored || firstFrame != m_f1 || std::abs(error) > kRestartError) {
        restart(time, firstFrame, frames);
        return;
    }
    // For 480 frames at 48000 Hz and 0.5 Hz bandwidth, omega is about 0.031 and b about 0.044, so
    // a report 1 ms late shifts the prediction by only 0.044 ms.
    const double omega = 2.0 * std::numbers::pi * m_bandwidth * frames * m_secondsPerFrame;
    const double b = std::numbers::sqrt2 * omega;
    const double c = omega * omega;
    m_t0 = m_t1;
    m_f0 = firstFrame;
    m_t1 += b * error + frames * m_secondsPerFrame;
    m_f1 = firstFrame + frames;
    m_secondsPerFrame += c * error / frames;
}

double AudioClockSync::frameAt(double time) const
{
    return double(m_f0) + (time - m_t0) * double(m_f1 - m_f0) / (m_t1 - m_t0);
}

double AudioClockSync::timeAt(double frame) const
{
    return m_t0 + (frame - double(m_f0)) * (m_t1 - m_t0) / double(m_f1 - m_f0);
}
