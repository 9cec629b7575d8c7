#include "stampscheduler.h"

#include "sequencerbridge.h"
#include "synthesizer.h"

#include <algorithm>
#include <cmath>

namespace {
// Reports of when a frame plays are exact on average but noisy (the server's come in
// bursts, an audio thread wakes late now and then): lock on quickly, then follow the drift
// of the card's clock, and let no single report pull the estimate by more than a fraction
// of a block.
constexpr AudioClockSync::Tuning kClockTuning{0.1, 2.0, 2.0, 0.0005};
}

StampScheduler::StampScheduler(Synthesizer& synth, double rate, std::function<double()> clock,
                               const std::atomic<qint64>& rendered)
    : m_bridge(std::make_unique<SequencerBridge>(synth.handle()))
    , m_rate(rate)
    , m_clock(std::move(clock))
    , m_rendered(rendered)
    , m_sync(rate, kClockTuning)
{
}

StampScheduler::~StampScheduler() = default;

void StampScheduler::restartClock()
{
    m_sync = AudioClockSync(m_rate, kClockTuning);
}

bool StampScheduler::prepare(quint32 packed)
{
    return m_bridge->setMessage(packed);
}

bool StampScheduler::preparedOnset() const
{
    return m_bridge->preparedOnset();
}

qint64 StampScheduler::stamp(double time) const
{
    // Before the output's first period there is no estimate yet: the next frame renders
    // about now.
    const qint64 rendered = m_rendered.load();
    const qint64 at = m_sync.valid() ? qint64(std::llround(m_sync.frameAt(time)))
                                     : rendered + std::max<qint64>(0, std::llround((time - m_clock()) * m_rate));
    return std::max(at + m_latency.load(), m_bridge->earliest());
}

void StampScheduler::handOver(const Message& message)
{
    if (m_stampAtRender)
        m_unstamped.push_back(message);
    else
        queue(message, stamp(message.time));
}

void StampScheduler::queue(const Message& message, std::optional<qint64> stamp)
{
    const auto take = [&] {
        if (stamp)
            m_bridge->queue(*stamp);
        else
            m_bridge->applyNow();
    };
    if (message.kind == Message::Short) {
        m_bridge->setMessage(message.packed);
        take();
        return;
    }
    // One event for every channel: a metronome resets at each beat.
    m_bridge->setAllNotesOff(SequencerBridge::AllChannels);
    take();
    if (message.kind == Message::AllOff) {
        m_bridge->setAllSoundsOff(SequencerBridge::AllChannels);
        take();
    }
}

// They keep the order they were sent in; one meant earlier than the one before it waits
// for it, as the sequencer would have it anyway.
void StampScheduler::stampDue(qint64 limit)
{
    while (!m_unstamped.empty()) {
        const Message& message = m_unstamped.front();
        const qint64 at = stamp(message.time);
        if (at >= limit)
            break;
        queue(message, at);
        m_unstamped.pop_front();
    }
}

bool StampScheduler::waiting() const
{
    return m_bridge->waiting() || !m_unstamped.empty();
}

void StampScheduler::dispatch(qint64 frame)
{
    m_bridge->dispatch(frame);
}

qint64 StampScheduler::nextStamp() const
{
    return m_bridge->nextStamp();
}

qint64 StampScheduler::nextOnsetBefore(qint64 limit) const
{
    return m_bridge->nextOnsetBefore(limit);
}

qint64 StampScheduler::lastDispatched() const
{
    return m_bridge->lastDispatched();
}

quint64 StampScheduler::late() const
{
    return m_bridge->late();
}

const std::array<int, 16>& StampScheduler::programs() const
{
    return m_bridge->programs();
}
