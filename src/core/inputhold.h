#pragma once

#include <deque>
#include <functional>

// The student's input held while a sound plays: what comes during a hold waits, and
// comes afterwards oldest first, as if the student had acted then. What comes while
// nothing holds goes through at once. The ear-training window holds its clicks during a
// sequence, the composer's player holds commands during a note, and the virtual clock
// holds the input due during a wait without input.
class InputHold {
public:
    using Input = std::function<void()>;

    bool held() const { return m_depth > 0; }
    // Holds nest: only the end of the outermost lets the input through.
    void hold() { ++m_depth; }
    void release()
    {
        lift();
        letThrough();
    }
    // Ends a hold but leaves what waits for letThrough(), for a caller that has more to
    // do first (redraw, close a playback).
    void lift();
    // Runs what waits, oldest first, until nothing waits or a hold begins again. A hold
    // that ends while older input is being let through lets the rest through there and
    // then, its own behind it, so the order is the student's whatever the nesting.
    void letThrough();

    // Runs `input` now, or keeps it until the hold ends. A kind other than 0 lets the
    // caller keep one input of a sort (waits) or drop them (drop).
    void admit(Input input, int kind = 0);
    bool waits(int kind) const;
    void drop(int kind);
    bool empty() const { return m_waiting.empty(); }

private:
    struct Waiting {
        Input input;
        int kind;
    };
    std::deque<Waiting> m_waiting;
    int m_depth = 0;
};
