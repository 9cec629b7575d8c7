// Key-to-sound latency of the built-in synthesizer on the desktop's sound server.
// Records the default sink's monitor through PulseAudio while the engine plays wood-block
// strokes sent at random moments, dates every recorded frame with the recorder's own
// latency report, and compares each onset with its send time. Then sends strokes after
// pauses long enough for the engine to stop its stream, to see how late the first note
// after a silence is. Last, holds an organ note and looks for dropouts, the trace of
// under-runs.
//
//   synth_latency [--alsa DEVICE] [strokes] [sustain-seconds] [request-frames] [buffer-frames] [latency-frames]
//                 [dump.raw]
//   (needs a PulseAudio or PipeWire server)

#include "benchaudio.h"
#include "benchreport.h"
#include "serverrecorder.h"
#include "sound/synthengine.h"
#include "sound/systemsound.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Spread {
    double mean, low, high, sd;
};

Spread spread(const std::vector<double>& v)
{
    double sum = 0, sq = 0;
    for (double x : v)
        sum += x;
    const double mean = sum / v.size();
    for (double x : v)
        sq += (x - mean) * (x - mean);
    return {mean, *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), std::sqrt(sq / v.size())};
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --alsa DEVICE: the ALSA path the synthesizer takes when no sound server answers
    // (ALSA's "pulse" device still lets the monitor record it).
    QString alsaDevice;
    if (argc > 2 && std::string(argv[1]) == "--alsa") {
        alsaDevice = QString::fromLocal8Bit(argv[2]);
        argv += 2;
        argc -= 2;
    }
    const int strokes = argc > 1 ? std::atoi(argv[1]) : 40;
    const double sustain = argc > 2 ? std::atof(argv[2]) : 20.0;

    SystemSound::Device device;
    device.periodFrames = argc > 3 ? std::atoi(argv[3]) : 0;
    device.bufferFrames = argc > 4 ? std::atoi(argv[4]) : 0;
    device.alsaOnly = !alsaDevice.isEmpty();
    device.alsaDevice = alsaDevice;
    SynthEngine::Options options;
    options.outputs = SystemSound::deviceOutputs(device);
    options.latencyFrames = argc > 5 ? std::atoi(argv[5]) : 0;
    const int pauses = 8;
    KeepAwake keeper;
    if (!keeper.start())
        return 1;
    Recorder recorder;
    if (!recorder.start())
        return 1;
    // An idle null sink sleeps up to 2 s before it takes up a new stream's latency.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    SynthEngine engine(options);
    if (!engine.hasOutput()) {
        std::fprintf(stderr, "no audio output\n");
        return 1;
    }
    if (!engine.hasSoundFont()) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.problem()));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // streams and clock estimate settle

    std::mt19937 random(11);
    std::uniform_real_distribution<double> gap(0.15, 0.25);
    std::vector<double> sent;
    for (int i = 0; i < strokes; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double>(gap(random)));
        sent.push_back(steadySeconds());
        engine.send(packShortMessage(0x99, 76, 127));
        engine.send(packShortMessage(0x99, 76, 0));
    }
    std::vector<double> woken;
    int idleBefore = 0;
    for (int i = 0; i < pauses; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double>(2.6 + 0.5 * gap(random)));
        idleBefore += engine.isIdle() ? 1 : 0;
        woken.push_back(steadySeconds());
        engine.send(packShortMessage(0x99, 76, 127));
        engine.send(packShortMessage(0x99, 76, 0));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    const double holdStart = steadySeconds();
    engine.send(packShortMessage(0xC0, 19, 0));
    engine.send(packShortMessage(0x90, 60, 100));
    std::this_thread::sleep_for(std::chrono::duration<double>(sustain));
    engine.send(packShortMessage(0x80, 60, 0));
    const double holdEnd = steadySeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recorder.finish();
    keeper.finish();

    const std::vector<float>& x = recorder.samples;
    recorder.date();
    if (argc > 6) {
        if (FILE* dump = std::fopen(argv[6], "wb")) {
            std::fwrite(x.data(), sizeof(float), x.size(), dump);
            std::fclose(dump);
        }
        if (FILE* dump = std::fopen((std::string(argv[6]) + ".offsets").c_str(), "wb")) {
            std::fwrite(recorder.offsets.data(), sizeof(double), recorder.offsets.size(), dump);
            std::fclose(dump);
        }
        for (double t : sent)
            std::printf("sent at frame %lld\n", static_cast<long long>(recorder.frameAt(t)));
    }
    auto onsets = [&](const std::vector<double>& times) {
        std::vector<double> latencies;
        for (double t : times) {
            const qint64 from = recorder.frameAt(t);
            const qint64 to = std::min<qint64>(from + kServerRate / 10, qint64(x.size()));
            float top = 0;
            for (qint64 i = std::max<qint64>(from, 0); i < to; ++i)
                top = std::max(top, std::abs(x[size_t(i)]));
            qint64 onset = std::max<qint64>(from, 0);
            while (onset < to && std::abs(x[size_t(onset)]) < 0.2f * top)
                ++onset;
            if (top > 0.01f && onset < to)
                latencies.push_back(recorder.timeOf(size_t(onset)) - t);
        }
        return latencies;
    };
    const std::vector<double> latencies = onsets(sent);
    const std::vector<double> afterPause = onsets(woken);

    // Dropouts in the held note: 2 ms windows far below the note's usual level.
    const qint64 a = recorder.frameAt(holdStart + 0.5), b = recorder.frameAt(holdEnd - 0.1);
    std::vector<double> levels;
    for (qint64 i = std::max<qint64>(a, 0); i + 96 <= std::min<qint64>(b, qint64(x.size())); i += 96) {
        double s = 0;
        for (qint64 j = i; j < i + 96; ++j)
            s += double(x[size_t(j)]) * x[size_t(j)];
        levels.push_back(std::sqrt(s / 96));
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double typical = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const auto dropouts = std::count_if(levels.begin(), levels.end(), [&](double l) { return l < 0.3 * typical; });

    const double ms = 1000.0 / engine.sampleRate();
    std::printf("driver %s, %g Hz, period %d frames (%.2f ms), buffer %d frames (%.2f ms), scheduling latency %d "
                "frames (%.2f ms)\n",
                qPrintable(engine.driverName()), engine.sampleRate(), engine.periodFrames(),
                engine.periodFrames() * ms, engine.bufferFrames(), engine.bufferFrames() * ms,
                engine.latencyFrames(), engine.latencyFrames() * ms);
    if (latencies.empty()) {
        std::printf("no onsets found\n");
        return 1;
    }
    const Spread s = spread(latencies);
    std::printf("key-to-sound over %zu strokes: mean %.2f ms, min %.2f, max %.2f, sd %.2f ms\n", latencies.size(),
                s.mean * 1e3, s.low * 1e3, s.high * 1e3, s.sd * 1e3);
    if (!afterPause.empty()) {
        const Spread p = spread(afterPause);
        std::printf("first note after a pause (%d of %d pauses idle), over %zu strokes: mean %.2f ms, min %.2f, "
                    "max %.2f\n",
                    idleBefore, pauses, afterPause.size(), p.mean * 1e3, p.low * 1e3, p.high * 1e3);
    }
    std::printf("late messages %llu; under-runs %lu; held note %.0f s: %lld dropouts of 2 ms\n",
                static_cast<unsigned long long>(engine.lateMessages()), engine.underruns(), sustain,
                static_cast<long long>(dropouts));
    benchFigure("key to sound synthesizer mean", s.mean * 1e3, "ms", Goal::AtMost, 10);
    benchFigure("key to sound synthesizer max", s.high * 1e3, "ms", Goal::AtMost, 10);
    benchFigure("synthesizer dropouts held note", double(dropouts), "dropouts", Goal::AtMost, 0);
    return 0;
}
