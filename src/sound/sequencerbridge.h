#pragma once

#include <fluidsynth/types.h>

#include <QtGlobal>

#include <array>
#include <deque>

// Between the senders and FluidSynth: every message becomes a sequencer event stamped
// with the frame it is meant for, and the audio thread dispatches what is due at the start
// of each block, straight into the synthesizer. Not locked: the engine calls it under
// its event lock.
class SequencerBridge {
public:
    explicit SequencerBridge(fluid_synth_t* synth);
    ~SequencerBridge();
    SequencerBridge(const SequencerBridge&) = delete;
    SequencerBridge& operator=(const SequencerBridge&) = delete;

    // Prepares the event of a packed short message; false for none the synthesizer takes.
    bool setMessage(quint32 packed);
    // Whether the prepared event starts a note.
    bool preparedOnset() const { return m_preparedOnset; }
    // For the two below: every channel at once.
    static constexpr int AllChannels = -1;
    void setAllNotesOff(int channel);
    void setAllSoundsOff(int channel);
    // Queues the prepared event for `stamp`, never before the last one queued: the order
    // of sending is kept whatever the event types. One that comes after its frame has
    // been dispatched sounds at the next block and counts as late.
    void queue(qint64 stamp);
    // Applies the prepared event to the synthesizer at once, ahead of nothing: only for
    // when nothing waits and the audio thread renders nothing.
    void applyNow() { apply(m_event); }
    // The earliest frame a stamp can name.
    qint64 earliest() const { return m_tickBase; }

    // Audio thread: applies everything due by `frame`.
    void dispatch(qint64 frame);
    // The stamp of the first note-on not applied yet that is due before `limit`; -1 for none.
    qint64 nextOnsetBefore(qint64 limit) const;
    // The stamp of the first event not applied yet; -1 for none.
    qint64 nextStamp() const { return m_pending.empty() ? -1 : m_pending.front().stamp; }
    qint64 lastDispatched() const { return m_lastDispatched; }
    bool waiting() const { return !m_pending.empty(); }
    quint64 late() const { return m_late; }
    // The program of each channel as the dispatched messages left it.
    const std::array<int, 16>& programs() const { return m_programs; }

    // Sequencer ticks are 32 bits: tick 0 moves forward, when nothing waits, after this.
    static constexpr qint64 RebaseAfter = qint64(1) << 31;

private:
    static void onEvent(unsigned int time, fluid_event_t* event, fluid_sequencer_t* seq, void* data);
    void apply(fluid_event_t* event);

    fluid_synth_t* m_synth;
    fluid_sequencer_t* m_seq = nullptr;
    fluid_event_t* m_event = nullptr;
    fluid_seq_id_t m_client = -1;
    qint64 m_tickBase = 0;   // frame of sequencer tick 0
    qint64 m_lastStamp = -1;
    qint64 m_lastDispatched = -1;
    quint64 m_late = 0;
    struct Pending {
        qint64 stamp;
        bool onset;
    };
    std::deque<Pending> m_pending;   // queued and not applied, in order
    bool m_preparedOnset = false;
    std::array<int, 16> m_programs{};
};
