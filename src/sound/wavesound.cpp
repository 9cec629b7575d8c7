/*
 * Produces the stereo buffers the mixer plays, either decoded from a file or computed as a chime.
 * Loading reads float frames through libsndfile, spreads them to two channels and resamples them
 * when the file's rate differs from the output's. A result with no frames is turned into null, so
 * a sound returned by load() has at least one frame.
 */
#include "wavesound.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Feedback sounds are short; anything longer is cut rather than held in memory.
constexpr double kMaxSeconds = 30.0;

// Catmull-Rom interpolation is plenty for short feedback sounds.
std::vector<float> resample(const std::vector<float>& in, double fromRate, double toRate)
{
    const qint64 inFrames = qint64(in.size() / 2);
    const qint64 outFrames = qint64(std::floor(double(inFrames) * toRate / fromRate));
    std::vector<float> out(size_t(outFrames) * 2);
    // Input frames per output frame. From 22050 to 44100 Hz the step is 0.5, so output frame 3
    // reads position 1.5: i is 1 and t is 0.5, halfway between input frames 1 and 2.
    const double step = fromRate / toRate;
    // The curve needs one frame before and two after the position; clamping repeats the first or
    // last frame at the ends. It relies on inFrames being at least 1, which load() ensures.
    auto at = [&](qint64 i, int ch) { return in[size_t(std::clamp<qint64>(i, 0, inFrames - 1)) * 2 + ch]; };
    for (qint64 j = 0; j < outFrames; ++j) {
        const double pos = double(j) * step;
        const qint64 i = qint64(pos);
        const float t = float(pos - double(i));
        for (int ch = 0; ch < 2; ++ch) {
            const float p0 = at(i - 1, ch), p1 = at(i, ch), p2 = at(i + 1, ch), p3 = at(i + 2, ch);
            out[size_t(j) * 2 + ch] =
                p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
        }
    }
    return out;
}
}

std::shared_ptr<const WaveSound> WaveSound::load(const QString& path, double rate)
{
    if (path.isEmpty())
        return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return nullptr;
    std::vector<float> stereo;
    if (info.channels > 0 && info.samplerate > 0 && info.frames > 0) {
        // At 44100 Hz the cap is 1,323,000 frames, which also bounds the buffer allocated next.
        const sf_count_t frames = std::min<sf_count_t>(info.frames, sf_count_t(kMaxSeconds * info.samplerate));
        std::vector<float> raw(size_t(frames) * size_t(info.channels));
        const sf_count_t got = sf_readf_float(file, raw.data(), frames);
        // Sized by what was really read, which can be less than the header promised.
        stereo.resize(size_t(std::max<sf_count_t>(got, 0)) * 2);
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = &raw[size_t(i) * size_t(info.channels)];
            stereo[size_t(i) * 2] = frame[0];
            // Mono goes to both sides; of a file with more than two channels, the first two are
            // used.
            stereo[size_t(i) * 2 + 1] = info.channels > 1 ? frame[1] : frame[0];
        }
    }
    sf_close(file);
    if (stereo.empty())
        return nullptr;
    auto sound = std::make_shared<WaveSound>();
    sound->samples = info.samplerate == int(rate) ? std::move(stereo) : resample(stereo, info.samplerate, rate);
    // Resampling rounds down, so a single frame going from 96000 to 44100 Hz leaves none.
    if (sound->samples.empty())
        return nullptr;
    return sound;
}

std::shared_ptr<const WaveSound> WaveSound::chime(double rate)
{
    struct Tone {
        double start, length, frequency;
    };
    const Tone tones[] = {{0.0, 0.35, 987.77}, {0.12, 0.45, 1318.51}};   // B5 then E6
    const qint64 frames = qint64(0.6 * rate);
    auto sound = std::make_shared<WaveSound>();
    sound->samples.assign(size_t(frames) * 2, 0.0f);
    for (const Tone& tone : tones) {
        const qint64 first = qint64(tone.start * rate);
        // Keeps the tone inside the buffer, whatever its start and length.
        const qint64 count = std::min(qint64(tone.length * rate), frames - first);
        for (qint64 i = 0; i < count; ++i) {
            const double t = double(i) / rate;
            const double attack = std::min(1.0, t / 0.004);
            // A 4 ms rise avoids a click at the start; the decay has brought the first tone to
            // about 4% when it stops at 0.35 s.
            const double envelope = attack * std::exp(-t * 9.0);
            const double w = 2.0 * std::numbers::pi * tone.frequency * t;
            const float v = float(0.14 * envelope * (std::sin(w) + 0.25 * std::sin(2.0 * w) + 0.08 * std::sin(3.0 * w)));
            // Added, not assigned, because the two tones overlap from 0.12 to 0.35 s.
            sound->samples[size_t(first + i) * 2] += v;
            sound->samples[size_t(first + i) * 2 + 1] += v;
        }
    }
    return sound;
}
