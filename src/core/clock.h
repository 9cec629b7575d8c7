#pragma once

#include <functional>
#include <memory>

// The one source of time. Windows, drills and the metronome never read the system
// clock themselves, so tests can run them on a virtual clock.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic seconds: never jumps, never wraps.
    virtual double now() const = 0;

    // Blocks the calling thread until now() >= deadline; no window event gets through.
    virtual void sleepUntil(double deadline) = 0;

    // Lets window events through until the deadline passes or done() turns true,
    // sleeping between events. Always processes the pending events once, so a deadline
    // already past means "process pending events".
    virtual void runEventsUntil(double deadline, const std::function<bool()>& done = {}) = 0;

    // Until the deadline the window repaints but takes no input: clicks and keys wait
    // and arrive, oldest first, with the next wait that lets events through, as after a
    // blocking pause. The system clock leaves them in the window system's queue, the one
    // place that hands them back as they came (shortcuts, double clicks, the pointer's
    // moves); the virtual clock holds its actions in an InputHold.
    virtual void waitWithoutInput(double deadline) { sleepUntil(deadline); }

    // Wall clock as seconds since midnight (with fractions); wraps to 0 at midnight.
    virtual double secondsSinceMidnight() const = 0;

    void processEvents() { runEventsUntil(now()); }
};

class QSocketNotifier;

class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;
    double now() const override;
    void sleepUntil(double deadline) override;
    void runEventsUntil(double deadline, const std::function<bool()>& done = {}) override;
    void waitWithoutInput(double deadline) override;
    double secondsSinceMidnight() const override;

private:
    // Arms the wake-up for the deadline; false when there is none to wait on.
    bool armWake(double deadline);

    double m_midnightOffset;
    // A timer file the event loop watches: it wakes the loop once, at the deadline to the
    // nanosecond, where a Qt timer (whole milliseconds) needs a sleep after it.
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
};
