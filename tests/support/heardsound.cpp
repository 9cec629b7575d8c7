#include "heardsound.h"

#include "synthaudio.h"
#include "sound/wavesound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double keyHz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

namespace {
// A stretch of audio Hann-windowed once, to measure many partials of.
class Windowed {
public:
    Windowed(const std::vector<float>& audio, size_t begin, size_t length, double rate) : m_rate(rate)
    {
        length = std::min(length, audio.size() > begin ? audio.size() - begin : 0);
        m_samples.resize(length);
        for (size_t i = 0; i < length; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(length - 1));
            m_windowSum += window;
            m_samples[i] = double(audio[begin + i]) * window;
        }
    }
    // The peak amplitude of the partial at `hz`, by Goertzel.
    double level(double hz) const
    {
        if (m_samples.size() < 2)
            return 0;
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / m_rate);
        double s1 = 0, s2 = 0;
        for (double x : m_samples) {
            const double s = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return 2.0 * std::sqrt(std::max(0.0, power)) / m_windowSum;
    }

private:
    double m_rate;
    std::vector<double> m_samples;
    double m_windowSum = 0;
};
}

double partialLevel(const std::vector<float>& audio, size_t begin, size_t length, double hz, double rate)
{
    return Windowed(audio, begin, length, rate).level(hz);
}

int keyHeld(const std::vector<float>& audio, size_t begin, size_t length, double rate)
{
    if (length < 2 || begin + length > audio.size())
        return -1;
    const Windowed window(audio, begin, length, rate);
    // The spectrum in tenths of a semitone, from C1 (32.7 Hz) to E7 (2637 Hz).
    constexpr int kLowest = 24, kHighest = 100, kTenths = 10 * (kHighest - kLowest);
    auto keyOf = [](int tenth) { return kLowest + 0.1 * tenth; };
    std::vector<double> levels(size_t(kTenths) + 1);
    for (int i = 0; i <= kTenths; ++i)
        levels[size_t(i)] = window.level(keyHz(keyOf(i)));
    const double strongest = *std::max_element(levels.begin(), levels.end());
    if (strongest < 1e-4)
        return -1;
    // The fundamental of the note heard is, of the partials that stand out, the one whose
    // first three harmonics sound the strongest: a fainter note beside it (the release of the
    // one before) has weaker ones, and a harmonic of its own fewer of its partials. No period
    // is measured: a real piano's stretched upper partials, and a mixture, mislead it.
    auto tenthOf = [](double hz) { return int(std::lround(10.0 * (69.0 + 12.0 * std::log2(hz / 440.0) - kLowest))); };
    // The window leaks a partial into four nulls either side, 31 dB down and less.
    const double leakage = 8.0 * rate / double(length);
    double best = -1, bestSum = 0;
    for (int i = 1; i < kTenths; ++i) {
        const double here = levels[size_t(i)];
        if (here <= levels[size_t(i - 1)] || here < levels[size_t(i + 1)] || here < 0.01 * strongest)
            continue;
        // Its peak, to a hundredth of a semitone.
        double key = keyOf(i), level = here;
        for (int j = -10; j <= 10; ++j) {
            const double other = window.level(keyHz(keyOf(i) + 0.01 * j));
            if (other > level) {
                level = other;
                key = keyOf(i) + 0.01 * j;
            }
        }
        // A partial of the audio's own, not the leakage of a stronger one nearby.
        const double hz = keyHz(key);
        const int from = hz > leakage ? std::max(0, tenthOf(hz - leakage)) : 0;
        const int to = std::min(kTenths, tenthOf(hz + leakage));
        if (30.0 * level < *std::max_element(levels.begin() + from, levels.begin() + to + 1))
            continue;
        const double sum = level + window.level(2.0 * hz) + window.level(3.0 * hz);
        if (sum > bestSum) {
            bestSum = sum;
            best = key;
        }
    }
    if (best < 0)
        return -1;
    // Off by more than a third of a semitone is no key of the keyboard.
    return std::abs(best - std::round(best)) < 0.33 ? int(std::lround(best)) : -1;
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

std::optional<size_t> strokeIn(const std::vector<float>& audio, size_t from, size_t to, double rate)
{
    std::vector<float> slope(audio.size(), 0.0f);
    const size_t begin = std::max<size_t>(1, from > size_t(0.05 * rate) ? from - size_t(0.05 * rate) : 0);
    for (size_t i = begin; i < std::min(audio.size(), to + size_t(0.02 * rate)); ++i)
        slope[i] = audio[i] - audio[i - 1];
    return onsetIn(slope, from, to, rate, 1.5, 0.002f);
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
