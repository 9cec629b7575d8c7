#pragma once

#include "virtualclock.h"

#include <functional>
#include <vector>

class SynthEngine;

// Virtual time that the offline synthesizer plays along with, as its audio thread would:
// each period renders when time reaches its first frame, and window events and scheduled
// actions run between the periods at their own moments, so what the program sends meanwhile
// sounds one latency later. Give the synthesizer this clock's now() as its own.
class SoundingClock final : public Clock {
public:
    double now() const override { return m_time.now(); }
    void sleepUntil(double deadline) override;
    void runEventsUntil(double deadline, const std::function<bool()>& done = {}) override;
    double secondsSinceMidnight() const override { return m_time.secondsSinceMidnight(); }

    // From now on time renders `engine`: frame n of audio() sounds at start() + n / rate.
    void listenTo(SynthEngine& engine);
    // As the student acting at `time`, once a wait that lets events through reaches it.
    void at(double time, std::function<void()> action) { m_time.at(time, std::move(action)); }
    // The student waits, the window going on meanwhile.
    void pass(double seconds) { runEventsUntil(now() + seconds); }

    // The mono mix rendered so far.
    const std::vector<float>& audio() const { return m_audio; }
    double start() const { return m_start; }
    double rate() const { return m_rate; }
    // The frame that sounds at `time`.
    size_t frameAt(double time) const;

private:
    double nextPeriod() const;
    void renderPeriod();

    VirtualClock m_time;
    SynthEngine* m_engine = nullptr;
    double m_start = 0;
    double m_rate = 48000.0;
    std::vector<float> m_audio;
    std::vector<float> m_left, m_right;
};
