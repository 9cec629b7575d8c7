#pragma once

#include <QString>

#include <memory>
#include <vector>

// A decoded sound ready for mixing: stereo, interleaved, at the output rate.
struct WaveSound {
    std::vector<float> samples;   // left, right, left, right ...
    qint64 frames() const { return qint64(samples.size() / 2); }

    // Any format libsndfile reads, converted to stereo and resampled to `rate`.
    // Null when the file cannot be played.
    static std::shared_ptr<const WaveSound> load(const QString& path, double rate);
    // Pentaro's own default sound: a short two-tone chime.
    static std::shared_ptr<const WaveSound> chime(double rate);
};
