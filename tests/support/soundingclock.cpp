/*
 * Moves virtual time in steps that stop where the next audio period begins, renders that period
 * there and appends its mono mix to m_audio. The length of m_audio tells how far rendering has
 * come, and the next period's due time follows from it. Both waits work this way, but
 * runEventsUntil() also lets events and scheduled actions run between periods.
 */
#include "soundingclock.h"

#include "synthaudio.h"

#include <algorithm>
#include <cmath>
#include <limits>

void SoundingClock::listenTo(SynthEngine& engine)
{
    m_engine = &engine;
    m_start = now();
    m_rate = engine.sampleRate();
    m_left.resize(size_t(engine.periodFrames()));
    m_right.resize(size_t(engine.periodFrames()));
}

size_t SoundingClock::frameAt(double time) const
{
    return size_t(std::max(0.0, std::round((time - m_start) * m_rate)));
}

double SoundingClock::nextPeriod() const
{
    // Infinity lies past any finite deadline, so no period falls due before listenTo().
    if (!m_engine)
        return std::numeric_limits<double>::infinity();
    return m_start + double(m_audio.size()) / m_rate;
}

void SoundingClock::renderPeriod()
{
    const int frames = int(m_left.size());
    offlineDriver(*m_engine).render(frames, m_left.data(), m_right.data());
    for (int i = 0; i < frames; ++i)
        m_audio.push_back(0.5f * (m_left[size_t(i)] + m_right[size_t(i)]));
}

void SoundingClock::sleepUntil(double deadline)
{
    while (nextPeriod() <= deadline) {
        m_time.sleepUntil(nextPeriod());
        renderPeriod();
    }
    m_time.sleepUntil(deadline);
}

void SoundingClock::runEventsUntil(double deadline, const std::function<bool()>& done)
{
    for (;;) {
        // An action may wait itself, rendering on: the next period is asked for each time.
        m_time.runEventsUntil(std::min(deadline, nextPeriod()), done);
        // Returning here can leave a due period unrendered; the next wait catches up.
        if (done && done())
            return;
        if (now() >= nextPeriod())
            renderPeriod();
        if (now() >= deadline)
            return;
    }
}
