#pragma once

#include "wavemixer.h"

#include <fluidsynth/types.h>

#include <QString>
#include <QStringList>

#include <memory>

class IntroPlayer;

// FluidSynth with a General MIDI SoundFont, the intro player that plays into it and the
// wave voice mixed over it: what renders the engine's sound. It keeps track of the
// synthesizer's own 64-frame blocks, so that the engine can dispatch events between them.
// Not locked: the engine renders, plays the intro and mixes the waves under its render
// lock, and hands the waves over under its event lock.
class Synthesizer {
public:
    // FluidSynth renders, and the sequencer dispatches, in blocks of this many frames.
    static constexpr int BlockFrames = 64;

    // The first of `soundFonts` that loads (empty: standardSoundFonts()).
    Synthesizer(double rate, const QStringList& soundFonts);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // "pentaro.sf2" in the user's data folder, then the system's General MIDI SoundFonts.
    static QStringList standardSoundFonts();
    QString soundFont() const { return m_soundFont; }
    // Empty when a SoundFont is loaded; otherwise an Italian text for the user.
    QString problem() const { return m_problem; }

    fluid_synth_t* handle() const { return m_synth; }
    IntroPlayer& intro() { return *m_intro; }
    WaveMixer& waves() { return m_waves; }

    // Adds `frames` of the synthesizer to the buffers, from where its block stands.
    void render(int frames, float* left, float* right);
    // Frames into the current block; 0 between two blocks.
    int phase() const { return m_phase; }
    // The last whole block was faint enough that the synthesizer may stand still for part
    // of the next, so that a note starts on its own frame.
    bool quiet() const { return m_quiet; }
    // A voice, the intro or a wave still sounds.
    bool sounding() const;

private:
    void loadSoundFont(const QStringList& soundFonts);

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    std::unique_ptr<IntroPlayer> m_intro;
    WaveMixer m_waves;
    QString m_soundFont;
    QString m_problem;
    int m_phase = 0;              // frames into the synthesizer's current block
    float m_blockPeak = 0.0f;     // of the block being rendered
    bool m_quiet = true;          // the last block was below the quiet level
};
