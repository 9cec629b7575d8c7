#pragma once

#include <QString>

#include <optional>
#include <vector>

// What a listener makes of the mono audio the synthesizer rendered: where sounds start,
// which keys they hold, which feedback wave is heard. Frames count from the first one of
// `audio`; `rate` is its sample rate. Levels are measured with peak() of synthaudio.h.

// Equal temperament at A4 = 440 Hz; a fraction lies between two keys.
double keyHz(double key);

// The peak amplitude of the partial at `hz` in audio[begin, begin + length), Hann-windowed:
// a steady sine of amplitude a measures about a.
double partialLevel(const std::vector<float>& audio, size_t begin, size_t length, double hz, double rate);

// The key whose fundamental audio[begin, begin + length) holds, of several notes the one
// heard the strongest; -1 for none (silence, or a pitch between two keys).
int keyHeld(const std::vector<float>& audio, size_t begin, size_t length, double rate);

// Each of `keys` sounds there: its fundamental stands out from the keys a semitone either side.
bool holdsKeys(const std::vector<float>& audio, size_t begin, size_t length, double rate, const std::vector<int>& keys);

// The first onset in [from, to): where the level (peak, see synthaudio.h) reaches `factor`
// times the level of the 20 ms before it, and `floor` at least. A stroke after silence is
// one, and so is a key struck again, or another key struck, while a note still sounds.
std::optional<size_t> onsetIn(const std::vector<float>& audio, size_t from, size_t to, double rate,
                              double factor = 1.5, float floor = 0.005f);

// The first stroke in [from, to) heard over what still sounds, such as a note's release
// that rings as loud as the next note's attack: an onset of the signal's slope, where a
// new note's hammer and upper partials stand out of a fading tail, which has few of them.
std::optional<size_t> strokeIn(const std::vector<float>& audio, size_t from, size_t to, double rate);

// Where the wave file at `path` starts in [from, to), mixed over whatever else sounds: its
// whole length must match there (a normalised correlation of 0.6 or more).
std::optional<size_t> waveIn(const std::vector<float>& audio, size_t from, size_t to, double rate, const QString& path);
