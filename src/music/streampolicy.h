#pragma once

// Whether the sound server's stream may keep a deep buffer. A deep buffer costs a
// fraction of the wake-ups of a shallow one, but a note must then come well ahead of its
// moment: so the stream deepens only while every note does (a metronome's ticks, a
// melody, handed over a lead ahead), and turns shallow again at the first that does not
// (a key pressed), for a while. That one note waits for what the deep buffer holds.
class StreamPolicy {
public:
    // ahead: how far ahead a note must be meant to count as handed over; quiet: how long
    // after the last note that was not the stream stays shallow.
    StreamPolicy(double ahead, double quiet) : m_ahead(ahead), m_quiet(quiet) {}

    // A message for `time`, sent at `now`. True when the depth changes with it. Only what
    // starts a sound counts: a program or controller change sent as it happens (an
    // instrument chosen, the effects set) waits for the deep buffer unheard.
    bool message(double now, double time, bool startsSound)
    {
        if (!startsSound)
            return false;
        const bool handedOver = time - now >= m_ahead;
        if (!handedOver)
            m_lastLive = now;
        const bool deep = handedOver && now - m_lastLive >= m_quiet;
        const bool changed = deep != m_deep;
        m_deep = deep;
        return changed;
    }
    bool deep() const { return m_deep; }
    // The output fell silent and stopped. What was played before no longer keeps the
    // stream shallow: a sequence that wakes it has the deep buffer from its first message.
    // (A stream woken shallow and deepened seconds later bends the first beats: the
    // server's reports for a freshly woken shallow stream drift for a few seconds.)
    void stopped() { m_lastLive = -1e300; }

private:
    double m_ahead;
    double m_quiet;
    double m_lastLive = -1e300;
    bool m_deep = false;
};
