#pragma once

#include "installed.h"
#include "sound/offlinedriver.h"
#include "sound/synthengine.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// Rendering the built-in synthesizer offline and measuring what it rendered, shared by
// the tests that listen to it.

// FluidSynth starts notes on blocks of this many frames.
constexpr int kBlock = 64;
// The reverb's own noise floor is around -150 dB.
constexpr float kSilence = 1e-5f;

inline quint32 noteOn(int channel, int key, int velocity) { return packShortMessage(0x90 + channel - 1, key, velocity); }
inline quint32 program(int channel, int number) { return packShortMessage(0xC0 + channel - 1, number, 0); }

// The SoundFont the sound tests were measured on, whichever default the machine has.
QStringList testSoundFonts();
// Rendered offline, by the caller; `clock` gives the senders' time (default: the rendered
// frames).
SynthEngine::Options offline(std::function<double()> clock = {});
// The back end of an engine made with offline(): what renders it.
OfflineDriver& offlineDriver(SynthEngine& engine);

// Renders whole periods, as an audio thread would, and keeps the mono mix.
struct Renderer {
    SynthEngine& engine;
    std::vector<float> out;

    void period();
    void seconds(double s);
    size_t at(double s) const { return size_t(s * engine.sampleRate()); }
};

double rms(const std::vector<float>& x, size_t begin, size_t end);
float peak(const std::vector<float>& x, size_t begin, size_t end);
// The fundamental of x[begin, begin + length), in Hz; 0 when none is found.
double fundamentalHz(const std::vector<float>& x, size_t begin, size_t length, double rate);
double cents(double measured, double expected);
// Where a sharp stroke expected near `frame` starts: its first sample above 5 % of its peak.
std::optional<size_t> onsetNear(const std::vector<float>& out, double frame);

