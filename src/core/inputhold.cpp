/*
 * Queues input while the hold depth is above zero and runs it in order of arrival once the depth
 * is back at zero.
 */
#include "inputhold.h"

#include <algorithm>
#include <utility>

void InputHold::lift()
{
    // An unmatched lift stays at 0; at -1 the next hold() would hold nothing.
    if (m_depth > 0)
        --m_depth;
}

void InputHold::letThrough()
{
    while (!held() && !m_waiting.empty()) {
        // Taken off before it runs: what it admits joins the end.
        const Input input = std::move(m_waiting.front().input);
        m_waiting.pop_front();
        input();
    }
}

void InputHold::admit(Input input, int kind)
{
    if (held())
        m_waiting.push_back({std::move(input), kind});
    else
        input();
}

bool InputHold::waits(int kind) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [kind](const Waiting& w) { return w.kind == kind; });
}

void InputHold::drop(int kind)
{
    std::erase_if(m_waiting, [kind](const Waiting& w) { return w.kind == kind; });
}
