#include "clock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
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
    // The notifier goes before the file it watches.
    m_wakeNotifier.reset();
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
        if (m_wakeFd < 0)
            return false;
        m_wakeNotifier = std::make_unique<QSocketNotifier>(qintptr(m_wakeFd), QSocketNotifier::Read);
        QObject::connect(m_wakeNotifier.get(), &QSocketNotifier::activated, [fd = m_wakeFd] {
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
    // With no application there is no event to let through, nor a loop to wait in.
    if (!QCoreApplication::instance()) {
        if (!(done && done()))
            sleepUntil(deadline);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::optional<QTimer> coarse;
    while (!(done && done())) {
        const double remaining = deadline - now();
        if (remaining <= 0)
            return;
        // Armed again on every pass: a loop run from an event handled here may have set
        // its own deadline meanwhile.
        if (!armWake(deadline)) {
            // No timer file (no descriptor left): a Qt timer, in whole milliseconds, a
            // millisecond early, then a sleep for the rest.
            const int ms = int(std::floor(remaining * 1000.0)) - 1;
            if (ms < 1) {
                sleepUntil(deadline);
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return;
            }
            if (!coarse) {
                coarse.emplace();
                coarse->setSingleShot(true);
                coarse->setTimerType(Qt::PreciseTimer);
            }
            if (!coarse->isActive())
                coarse->start(ms);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

double SystemClock::secondsSinceMidnight() const
{
    return std::fmod(m_midnightOffset + now() + 86400.0, 86400.0);
}
