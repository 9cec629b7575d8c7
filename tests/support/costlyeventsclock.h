#pragma once

#include "virtualclock.h"

// A virtual clock whose event passes cost time and are counted, like a busy window:
// absolute deadlines must absorb the cost, and an idle metronome must not spin.
class CostlyEventsClock final : public Clock {
public:
    explicit CostlyEventsClock(VirtualClock& inner) : m_inner(inner) {}

    double now() const override { return m_inner.now(); }
    void sleepUntil(double deadline) override { m_inner.sleepUntil(deadline); }
    void runEventsUntil(double deadline, const std::function<bool()>& done = {}) override
    {
        ++eventWaits;
        m_inner.advance(costPerPass);
        m_inner.runEventsUntil(deadline, done);
        if (m_inner.now() >= deadline)
            m_inner.advance(oversleep);
    }
    double secondsSinceMidnight() const override { return m_inner.secondsSinceMidnight(); }

    double costPerPass = 0;
    double oversleep = 0;  // how late a wait that reaches its deadline returns
    int eventWaits = 0;

private:
    VirtualClock& m_inner;
};
