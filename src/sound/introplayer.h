#pragma once

#include <fluidsynth/types.h>

#include <QByteArray>

#include <array>

// The intro tune: a standard MIDI file played by FluidSynth's own player into the
// synthesizer, on the synthesizer's sample clock. It must not change what the program
// set up on the channels: closing it silences the tune and gives every channel its
// program back. Not locked: the engine calls it under its render lock.
class IntroPlayer {
public:
    explicit IntroPlayer(fluid_synth_t* synth);
    ~IntroPlayer();
    IntroPlayer(const IntroPlayer&) = delete;
    IntroPlayer& operator=(const IntroPlayer&) = delete;

    // False when the data is no standard MIDI file; a tune already open is closed first.
    bool open(const QByteArray& data, const std::array<int, 16>& programs);
    bool isOpen() const { return m_player != nullptr; }
    bool start();
    bool playing() const;
    void close(const std::array<int, 16>& programs);

private:
    fluid_synth_t* m_synth;
    fluid_player_t* m_player = nullptr;
};
