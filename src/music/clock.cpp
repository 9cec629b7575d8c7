#include "clock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTime>

#include <sys/timerfd.h>
#include <unistd.h>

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

SystemClock::~SystemClock()
{
    delete m_wakeNotifier;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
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

bool SystemClock::armWake(double deadline)
{
    if (!m_wakeNotifier) {
        if (m_wakeFd < 0)
            m_wakeFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_wakeFd < 0 || !QCoreApplication::instance())
            return false;
        m_wakeNotifier = new QSocketNotifier(qintptr(m_wakeFd), QSocketNotifier::Read);
        QObject::connect(m_wakeNotifier, &QSocketNotifier::activated, [fd = m_wakeFd] {
            quint64 expirations = 0;
            [[maybe_unused]] const auto n = ::read(fd, &expirations, sizeof expirations);
        });
    }
    // now() reads the same clock. Rounded up, so that the wake never comes before it.
    const auto ns = qint64(std::ceil(deadline * 1e9));
    itimerspec at{};
    at.it_value.tv_sec = time_t(ns / 1000000000);
    at.it_value.tv_nsec = long(ns % 1000000000);
    // Setting it again also forgets an expiry nobody has read yet.
    return timerfd_settime(m_wakeFd, TFD_TIMER_ABSTIME, &at, nullptr) == 0;
}

void SystemClock::runEventsUntil(double deadline, const std::function<bool()>& done)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!(done && done())) {
        if (now() >= deadline)
            return;
        // Armed again on every pass: a loop run from an event handled here may have set
        // its own deadline meanwhile.
        if (!armWake(deadline)) {
            sleepUntil(deadline);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

double SystemClock::secondsSinceMidnight() const
{
    return std::fmod(m_midnightOffset + now() + 86400.0, 86400.0);
}
