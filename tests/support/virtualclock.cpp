/*
 * Keeps time as a plain number and scheduled actions in a multimap ordered by due time, those of
 * equal time in the order they were added. runEventsUntil() and runAll() step m_now from one due
 * time to the next and let runDue() run what has come due; sleepUntil() moves time without running
 * actions.
 */
#include "virtualclock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

VirtualClock::VirtualClock(double secondsSinceMidnightAtZero)
    : m_midnightOffset(secondsSinceMidnightAtZero)
{
}

void VirtualClock::sleepUntil(double deadline)
{
    if (deadline > m_now)
        m_now = deadline;
}

double VirtualClock::secondsSinceMidnight() const
{
    // Wraps at midnight: an offset of 36000 plus 50400 elapsed gives 0.
    return std::fmod(m_midnightOffset + m_now, 86400.0);
}

void VirtualClock::at(double time, std::function<void()> action)
{
    m_actions.emplace(time, std::move(action));
}

void VirtualClock::waitWithoutInput(double deadline)
{
    m_held.hold();
    // An action due exactly at the deadline is not held but stays scheduled.
    while (!m_actions.empty() && m_actions.begin()->first < deadline) {
        auto action = std::move(m_actions.begin()->second);
        m_actions.erase(m_actions.begin());
        m_held.admit([action = std::move(action)] {
            action();
            QCoreApplication::processEvents();
        });
    }
    m_held.lift();
    sleepUntil(deadline);
}

void VirtualClock::runDue()
{
    QCoreApplication::processEvents();
    m_held.letThrough();
    while (!m_actions.empty() && m_actions.begin()->first <= m_now) {
        auto action = std::move(m_actions.begin()->second);
        // Taken out before it is called, since an action may itself wait or schedule and so change
        // the map.
        m_actions.erase(m_actions.begin());
        action();
        QCoreApplication::processEvents();
    }
}

void VirtualClock::runEventsUntil(double deadline, const std::function<bool()>& done)
{
    runDue();
    while (!(done && done())) {
        if (m_now >= deadline)
            return;
        if (!m_actions.empty() && m_actions.begin()->first < deadline) {
            // An overdue action must not turn time back.
            m_now = std::max(m_now, m_actions.begin()->first);
            runDue();
        } else {
            m_now = deadline;
            runDue();
        }
    }
}

void VirtualClock::runAll()
{
    while (hasPending()) {
        if (!m_actions.empty())
            m_now = std::max(m_now, m_actions.begin()->first);
        runDue();
    }
}
