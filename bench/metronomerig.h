#pragma once

// What both metronome benchmarks share: the synthesizer as device -1 with every tick
// dated as it is sent, and the finder of ticks in the audio.

#include "messageservice.h"
#include "midioutput.h"
#include "sounds.h"
#include "synthengine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace metronomebench {

// Hi wood block: a dry stroke with a sharp attack.
inline constexpr qint16 kTickKey = 76;
inline constexpr double kRate = 48000.0;
// A tick starts where the level first reaches this share of the loudest tick (low enough
// to meet every attack at the same sample, above the faint remains of the cut tick)...
inline constexpr double kOnsetShare = 0.05;
// ...after at least this long below it: shorter than the dark gap before every tick.
inline constexpr double kQuietBefore = 0.05;
// A tick's own tail can dip and rise again; the next tick is never this close.
inline constexpr double kMinSpacing = 0.5;

inline double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Device -1 is the synthesizer; every tick sent is dated and counted on its way.
class TickedSynth final : public MidiDevices, public MidiFilePlayer, public WavePlayer {
public:
    explicit TickedSynth(SynthEngine& synth) : m_synth(synth) {}

    std::vector<double> sent;
    std::function<void()> onTick;

    int count() override { return 0; }
    QString name(int) override { return QStringLiteral("sintetizzatore interno"); }
    std::unique_ptr<MidiOutput> open(int, int& error) override
    {
        auto inner = m_synth.openOutput(error);
        if (!inner)
            return nullptr;
        return std::make_unique<Output>(*this, std::move(inner));
    }
    bool open(const QString&) override { return false; }
    int play() override { return 0; }
    int close() override { return 0; }
    QString fileErrorText(int) override { return {}; }
    void play(const QString&, bool) override {}

private:
    struct Output final : MidiOutput {
        Output(TickedSynth& t, std::unique_ptr<MidiOutput> o) : owner(t), inner(std::move(o)) {}
        int shortMessage(quint32 m) override
        {
            return pass(m, [&] { return inner->shortMessage(m); });
        }
        // Passed on with their moments: the synthesizer places them by those.
        int shortMessageAt(quint32 m, double time) override
        {
            return pass(m, [&] { return inner->shortMessageAt(m, time); });
        }
        int reset() override { return inner->reset(); }
        int resetAt(double time) override { return inner->resetAt(time); }
        template <class Send>
        int pass(quint32 m, Send send)
        {
            const bool tick = (m & 0xFF) == 0x99 && ((m >> 16) & 0x7F) > 0;
            if (tick)
                owner.sent.push_back(steadySeconds());
            const int result = send();
            if (tick && owner.onTick)
                owner.onTick();
            return result;
        }
        int close() override { return inner->close(); }
        TickedSynth& owner;
        std::unique_ptr<MidiOutput> inner;
    };

    SynthEngine& m_synth;
};

class CountingMessages final : public MessageService {
public:
    void inform(const QString&, const QString&) override { ++count; }
    bool ask(const QString&, const QString&) override { return ++count, false; }
    int count = 0;
};

// Frame of every tick: the first sample at kOnsetShare of the loudest level after a
// quiet stretch. Every tick is the same note at the same velocity, so the threshold
// meets each one at the same point of its attack.
inline std::vector<qint64> findOnsets(const std::vector<float>& audio, double interval)
{
    float peak = 0;
    for (float x : audio)
        peak = std::max(peak, std::abs(x));
    std::vector<qint64> onsets;
    if (peak <= 0)
        return onsets;
    const float threshold = float(kOnsetShare) * peak;
    const qint64 quietFrames = qint64(kQuietBefore * kRate);
    const qint64 spacing = qint64(kMinSpacing * interval * kRate);
    qint64 quiet = quietFrames;
    for (size_t i = 0; i < audio.size(); ++i) {
        if (std::abs(audio[i]) < threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= quietFrames && (onsets.empty() || qint64(i) - onsets.back() >= spacing))
            onsets.push_back(qint64(i));
        quiet = 0;
    }
    return onsets;
}

struct Stats {
    double mean = 0, maxAbs = 0, stddev = 0;
};

inline Stats stats(const std::vector<double>& v)
{
    Stats s;
    if (v.empty())
        return s;
    for (double x : v) {
        s.mean += x;
        s.maxAbs = std::max(s.maxAbs, std::abs(x));
    }
    s.mean /= double(v.size());
    for (double x : v)
        s.stddev += (x - s.mean) * (x - s.mean);
    s.stddev = std::sqrt(s.stddev / double(v.size()));
    return s;
}

}
