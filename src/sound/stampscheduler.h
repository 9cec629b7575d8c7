#pragma once

#include "audioclocksync.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SequencerBridge;
class Synthesizer;

// Stamps every message with the frame it is to sound at: the frame that plays at its
// moment, by the clock estimate, plus one constant latency. So a message sounds at a fixed
// delay after its moment, never quantised to the audio period. A message is stamped when it
// is sent, or, kept unstamped until then, when the audio thread comes near it, from the
// estimate of that moment (always so on the sound server, whose estimate is still settling
// when a message handed over early wakes it). Stamped messages wait in FluidSynth's
// sequencer, through the bridge, for the audio thread to dispatch them.
//
// Not locked: the engine calls it under its event lock.
class StampScheduler {
public:
    // A message, or all notes (and sounds) off on every channel, for `time`.
    struct Message {
        enum Kind : quint8 { Short, AllOff, NotesOff };
        double time;
        quint32 packed;
        Kind kind;
    };

    // `clock`: the senders' seconds; `rendered`: the next frame to render.
    StampScheduler(Synthesizer& synth, double rate, std::function<double()> clock, const std::atomic<qint64>& rendered);
    ~StampScheduler();
    StampScheduler(const StampScheduler&) = delete;
    StampScheduler& operator=(const StampScheduler&) = delete;

    // Prepares the event of a packed short message; false for none the synthesizer takes.
    bool prepare(quint32 packed);
    // Whether the prepared event starts a note.
    bool preparedOnset() const;
    // Stamped now, or when the audio thread comes near it.
    void handOver(const Message& message);
    // Queued for `stamp`, or with none applied at once: only for when nothing waits and the
    // audio thread renders nothing.
    void queue(const Message& message, std::optional<qint64> stamp);
    // The frame a message meant for `time` sounds at.
    qint64 stamp(double time) const;
    // Audio thread: stamps the messages due before `limit`.
    void stampDue(qint64 limit);
    // Something is stamped and not dispatched yet, or not stamped yet.
    bool waiting() const;

    // Audio thread: applies everything due by `frame`.
    void dispatch(qint64 frame);
    // The stamp of the first event not applied yet; -1 for none.
    qint64 nextStamp() const;
    // The stamp of the first note-on not applied yet that is due before `limit`; -1 for none.
    qint64 nextOnsetBefore(qint64 limit) const;
    qint64 lastDispatched() const;
    // Messages that arrived after their frame had rendered (a too small latency).
    quint64 late() const;
    // The program of each channel as the dispatched messages left it.
    const std::array<int, 16>& programs() const;

    // Which frame plays when.
    AudioClockSync& sync() { return m_sync; }
    const AudioClockSync& sync() const { return m_sync; }
    // The output restarts from a new position: the estimate starts over.
    void restartClock();
    // Frames from a message's moment to its sound. Read on any thread.
    int latency() const { return m_latency.load(); }
    void setLatency(int frames) { m_latency = frames; }
    void setStampAtRender(bool atRender) { m_stampAtRender = atRender; }

private:
    std::unique_ptr<SequencerBridge> m_bridge;
    const double m_rate;
    const std::function<double()> m_clock;
    const std::atomic<qint64>& m_rendered;
    AudioClockSync m_sync;
    std::atomic<int> m_latency{0};
    bool m_stampAtRender = false;
    std::deque<Message> m_unstamped;   // sent, not stamped yet, in the order sent
};
