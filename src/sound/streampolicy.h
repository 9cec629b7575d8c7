#pragma once

#include <limits>

// How the sound server's stream adapts its buffer, with no clock of its own: every call
// says when it happens (monotonic seconds).
//
// Deep or shallow. A deep buffer costs a fraction of the wake-ups of a shallow one, but a
// note must then come well ahead of its moment: so the stream deepens only while every
// note does (a metronome's ticks, a melody, handed over a lead ahead), and turns shallow
// again at the first that does not (a key pressed), for a while. That one note waits for
// what the deep buffer holds.
//
// Grown and shrunk. Each under-run grows the shallow buffer by half, up to 15 ms, and it
// stays grown for a while: a machine that stalled once will stall again soon. After 30 s
// without one it shrinks a step, as every step costs a key its share of latency. Frames
// are dated by when they are heard, so a grown buffer moves no note.
//
// Not locked, in two halves that share nothing: the senders' half (message, deep,
// stopped) under the engine's event lock, the stream's half (the rest) under the
// stream's own lock.
class StreamPolicy {
public:
    // Timed messages go to a stream this long before their moments: a deep buffer's worth,
    // less the latency, with room for a sender that wakes late.
    static constexpr double HandOverLead = 0.1;

    // rate: frames a second; bufferFrames: the shallow buffer asked for, requestFrames: the
    // size of its requests.
    StreamPolicy(int rate, int bufferFrames, int requestFrames);

    // ---- the senders' half ----
    // A message for `time`, sent at `now`. True when the depth changes with it. Only what
    // starts a sound counts: a program or controller change sent as it happens (an
    // instrument chosen, the effects set) waits for the deep buffer unheard.
    bool message(double now, double time, bool startsSound);
    bool deep() const { return m_deep; }
    // The output fell silent and stopped. What was played before no longer keeps the
    // stream shallow: a sequence that wakes it has the deep buffer from its first message.
    // (A stream woken shallow and deepened seconds later bends the first beats: the
    // server's reports for a freshly woken shallow stream drift for a few seconds.)
    void stopped() { m_lastLive = -std::numeric_limits<double>::infinity(); }
    // The deep buffer, in frames.
    int deepFrames() const { return m_deepBuffer; }

    // ---- the stream's half ----
    // The stream connected at `now`.
    void started(double now);
    // The stream starts again at `now` after standing still: an under-run before says
    // nothing of the reports after.
    void resumed(double now);
    // An under-run at `now`; true when the buffer grows for it. After a pause an idle sink
    // takes a second or two to take up the stream's latency, and under-runs once meanwhile:
    // a bigger buffer would not help that one. A second one is the machine's.
    bool underrun(double now);
    // The stream is written at `now`; true when the buffer shrinks a step.
    bool written(double now);
    // Whether the server's timing reports can be believed at `now`: around an under-run
    // they lag behind what the server really did.
    bool reportsTrusted(double now) const;
    // The deep buffer of `frames` instead of the shallow one, or back (frames <= 0); true
    // when that changes the buffer asked for.
    bool setDeep(int frames);

    struct Size {
        int bufferFrames;
        int requestFrames;
    };
    // What the stream asks the server for now.
    Size size() const;

private:
    int grownFrames(int step) const;

    const int m_rate;
    const int m_targetFrames;
    const int m_targetRequest;
    const int m_deepBuffer;

    // the senders' half
    double m_lastLive = -std::numeric_limits<double>::infinity();
    bool m_deep = false;

    // the stream's half
    int m_step = 0;         // times the buffer grew
    int m_deepFrames = 0;   // 0: the shallow buffer
    double m_resumedAt = -std::numeric_limits<double>::infinity();
    double m_lastUnderrun = -std::numeric_limits<double>::infinity();
    double m_lastGrowth = -std::numeric_limits<double>::infinity();
    bool m_settlingUnderrun = false;   // the one under-run of a settling stream was seen
};
