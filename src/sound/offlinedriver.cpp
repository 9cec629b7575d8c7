/*
 * Renders an audio source on the caller's thread: start() only keeps the source's address, and
 * render() clears both buffers, then passes them on with the source's own current time.
 */
#include "offlinedriver.h"

#include <algorithm>

namespace {
constexpr int kPeriod = 512;
}

OfflineDriver::OfflineDriver(double rate, int periodFrames)
    : m_rate(rate)
    , m_period(periodFrames > 0 ? periodFrames : kPeriod)
{
}

AudioDriverMaker OfflineDriver::maker(int periodFrames)
{
    return [periodFrames](double rate) { return std::make_unique<OfflineDriver>(rate, periodFrames); };
}

AudioDriver::Start OfflineDriver::start(AudioSource& source)
{
    m_source = &source;
    return Start::Started;
}

void OfflineDriver::render(int frames, float* left, float* right)
{
    // Before start() the buffers stay untouched.
    if (!m_source || frames <= 0)
        return;
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    m_source->render(frames, left, right, m_source->now());
}
