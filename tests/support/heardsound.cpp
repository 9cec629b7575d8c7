#include "heardsound.h"

#include "synthaudio.h"
#include "wavesound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double keyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

double partialLevel(const std::vector<float>& audio, size_t begin, size_t length, double hz, double rate)
{
    length = std::min(length, audio.size() > begin ? audio.size() - begin : 0);
    if (length < 2)
        return 0;
    // Goertzel over the windowed frames.
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (size_t i = 0; i < length; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(length - 1));
        windowSum += window;
        const double s = double(audio[begin + i]) * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / windowSum;
}

int keyHeld(const std::vector<float>& audio, size_t begin, size_t length, double rate)
{
    if (begin + length + size_t(rate / 60.0) + 2 > audio.size())
        return -1;
    const double hz = fundamentalHz(audio, begin, length, rate);
    if (hz <= 0)
        return -1;
    const double key = 69.0 + 12.0 * std::log2(hz / 440.0);
    // Off by more than a third of a semitone is no key of the keyboard.
    return std::abs(key - std::round(key)) < 0.33 ? int(std::lround(key)) : -1;
}

bool holdsKeys(const std::vector<float>& audio, size_t begin, size_t length, double rate, const std::vector<int>& keys)
{
    for (int key : keys) {
        const double own = partialLevel(audio, begin, length, keyHz(key), rate);
        const double beside = std::max(partialLevel(audio, begin, length, keyHz(key - 1), rate),
                                       partialLevel(audio, begin, length, keyHz(key + 1), rate));
        if (own < 1e-3 || own < 4.0 * beside)
            return false;
    }
    return true;
}

std::optional<size_t> onsetIn(const std::vector<float>& audio, size_t from, size_t to, double rate, double factor,
                              float floor)
{
    const size_t span = size_t(0.0025 * rate);
    const size_t before = size_t(0.02 * rate);
    // An attack takes a few milliseconds to rise: it is measured against what sounded before it.
    const size_t gap = size_t(0.01 * rate);
    const size_t hop = span / 4;
    to = std::min(to, audio.size() > span ? audio.size() - span : 0);
    for (size_t at = from; at < to; at += hop) {
        const float earlier = at >= gap ? peak(audio, at > gap + before ? at - gap - before : 0, at - gap) : 0.0f;
        const float threshold = std::max(floor, float(factor) * earlier);
        if (peak(audio, at, at + span) < threshold)
            continue;
        // It starts where it first rises above what sounded before.
        const float above = std::min(threshold, std::max(0.5f * floor, 1.25f * earlier));
        size_t onset = std::max(from, at > gap ? at - gap : 0);
        while (std::abs(audio[onset]) < above)
            ++onset;
        return onset;
    }
    return std::nullopt;
}

std::optional<size_t> waveIn(const std::vector<float>& audio, size_t from, size_t to, double rate, const QString& path)
{
    const auto wave = WaveSound::load(path, rate);
    if (!wave)
        return std::nullopt;
    std::vector<float> mono(size_t(wave->frames()));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (wave->samples[2 * i] + wave->samples[2 * i + 1]);
    auto correlation = [&](size_t at, size_t length) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < length; ++i) {
            ab += double(audio[at + i]) * mono[i];
            aa += double(audio[at + i]) * audio[at + i];
            bb += double(mono[i]) * mono[i];
        }
        return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
    };
    // Its beginning finds the place, its whole length confirms it.
    const size_t head = std::min(mono.size(), size_t(0.03 * rate));
    to = std::min(to, audio.size() > mono.size() ? audio.size() - mono.size() : 0);
    std::optional<size_t> best;
    double bestScore = 0.6;
    for (size_t at = from; at < to; ++at) {
        const double score = correlation(at, head);
        if (score > bestScore) {
            bestScore = score;
            best = at;
        }
    }
    if (!best || correlation(*best, mono.size()) < 0.6)
        return std::nullopt;
    return best;
}
