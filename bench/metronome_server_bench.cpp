// The metronome as a student hears it: the real panel on the real clock into the built-in
// synthesizer on the desktop's sound server, recorded back from the default sink's
// monitor. Finds the ticks in the recording and reports how far they fall from the beat
// grid in the sound server's own samples, the spread of the intervals, the delay from
// send to sound and the stream's under-runs.
//
//   metronome_server_bench [--duration SECONDS] [--tempo BPM] [--x2] [--buffer FRAMES] [--request FRAMES]
//                          [--dump FILE.raw]
//   (needs a PulseAudio or PipeWire server; on a machine without a sound card, a
//   PulseAudio with a null sink will do)

#include "benchreport.h"
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "metronome/metronomepanel.h"
#include "benchaudio.h"
#include "metronomerig.h"
#include "serverrecorder.h"
#include "core/settings.h"
#include "sound/synthengine.h"
#include "sound/systemsound.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <limits>
#include <thread>

namespace {

constexpr double kRate = kServerRate;
constexpr double kBlockMs = 64 * 1000.0 / kRate;

struct Options {
    double duration = 60;
    int tempo = 120;
    bool doubled = false;
    const char* dump = nullptr;
    int buffer = 0;
    int request = 0;
};

int run(const Options& o)
{
    Recorder recorder;
    if (!recorder.start())
        return 1;
    // An idle null sink sleeps up to 2 s before it takes up a new stream's latency.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));

    SystemSound::Device device;
    device.bufferFrames = o.buffer;
    device.periodFrames = o.request;
    SynthEngine::Options synthOptions;
    synthOptions.outputs = SystemSound::deviceOutputs(device);
    SynthEngine synth(synthOptions);
    if (!synth.hasOutput() || synth.driverName() != QLatin1String("pulseaudio")) {
        std::fprintf(stderr, "metronome_server_bench: no sound server stream\n");
        recorder.finish();
        return 1;
    }
    if (!synth.hasSoundFont()) {
        std::printf("metronome_server_bench: skipped, the synthesizer loaded no SoundFont\n");
        recorder.finish();
        return 0;
    }
    MetronomeRig rig(synth);
    DatedSynth& sound = rig.sound;
    if (!rig.open(false)) {
        std::fprintf(stderr, "metronome_server_bench: the synthesizer's output did not open\n");
        recorder.finish();
        return 1;
    }
    const double interval = rig.setTempo(o.tempo, o.doubled);
    const int beats = std::max(2, int(std::lround(o.duration / interval)));
    rig.stopAfter(beats);
    std::this_thread::sleep_for(std::chrono::seconds(2));   // the stream and its clock estimate settle

    std::printf("%d BPM%s, interval %.4f s, %d beats (%.0f s); stream: request %d frames, buffer %d frames "
                "(%.2f ms), latency %d frames (%.2f ms), real-time audio thread: %s\n",
                o.tempo, o.doubled ? " x2" : "", interval, beats, beats * interval, synth.periodFrames(),
                synth.bufferFrames(), synth.bufferFrames() * 1000.0 / kRate, synth.latencyFrames(),
                synth.latencyFrames() * 1000.0 / kRate, synth.realtimeAudio() ? "yes" : "no");
    std::fflush(stdout);
    // Frames the sink took (asked for, less what waits in the buffer) against the system
    // clock, sampled once a second while it runs (the first samples wait for the stream to
    // wake): the sink's own clock, measured apart from the ticks.
    std::atomic<bool> ticking{true};
    std::vector<std::pair<double, double>> asked;
    std::thread sampler([&] {
        nameBenchThread("sampler");
        while (ticking) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            asked.emplace_back(steadySeconds(), double(synth.renderedFrames() - synth.bufferFrames()));
        }
    });
    const double cpu0 = programCpuSeconds();
    const double wall0 = steadySeconds();
    rig.panel.start();
    const double cpu = programCpuSeconds() - cpu0;
    const double wall = steadySeconds() - wall0;
    ticking = false;
    sampler.join();
    // A least-squares line through the samples: each is a request or so off.
    double renderRate = kRate;
    if (asked.size() > 60) {
        std::vector<double> when, frames;
        for (auto it = asked.begin() + 30; it != asked.end() - 5; ++it) {
            when.push_back(it->first);
            frames.push_back(it->second);
        }
        renderRate = fitLine(when, frames).slope;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    recorder.finish();
    recorder.date();
    const std::vector<float>& x = recorder.samples;
    if (o.dump) {
        if (FILE* f = std::fopen(o.dump, "wb")) {
            std::fwrite(x.data(), sizeof(float), x.size(), f);
            std::fclose(f);
        }
    }

    // The recording starts before the first tick: look only from there on.
    std::vector<float> heard(x.begin() + std::min<qint64>(qint64(x.size()), recorder.frameAt(sound.sent.front() - 0.05)),
                             x.end());
    const qint64 skipped = qint64(x.size() - heard.size());
    std::vector<qint64> onsets = findOnsets(heard, {kRate, 0.05, 0.05, 0.5 * interval});
    for (qint64& onset : onsets)
        onset += skipped;
    std::printf("  recorded %.1f s, ticks sent %zu, found %zu\n", double(x.size()) / kRate, sound.sent.size(),
                onsets.size());
    if (onsets.size() < 3) {
        std::printf("  too few ticks in the recording\n");
        return 1;
    }
    const double ms = 1000.0;
    std::vector<double> jitter, offGrid, offFit, steps;
    for (size_t i = 1; i < onsets.size(); ++i)
        jitter.push_back(double(onsets[i] - onsets[i - 1]) / kRate - interval);
    // The grid the sink's clock really kept: a line through the ticks' frames.
    std::vector<double> index, frame;
    for (size_t i = 0; i < onsets.size(); ++i) {
        index.push_back(double(i));
        frame.push_back(double(onsets[i]));
    }
    const Line grid = fitLine(index, frame);
    for (size_t i = 0; i < onsets.size(); ++i) {
        offGrid.push_back(double(onsets[i] - onsets[0]) / kRate - double(i) * interval);
        offFit.push_back((double(onsets[i]) - grid.at(double(i))) / kRate);
    }
    const Stats j = stats(jitter), g = stats(offGrid), f = stats(offFit);
    if (o.dump) {
        std::printf("  off the best-fit grid, tick by tick (ms):");
        for (double x : offFit)
            std::printf(" %.2f", x * 1000.0);
        std::printf("\n");
    }
    std::printf("  intervals: std %.3f ms, worst %.3f ms off (one block = %.2f ms)\n", j.stddev * ms, j.maxAbs * ms,
                kBlockMs);
    std::printf("  off the nominal grid from the first tick: worst %.3f ms, drift after %zu ticks %+.3f ms\n",
                g.maxAbs * ms, onsets.size(), offGrid.back() * ms);
    std::printf("  off the best-fit grid: worst %.3f ms (sink clock %+.1f ppm from the nominal interval)\n",
                f.maxAbs * ms, (grid.slope / (interval * kRate) - 1.0) * 1e6);
    // The beat as heard against the program's clock: each tick's moment in the recording
    // (dated by the recorder's own latency reports) less the deadline it was stamped
    // with. A line through those delays gives the drift over the run.
    double heardDrift = std::numeric_limits<double>::quiet_NaN();
    if (onsets.size() == sound.stamps.size()) {
        std::vector<double> delay;
        for (size_t i = 0; i < onsets.size(); ++i)
            delay.push_back(recorder.timeOf(size_t(onsets[i])) - sound.stamps[i]);
        heardDrift = fitLine(index, delay).slope * double(onsets.size() - 1);
        const Stats d = stats(delay);
        std::printf("  deadline to sound: mean %.2f ms, std %.2f ms; drift against the system clock after %zu "
                    "ticks %+.3f ms\n",
                    d.mean * ms, d.stddev * ms, onsets.size(), heardDrift * ms);
    }
    std::printf("  the sink against the system clock: %+.1f ppm by the frames it took\n", (renderRate / kRate - 1.0) * 1e6);
    {
        std::vector<double> sendJitter;
        for (size_t i = 1; i < sound.sent.size(); ++i)
            sendJitter.push_back(sound.sent[i] - sound.sent[i - 1] - interval);
        const Stats sj = stats(sendJitter);
        std::printf("  ticks handed over (system clock): interval std %.3f ms, worst %.3f ms off\n", sj.stddev * ms,
                    sj.maxAbs * ms);
    }
    {
        const qint64 f = synth.renderedFrames();
        const double seconds = synth.frameTime(f + qint64(kRate) * 10) - synth.frameTime(f);
        std::printf("  synthesizer's clock estimate: %+.1f ppm from the nominal rate\n", (10.0 / seconds - 1.0) * 1e6);
    }
    std::printf("  under-runs %lu, buffer at the end %d frames, late messages %llu, messages shown %d\n",
                synth.underruns(), synth.bufferFrames(), static_cast<unsigned long long>(synth.lateMessages()),
                rig.messages.count);
    // The grid is the sink's: a sink clock a little off the system's is a tempo off by
    // a few parts in ten thousand, not a tick off its beat.
    const bool met = f.maxAbs * ms <= kBlockMs && j.stddev * ms < 0.5;
    std::printf("  goal (within one block of the grid, interval std < 0.5 ms): %s\n", met ? "met" : "NOT met");
    std::printf("  CPU of the program's threads (not the recorder's): %.3f s over %.1f s wall (%.2f%%)\n", cpu, wall,
                100.0 * cpu / wall);
    benchFigure("metronome from the sound server worst off fitted grid", f.maxAbs * ms, "ms", Goal::AtMost, kBlockMs);
    benchFigure("metronome from the sound server interval std", j.stddev * ms, "ms", Goal::AtMost, 0.5);
    benchFigure("metronome from the sound server drift against the system clock", std::abs(heardDrift) * ms, "ms", Goal::AtMost, 1);
    benchFigure("metronome from the sound server drift on the nominal rate", std::abs(offGrid.back()) * ms, "ms");
    benchFigure("metronome from the sound server CPU", 100.0 * cpu / wall, "%core", Goal::AtMost, 1);
    return onsets.size() == sound.sent.size() ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--duration") && i + 1 < argc) {
            o.duration = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--tempo") && i + 1 < argc) {
            o.tempo = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--x2")) {
            o.doubled = true;
        } else if (!std::strcmp(argv[i], "--buffer") && i + 1 < argc) {
            o.buffer = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--request") && i + 1 < argc) {
            o.request = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) {
            o.dump = argv[++i];
        } else {
            std::fprintf(stderr, "metronome_server_bench [--duration SECONDS] [--tempo BPM] [--x2] [--buffer FRAMES] [--request FRAMES] "
                         "[--dump FILE.raw]\n");
            return 2;
        }
    }
    QApplication app(argc, argv);
    return run(o);
}
