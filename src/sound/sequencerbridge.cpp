/*
 * Turns packed MIDI messages into FluidSynth calls made at chosen frames. A message is first
 * prepared in the single reused m_event, then queue() sends it to the sequencer under a frame
 * stamp, so each preparation must be followed by its queue() before the next one overwrites it.
 * dispatch() advances the sequencer, which calls back through onEvent() into apply(), where the
 * synthesizer is played. m_pending mirrors what the sequencer still holds, so that the next stamps
 * can be looked up.
 */
#include "sequencerbridge.h"

#include <fluidsynth.h>

#include <algorithm>

SequencerBridge::SequencerBridge(fluid_synth_t* synth)
    : m_synth(synth)
{
    // Not fluid_sequencer_register_fluidsynth(): its timer hands the sequencer whole
    // milliseconds. The audio thread advances the sequencer itself at every block, in
    // frames.
    m_seq = new_fluid_sequencer2(0);
    m_client = fluid_sequencer_register_client(m_seq, "pentaro", &SequencerBridge::onEvent, this);
    m_event = new_fluid_event();
    // The destination is the id just returned by the registration, so the client has to be
    // registered first.
    fluid_event_set_source(m_event, -1);
    fluid_event_set_dest(m_event, m_client);
}

SequencerBridge::~SequencerBridge()
{
    fluid_sequencer_unregister_client(m_seq, m_client);
    delete_fluid_sequencer(m_seq);
    delete_fluid_event(m_event);
}

bool SequencerBridge::setMessage(quint32 packed)
{
    // A note-on with velocity 0 is a note-off by MIDI convention and is no onset. 0x643C90 is
    // channel 0, key 60, velocity 100: an onset.
    m_preparedOnset = (packed & 0xF0) == 0x90 && ((packed >> 16) & 0x7F) != 0;
    const int status = int(packed & 0xFF);
    const int data1 = int((packed >> 8) & 0x7F);
    const int data2 = int((packed >> 16) & 0x7F);
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
        fluid_event_noteoff(m_event, channel, short(data1));
        return true;
    case 0x90:
        if (data2 == 0)
            fluid_event_noteoff(m_event, channel, short(data1));
        else
            fluid_event_noteon(m_event, channel, short(data1), short(data2));
        return true;
    case 0xA0:
        fluid_event_key_pressure(m_event, channel, short(data1), data2);
        return true;
    case 0xB0:
        fluid_event_control_change(m_event, channel, short(data1), data2);
        return true;
    case 0xC0:
        fluid_event_program_change(m_event, channel, data1);
        return true;
    case 0xD0:
        fluid_event_channel_pressure(m_event, channel, data1);
        return true;
    case 0xE0:
        // Low seven bits come first: data bytes 0 and 64 give 8192, the centre of the 14-bit
        // range.
        fluid_event_pitch_bend(m_event, channel, data1 | (data2 << 7));
        return true;
    default:
        if (status == 0xFF) {
            fluid_event_system_reset(m_event);
            return true;
        }
        // m_event still holds the previous message here, so a refused one must not be queued.
        return false;
    }
}

void SequencerBridge::setAllNotesOff(int channel)
{
    m_preparedOnset = false;
    fluid_event_all_notes_off(m_event, channel);
}

void SequencerBridge::setAllSoundsOff(int channel)
{
    m_preparedOnset = false;
    fluid_event_all_sounds_off(m_event, channel);
}

void SequencerBridge::queue(qint64 stamp)
{
    // Stamps rise strictly, so no two events share a tick: after 1000, a request for 990 becomes
    // 1001.
    stamp = std::max(stamp, m_lastStamp + 1);
    // Equality counts too, since dispatch() has already applied everything up to and including
    // that frame.
    if (stamp <= m_lastDispatched)
        ++m_late;
    m_lastStamp = stamp;
    m_pending.push_back({stamp, m_preparedOnset});
    // A stamp below m_tickBase would wrap to a huge tick; StampScheduler::stamp() keeps to
    // earliest() for this reason.
    fluid_sequencer_send_at(m_seq, m_event, unsigned(stamp - m_tickBase), 1);
}

void SequencerBridge::dispatch(qint64 frame)
{
    // Queued events carry ticks counted from the old base, so it can move only when none is left.
    if (frame - m_tickBase > RebaseAfter && m_pending.empty())
        m_tickBase = frame;
    m_lastDispatched = frame;
    fluid_sequencer_process(m_seq, unsigned(frame - m_tickBase));
    while (!m_pending.empty() && m_pending.front().stamp <= frame)
        m_pending.pop_front();
}

qint64 SequencerBridge::nextOnsetBefore(qint64 limit) const
{
    // Stamps ascend, so the first one at or past the limit ends the search. With a note-on at 140,
    // limit 140 gives -1 and 141 gives 140.
    for (const Pending& p : m_pending) {
        if (p.stamp >= limit)
            break;
        if (p.onset)
            return p.stamp;
    }
    return -1;
}

void SequencerBridge::onEvent(unsigned int, fluid_event_t* event, fluid_sequencer_t*, void* data)
{
    static_cast<SequencerBridge*>(data)->apply(event);
}

// Audio thread, inside dispatch().
void SequencerBridge::apply(fluid_event_t* event)
{
    const int channel = fluid_event_get_channel(event);
    switch (fluid_event_get_type(event)) {
    case FLUID_SEQ_NOTEON:
        fluid_synth_noteon(m_synth, channel, fluid_event_get_key(event), fluid_event_get_velocity(event));
        break;
    case FLUID_SEQ_NOTEOFF:
        fluid_synth_noteoff(m_synth, channel, fluid_event_get_key(event));
        break;
    case FLUID_SEQ_CONTROLCHANGE:
        fluid_synth_cc(m_synth, channel, fluid_event_get_control(event), fluid_event_get_value(event));
        break;
    case FLUID_SEQ_PROGRAMCHANGE:
        fluid_synth_program_change(m_synth, channel, fluid_event_get_program(event));
        // The check keeps a channel outside 0 to 15 from indexing past the array.
        if (channel >= 0 && channel < 16)
            m_programs[size_t(channel)] = fluid_event_get_program(event);
        break;
    case FLUID_SEQ_PITCHBEND:
        fluid_synth_pitch_bend(m_synth, channel, fluid_event_get_pitch(event));
        break;
    case FLUID_SEQ_CHANNELPRESSURE:
        fluid_synth_channel_pressure(m_synth, channel, fluid_event_get_value(event));
        break;
    case FLUID_SEQ_KEYPRESSURE:
        fluid_synth_key_pressure(m_synth, channel, fluid_event_get_key(event), fluid_event_get_value(event));
        break;
    case FLUID_SEQ_ALLNOTESOFF:
        fluid_synth_all_notes_off(m_synth, channel);
        break;
    case FLUID_SEQ_ALLSOUNDSOFF:
        fluid_synth_all_sounds_off(m_synth, channel);
        break;
    case FLUID_SEQ_SYSTEMRESET:
        fluid_synth_system_reset(m_synth);
        m_programs.fill(0);
        break;
    default:
        break;
    }
}
