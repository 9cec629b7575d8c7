#include "streampolicy.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// While every message comes a lead ahead of its moment, the stream takes a deep buffer: a
// few dozen wake-ups a second instead of several hundred. A message counts as handed over
// when it is meant for at least the deep buffer, less the latency, plus a margin for a
// sender that wakes late, ahead; anything else (a key) makes the stream shallow again for
// a while.
constexpr double kDeepBuffer = 0.08;
constexpr double kDeepAhead = 0.08;
constexpr double kShallowAfterLive = 5.0;
// Of a deep buffer, the server gives the sink (buffer - 2 requests) / 2 and the stream the
// rest. Requests of nearly half the buffer mean fewer wake-ups; the sink keeps this much,
// as one left none falls back on its longest latency and dates the frames coarsely.
constexpr double kDeepSinkShare = 0.004;
constexpr double kGrowth = 1.5;
constexpr int kMaxBufferFrames = 720;
constexpr double kSettling = 2.5;
constexpr double kCalm = 30.0;
constexpr double kDoubtAfterUnderrun = 1.0;
}

StreamPolicy::StreamPolicy(int rate, int bufferFrames, int requestFrames)
    : m_rate(rate)
    , m_targetFrames(bufferFrames)
    , m_targetRequest(requestFrames)
    , m_deepBuffer(int(std::lround(kDeepBuffer * rate)))
{
}

bool StreamPolicy::message(double now, double time, bool startsSound)
{
    if (!startsSound)
        return false;
    const bool handedOver = time - now >= kDeepAhead;
    if (!handedOver)
        m_lastLive = now;
    const bool deep = handedOver && now - m_lastLive >= kShallowAfterLive;
    const bool changed = deep != m_deep;
    m_deep = deep;
    return changed;
}

void StreamPolicy::started(double now)
{
    m_resumedAt = now;
    m_settlingUnderrun = false;
}

void StreamPolicy::resumed(double now)
{
    started(now);
    m_lastUnderrun = -std::numeric_limits<double>::infinity();
}

bool StreamPolicy::underrun(double now)
{
    m_lastUnderrun = now;
    if (now - m_resumedAt < kSettling && !std::exchange(m_settlingUnderrun, true))
        return false;
    m_lastGrowth = now;
    if (grownFrames(m_step) >= kMaxBufferFrames)
        return false;
    ++m_step;
    return true;
}

bool StreamPolicy::written(double now)
{
    if (m_step == 0 || !(now - m_lastGrowth > kCalm))
        return false;
    m_lastGrowth = now;
    --m_step;
    return true;
}

bool StreamPolicy::reportsTrusted(double now) const
{
    return !(now - m_lastUnderrun < kDoubtAfterUnderrun);
}

bool StreamPolicy::setDeep(int frames)
{
    const int deep = std::max(0, frames);
    if (deep == m_deepFrames)
        return false;
    m_deepFrames = deep;
    return true;
}

int StreamPolicy::grownFrames(int step) const
{
    double scale = 1.0;
    for (int i = 0; i < step; ++i)
        scale *= kGrowth;
    return std::min(kMaxBufferFrames, int(m_targetFrames * scale));
}

StreamPolicy::Size StreamPolicy::size() const
{
    int buffer = grownFrames(m_step);
    int request = std::max(1, int(m_targetRequest * double(buffer) / m_targetFrames));
    if (m_deepFrames > buffer) {
        buffer = m_deepFrames;
        request = std::max(m_deepFrames / 3, m_deepFrames / 2 - int(kDeepSinkShare * m_rate));
    }
    return {buffer, request};
}
