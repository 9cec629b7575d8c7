#pragma once

#include "core/clock.h"
#include "core/inputhold.h"

#include <functional>
#include <map>

// Time that moves only when the program waits. Actions scheduled at a time run when a
// wait that lets events through reaches that time, as if the student acted then.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double secondsSinceMidnightAtZero = 36000.0);

    double now() const override { return m_now; }
    void sleepUntil(double deadline) override;
    void runEventsUntil(double deadline, const std::function<bool()>& done = {}) override;
    // The actions falling due meanwhile are the student's input: they wait in a hold and
    // come, oldest first, with the next wait that lets events through.
    void waitWithoutInput(double deadline) override;
    double secondsSinceMidnight() const override;

    void at(double time, std::function<void()> action);
    void advance(double seconds) { m_now += seconds; }
    // Runs every scheduled action, moving time forward as needed.
    void runAll();
    bool hasPending() const { return !m_actions.empty() || !m_held.empty(); }

private:
    void runDue();

    double m_now = 0;
    double m_midnightOffset;
    std::multimap<double, std::function<void()>> m_actions;
    InputHold m_held;
};
