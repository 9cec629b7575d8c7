/*
 * Plays one MIDI file at a time into a synthesizer it borrows and does not delete. A successful
 * open() must come before start(), and close() hands the channels back with the caller's programs.
 */
#include "introplayer.h"

#include <fluidsynth.h>

IntroPlayer::IntroPlayer(fluid_synth_t* synth)
    : m_synth(synth)
{
}

IntroPlayer::~IntroPlayer()
{
    if (m_player)
        delete_fluid_player(m_player);
}

bool IntroPlayer::open(const QByteArray& data, const std::array<int, 16>& programs)
{
    if (m_player)
        close(programs);
    if (!data.startsWith("MThd"))
        return false;
    m_player = new_fluid_player(m_synth);
    if (!m_player)
        return false;
    if (fluid_player_add_mem(m_player, data.constData(), size_t(data.size())) != FLUID_OK) {
        delete_fluid_player(m_player);
        m_player = nullptr;
        return false;
    }
    return true;
}

bool IntroPlayer::start()
{
    return m_player && fluid_player_play(m_player) == FLUID_OK;
}

bool IntroPlayer::playing() const
{
    return m_player && fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING;
}

void IntroPlayer::close(const std::array<int, 16>& programs)
{
    if (!m_player)
        return;
    // The player goes first, so it can add no notes after the silencing below.
    fluid_player_stop(m_player);
    delete_fluid_player(m_player);
    m_player = nullptr;
    // Channel -1 means all channels.
    fluid_synth_all_sounds_off(m_synth, -1);
    fluid_synth_system_reset(m_synth);
    // The reset above clears the programs too, so they are set again only after it.
    for (int channel = 0; channel < 16; ++channel)
        fluid_synth_program_change(m_synth, channel, programs[size_t(channel)]);
}
