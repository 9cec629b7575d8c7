#pragma once

#include "core/clock.h"

#include <algorithm>
#include <functional>

// When the timed messages of a phrase go to the output. A window says when each one is
// meant; this says when to hand it over: a lead before its moment, stamped with it, so that
// the output has it in time whatever its buffer and however late the sending thread wakes.
// How long the lead is, the sound layer decides (FunzioniMM::handOver()).
class HandOver {
public:
    HandOver(Clock& clock, double lead) : m_clock(clock), m_lead(lead) {}

    // When a message meant for `moment` goes out.
    double time(double moment) const { return moment - m_lead; }
    // The first moment that a message handed over now is in time for.
    double soonest() const { return m_clock.now() + m_lead; }
    // Lets window events through until it is time to hand over a message meant for
    // `moment`, or until done() turns true.
    void waitFor(double moment, const std::function<bool()>& done = {}) const
    {
        m_clock.runEventsUntil(time(moment), done);
    }
    // The same, none of its messages going out more than `seconds` ahead of its moment.
    HandOver atMost(double seconds) const { return HandOver(m_clock, std::min(m_lead, seconds)); }

private:
    Clock& m_clock;
    double m_lead;
};
