#include "clock.h"

#include <QCoreApplication>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
using Steady = std::chrono::steady_clock;

Steady::time_point toTimePoint(double seconds)
{
    return Steady::time_point(std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds)));
}
}

SystemClock::SystemClock()
    : m_midnightOffset(QTime::currentTime().msecsSinceStartOfDay() / 1000.0 - now())
{
}

double SystemClock::now() const
{
    return std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
}

void SystemClock::sleepUntil(double deadline)
{
    std::this_thread::sleep_until(toTimePoint(deadline));
}

void SystemClock::waitWithoutInput(double deadline)
{
    // Held-back input keeps the event queue non-empty, so waiting for more events could
    // return at once, over and over: sleep in frame-sized steps and repaint between them.
    constexpr double kFrame = 1.0 / 60.0;
    while (now() < deadline) {
        sleepUntil(std::min(deadline, now() + kFrame));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void SystemClock::runEventsUntil(double deadline, const std::function<bool()>& done)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Qt timers have millisecond resolution and may fire a little late: wake on a timer
    // a millisecond or two early, then sleep the remaining fraction to meet the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!(done && done())) {
        const double remaining = deadline - now();
        if (remaining <= 0)
            return;
        const int ms = int(std::floor(remaining * 1000.0)) - 1;
        if (ms < 1) {
            sleepUntil(deadline);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        if (!wake.isActive())
            wake.start(ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

double SystemClock::secondsSinceMidnight() const
{
    return std::fmod(m_midnightOffset + now() + 86400.0, 86400.0);
}
