// Runs the real metronome loop on the system clock into the built-in synthesizer, which
// renders into memory at the real rate; finds the ticks in the rendered audio and
// reports onset-to-onset jitter, drift from the beat grid, the delay from send to sound,
// the CPU the program uses while ticking and the synthesizer's late messages.
#include "benchaudio.h"
#include "benchreport.h"
#include "metronomerig.h"
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "metronome/metronomepanel.h"
#include "core/settings.h"
#include "sound/synthengine.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Plays a steady and a fast metronome run, one after the other, and judges each from two records
// of the same ticks: the times they were sent and the audio they produced. For each run, the
// capture is attached before the output opens, the panel's loop blocks until the planned stop, and
// the capture is closed only after the last tick has had time to sound. Onsets are then compared
// with the beat grid, and with the send times when the counts agree. Only equal counts and zero
// late messages decide the result of a completed run; the timing and CPU figures are just
// reported.
constexpr double kRate = 48000.0;
// A tick starts where the level first reaches this share of the loudest tick (low enough
// to meet every attack at the same sample, above the faint remains of the cut tick)...
constexpr double kOnsetShare = 0.05;
// ...after at least this long below it: shorter than the dark gap before every tick.
constexpr double kQuietBefore = 0.05;
// A tick's own tail can dip and rise again; the next tick is never this close.
constexpr double kMinSpacing = 0.5;

// One run of the metronome. The name labels its printed lines and figures; beats counts intervals
// as setTempo returns them, doubling included, so beats times interval is the length of the run.
struct Scenario {
    std::string name;
    int tempo;
    bool doubled;
    int beats;
};

// Settings shared by both runs. A period of 0 leaves the synthesizer its own; main refuses
// negative values.
struct Options {
    int period = 0;
    bool effects = false;
};

bool run(const Scenario& sc, const Options& options)
{
    SynthEngine synth(memorySink(kRate, options.period));
    if (!synth.hasSoundFont()) {
        std::printf("%s: skipped, the synthesizer loaded no SoundFont\n", sc.name.c_str());
        return true;
    }
    Capture capture(synth, kRate);

    MetronomeRig rig(synth);
    MetronomePanel& panel = rig.panel;
    DatedSynth& sound = rig.sound;
    CountingMessages& messages = rig.messages;
    if (!rig.open(options.effects)) {
        std::printf("%s: the synthesizer's output did not open\n", sc.name.c_str());
        return false;
    }
    const double interval = rig.setTempo(sc.tempo, sc.doubled);
    rig.stopAfter(sc.beats);

    std::printf("%s: %d BPM%s, interval %.3f s, %d beats (%.1f s), key %d, period %d frames, latency %d frames\n",
                sc.name.c_str(), sc.tempo, sc.doubled ? " x2" : "", interval, sc.beats, sc.beats * interval,
                kTickKey, synth.periodFrames(), synth.latencyFrames());
    std::fflush(stdout);
    const double cpu0 = programCpuSeconds();
    const double loopCpu0 = cpuSeconds(RUSAGE_THREAD);
    const double wall0 = steadySeconds();
    panel.start();
    const double wall = steadySeconds() - wall0;
    const double cpu = programCpuSeconds() - cpu0;
    const double loopCpu = cpuSeconds(RUSAGE_THREAD) - loopCpu0;

    // The last tick reaches the audio one latency and one period after it was sent.
    const double tail = 2.0 * (synth.latencyFrames() + synth.periodFrames()) / kRate + 0.1;
    std::this_thread::sleep_for(std::chrono::duration<double>(tail));
    const std::vector<float>& audio = capture.finish();
    const std::vector<qint64> onsets = findOnsets(audio, {kRate, kOnsetShare, kQuietBefore, kMinSpacing * interval});

    const double ms = 1000.0;
    std::printf("  rendered %.1f s, ticks sent %zu, onsets found %zu\n", double(audio.size()) / kRate,
                sound.sent.size(), onsets.size());
    if (onsets.size() < 2) {
        std::printf("  too few onsets in the audio\n");
        return false;
    }
    std::vector<double> jitter, offGrid;
    for (size_t i = 1; i < onsets.size(); ++i)
        jitter.push_back(double(onsets[i] - onsets[i - 1]) / kRate - interval);
    for (size_t i = 0; i < onsets.size(); ++i)
        offGrid.push_back(double(onsets[i] - onsets[0]) / kRate - double(i) * interval);
    if (std::getenv("PENTARO_BENCH_TICKS"))
        for (size_t i = 0; i < onsets.size(); ++i)
            if (std::abs(offGrid[i]) > 0.0007)
                std::printf("  tick %zu at frame %lld: %+.3f ms off the grid\n", i, static_cast<long long>(onsets[i]), offGrid[i] * 1000);
    const Stats j = stats(jitter);
    const Stats g = stats(offGrid);
    std::printf("  onset-to-onset jitter: mean %+.4f ms, max |%.4f| ms, stddev %.4f ms\n", j.mean * ms,
                j.maxAbs * ms, j.stddev * ms);
    std::printf("  off the beat grid: mean %+.4f ms, max |%.4f| ms; drift after %zu beats %+.4f ms\n", g.mean * ms,
                g.maxAbs * ms, onsets.size(), offGrid.back() * ms);
    std::vector<double> sendJitter;
    for (size_t i = 1; i < sound.sent.size(); ++i)
        sendJitter.push_back(sound.sent[i] - sound.sent[i - 1] - interval);
    const Stats sj = stats(sendJitter);
    std::printf("  sent-to-sent jitter on the system clock: mean %+.4f ms, max |%.4f| ms, stddev %.4f ms\n",
                sj.mean * ms, sj.maxAbs * ms, sj.stddev * ms);
    if (onsets.size() == sound.sent.size()) {
        std::vector<double> delay;
        for (size_t i = 0; i < onsets.size(); ++i)
            delay.push_back(capture.timeOf(onsets[i]) - sound.sent[i]);
        const Stats d = stats(delay);
        std::printf("  send to onset: mean %.3f ms, stddev %.4f ms\n", d.mean * ms, d.stddev * ms);
    } else {
        std::printf("  send to onset: not matched (%zu sent, %zu found)\n", sound.sent.size(), onsets.size());
    }
    std::printf("  CPU of the program's threads %.3f s over %.2f s wall (%.2f%%), of which the metronome loop %.3f s (%.2f%%)\n", cpu, wall,
                100.0 * cpu / wall, loopCpu, 100.0 * loopCpu / wall);
    std::printf("  late messages %llu, messages shown %d\n", static_cast<unsigned long long>(synth.lateMessages()),
                messages.count);
    std::fflush(stdout);
    benchFigure("metronome " + sc.name + " worst off grid", g.maxAbs * ms, "ms", Goal::AtMost, 1.33);
    benchFigure("metronome " + sc.name + " drift", std::abs(offGrid.back()) * ms, "ms", Goal::AtMost, 1);
    // The memory sink's thread renders every period, where the sound server's stream sleeps
    // between requests: the CPU goal is judged by metronome_server_bench.
    benchFigure("metronome " + sc.name + " CPU with the memory sink", 100.0 * cpu / wall, "%core");
    benchFigure("metronome " + sc.name + " late messages", double(synth.lateMessages()), "msgs", Goal::AtMost, 0);
    return onsets.size() == sound.sent.size() && synth.lateMessages() == 0;
}

void usage()
{
    std::fprintf(stderr,
                 "metronome_bench [--quick] [--duration SECONDS] [--beats N] [--period FRAMES] [--effects]\n"
                 "  --duration  length of the 120 BPM run (default 300)\n"
                 "  --beats     beats of the 200 x2 run (default 1000)\n"
                 "  --period    frames the synthesizer renders at a time (default: its own)\n"
                 "  --effects   leave reverb and chorus as they are\n"
                 "  --quick     a few seconds of each\n");
}

}

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    double duration = 300;
    int beats = 1000;
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            // Arguments apply from left to right, so a later --duration or --beats replaces these
            // values.
            duration = 4;
            beats = 30;
        } else if (!std::strcmp(argv[i], "--duration") && i + 1 < argc) {
            // Takes the next argument as the value; an option given last, with no value, ends in
            // the usage text instead.
            duration = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--beats") && i + 1 < argc) {
            beats = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--period") && i + 1 < argc) {
            options.period = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--effects")) {
            options.effects = true;
        } else {
            usage();
            return 2;
        }
    }
    // Text that is not a number reads as 0, so a mistyped duration or beat count is refused here.
    if (duration <= 0 || beats < 2 || options.period < 0) {
        usage();
        return 2;
    }
    QApplication app(argc, argv);
    if (!soundFontInstalled()) {
        std::printf("metronome_bench: skipped, no General MIDI SoundFont installed (looked for %s)\n",
                    qPrintable(SynthEngine::standardSoundFonts().join(QStringLiteral(", "))));
        return 0;
    }
    // 120 BPM is two beats a second: 300 s gives 600 beats, and --quick's 4 s gives 8. Very short
    // durations are raised to 2 beats, the fewest that can give an interval.
    bool ok = run({"steady", 120, false, std::max(2, int(std::lround(duration * 2)))}, options);
    // The run stands before ok, so the fast scenario is played even when the steady one failed.
    ok = run({"fast", 200, true, beats}, options) && ok;
    return ok ? 0 : 1;
}
