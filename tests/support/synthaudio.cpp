/*
 * Sets up a synthesizer that renders when asked, collects its output as one mono signal and
 * measures level, pitch and onset in it. Engines must be made with the options from offline(),
 * since offlineDriver() and thus Renderer depend on that driver. The measuring functions work on
 * plain samples and keep no state.
 */
#include "synthaudio.h"

#include <algorithm>
#include <cmath>

QStringList testSoundFonts()
{
    return {QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")};
}

SynthEngine::Options offline(std::function<double()> clock)
{
    SynthEngine::Options options;
    options.outputs = {OfflineDriver::maker()};
    options.clock = std::move(clock);
    options.soundFonts = testSoundFonts();
    return options;
}

OfflineDriver& offlineDriver(SynthEngine& engine)
{
    // Throws std::bad_cast when the engine runs on another kind of driver.
    return dynamic_cast<OfflineDriver&>(*engine.driver());
}

void Renderer::period()
{
    const int n = engine.periodFrames();
    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    offlineDriver(engine).render(n, left.data(), right.data());
    for (int i = 0; i < n; ++i)
        out.push_back(0.5f * (left[size_t(i)] + right[size_t(i)]));
}

void Renderer::seconds(double s)
{
    // Whole periods may overshoot the target: at 48000 Hz with periods of 256 frames, 0.01 s asks
    // for 480 frames and gets 512.
    const size_t target = out.size() + size_t(s * engine.sampleRate());
    while (out.size() < target)
        period();
}

double rms(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += double(x[i]) * x[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

float peak(const std::vector<float>& x, size_t begin, size_t end)
{
    float p = 0;
    for (size_t i = begin; i < std::min(end, x.size()); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

// The period by the cumulative-mean-normalised difference function: its first dip
// below 0.1 is the fundamental's period, not a harmonic's. A parabola through the dip
// at the farthest multiple of the period in range refines it.
double fundamentalHz(const std::vector<float>& x, size_t begin, size_t length, double rate)
{
    // At 48000 Hz the lags run from 24 to 800, for 2000 down to 60 Hz. x must hold at least maxLag
    // + 1 frames past the window, as the sums below read that far ahead.
    const int maxLag = int(rate / 60.0);
    const int minLag = int(rate / 2000.0);
    std::vector<double> d(size_t(maxLag) + 2, 0.0);
    for (int lag = 1; lag <= maxLag + 1; ++lag) {
        double sum = 0;
        for (size_t i = begin; i < begin + length; ++i) {
            const double diff = double(x[i]) - x[i + size_t(lag)];
            sum += diff * diff;
        }
        d[size_t(lag)] = sum;
    }
    auto interpolated = [&](int lag) {
        const double a = d[size_t(lag - 1)], b = d[size_t(lag)], c = d[size_t(lag + 1)];
        const double denom = a - 2 * b + c;
        return denom > 0 ? lag + 0.5 * (a - c) / denom : double(lag);
    };
    double cumulative = 0;
    int dip = 0;
    for (int lag = 1; lag <= maxLag && !dip; ++lag) {
        cumulative += d[size_t(lag)];
        // In pure silence this is 0 / 0, a NaN that fails the comparison, so the result is 0.
        if (lag >= minLag && d[size_t(lag)] * lag / cumulative < 0.1)
            dip = lag;
    }
    if (!dip)
        return 0;
    while (dip < maxLag && d[size_t(dip + 1)] < d[size_t(dip)])
        ++dip;
    const double period = interpolated(dip);
    // Dividing a long lag by its multiple shrinks the error: 440 Hz at 48000 Hz has a period of
    // 109.09, so 7 periods fit in 800 and far starts at 764.
    const int multiple = int(maxLag / period);
    int far = int(std::lround(multiple * period));
    for (int lag = std::max(2, far - 3); lag <= std::min(maxLag, far + 3); ++lag)
        if (d[size_t(lag)] < d[size_t(far)])
            far = lag;
    return rate * multiple / interpolated(far);
}

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

std::optional<size_t> onsetNear(const std::vector<float>& out, double frame)
{
    // frame must be at least 128, or the unsigned subtraction wraps around.
    const size_t from = size_t(frame) - 2 * kBlock;
    const float top = peak(out, from, from + 4000);
    if (top <= 0.01f)
        return std::nullopt;
    size_t onset = from;
    // Needs no bounds check, because the peak found in this range passes the threshold itself.
    while (std::abs(out[onset]) < 0.05f * top)
        ++onset;
    return onset;
}
