// Plays a long melody with the composer's player on the system clock into the built-in
// synthesizer, which renders into memory at the real rate (or, with --server, plays to
// the sound server, whose monitor is recorded); finds the notes in the audio and compares
// each onset and the whole length with the schedule the durations give. Reports the CPU
// of the player's thread and of the whole program.
#include "benchaudio.h"
#include "benchmelody.h"
#include "playbackrig.h"
#include "benchreport.h"
#ifdef PENTARO_HAVE_SERVER_RECORDER
#include "serverrecorder.h"
#endif
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "library/playbackengine.h"
#include "core/settings.h"
#include "sound/synthengine.h"
#include "sound/systemsound.h"

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr double kBlockMs = 64 * 1000.0 / kRate;

struct Played {
    std::vector<double> expected;   // onsets of the notes after the first event, seconds
    double wall = 0, cpu = 0, playerCpu = 0;
};

// Plays the rig's melody into `synth` and measures the CPU meanwhile.
Played play(SynthEngine& synth, PlaybackRig& rig, int tempo)
{
    Played p;
    if (!rig.open()) {
        std::printf("playback_bench: the synthesizer's output did not open\n");
        return p;
    }
    const std::vector<Event>& notes = rig.notes;
    const int events = int(notes.size());

    // The schedule: each event lasts T = 60 / tempo × d seconds (whole milliseconds).
    double at = 0;
    for (const Event& e : notes) {
        if (std::strcmp(e.attribute, "p") != 0)
            p.expected.push_back(at);
        at += PlaybackRules::eventMs(e.duration, tempo) / 1000.0;
    }
    std::printf("%d events at tempo %d (%zu notes, %.1f s), woodblock, period %d frames, latency %d frames\n", events,
                tempo, p.expected.size(), at, synth.periodFrames(), synth.latencyFrames());
    std::fflush(stdout);

    const double cpu0 = programCpuSeconds();
    const double playerCpu0 = cpuSeconds(RUSAGE_THREAD);
    const double wall0 = steadySeconds();
    rig.play();
    p.wall = steadySeconds() - wall0;
    p.cpu = programCpuSeconds() - cpu0;
    p.playerCpu = cpuSeconds(RUSAGE_THREAD) - playerCpu0;
    return p;
}

// Onsets found in `audio` (dated by `timeOf`) against the schedule and the stamps.
bool report(const Played& p, const std::vector<float>& audio, const std::function<double(qint64)>& timeOf,
            const DatedSynth& sound, const SynthEngine& synth, const CountingMessages& messages, int tempo,
            const std::string& where = "in memory")
{
    const double shortest = 60.0 / tempo * 0.5;
    const std::vector<qint64> onsets = findOnsets(audio, {kRate, 0.05, 0.05, 0.8 * shortest});
    const double ms = 1000.0;
    std::printf("  recorded %.1f s, notes sent %zu, onsets found %zu\n", double(audio.size()) / kRate,
                sound.sent.size(), onsets.size());
    const std::vector<double>& expected = p.expected;
    if (expected.empty() || onsets.size() != expected.size() || sound.stamps.size() != expected.size()) {
        std::printf("  onsets do not match the notes\n");
        return false;
    }
    std::vector<double> offSchedule, stampOff, sendLate, toSound;
    for (size_t i = 0; i < onsets.size(); ++i) {
        offSchedule.push_back(timeOf(onsets[i]) - timeOf(onsets[0]) - (expected[i] - expected[0]));
        stampOff.push_back(sound.stamps[i] - sound.stamps[0] - (expected[i] - expected[0]));
        sendLate.push_back(sound.sent[i] - sound.stamps[i]);
        toSound.push_back(timeOf(onsets[i]) - sound.stamps[i]);
    }
    // What is heard keeps the sink's clock, not the system's: the onsets' own frames,
    // against the line through them that the schedule gives. (A null sink that rewinds
    // records some frames twice and seems to run up to 0.1 % fast; the line takes that out.)
    std::vector<double> heard;
    for (qint64 onset : onsets)
        heard.push_back(double(onset) / kRate);
    const Line grid = fitLine(expected, heard);
    std::vector<double> offGrid;
    for (size_t i = 0; i < onsets.size(); ++i)
        offGrid.push_back(heard[i] - grid.at(expected[i]));
    const Stats g = stats(offGrid);
    const Stats o = stats(offSchedule);
    // Every note, for a look at where the misses fall (after a pause, while the estimate locks on).
    if (std::getenv("PENTARO_BENCH_ONSETS"))
        for (size_t i = 0; i < onsets.size(); ++i)
            std::printf("  note %zu at %.3f s, %.3f s after the one before: %+.3f ms off the line, %+.3f ms by the "
                        "system clock\n",
                        i, expected[i] - expected[0], i ? expected[i] - expected[i - 1] : 0.0, offGrid[i] * ms,
                        (offSchedule[i] - o.mean) * ms);
    const Stats st = stats(stampOff);
    const Stats sl = stats(sendLate);
    const Stats ts = stats(toSound);
    const double length = offSchedule.back();
    std::printf("  onset off the schedule on the sink's clock: max |%.3f| ms, stddev %.3f ms (goal: within %.2f ms); "
                "sink clock %+.1f ppm\n",
                g.maxAbs * ms, g.stddev * ms, kBlockMs, (grid.slope - 1.0) * 1e6);
    std::printf("  onset off its schedule dated by the system clock: mean %+.3f ms, max |%.3f| ms, stddev %.3f ms\n",
                o.mean * ms, o.maxAbs * ms, o.stddev * ms);
    std::printf("  total length, last onset - first, off the schedule: %+.3f ms (goal: within 1 ms)\n", length * ms);
    std::printf("  deadlines the notes were stamped with, off the schedule: max |%.4f| ms\n", st.maxAbs * ms);
    std::printf("  sent before its deadline: mean %.3f ms, least %.3f ms\n", -sl.mean * ms,
                -*std::max_element(sendLate.begin(), sendLate.end()) * ms);
    std::printf("  deadline to sound: mean %.2f ms, stddev %.3f ms\n", ts.mean * ms, ts.stddev * ms);
    // The onsets count from the first; a first note that wakes an idle stream shows here.
    const Stats rest = stats(std::vector<double>(toSound.begin() + 1, toSound.end()));
    std::printf("  deadline to sound, first note %.2f ms, the others mean %.2f ms (min %.2f, max %.2f)\n",
                toSound.front() * ms, rest.mean * ms,
                *std::min_element(toSound.begin() + 1, toSound.end()) * ms,
                *std::max_element(toSound.begin() + 1, toSound.end()) * ms);
    std::printf("  CPU of the program's threads %.3f s over %.2f s wall (%.2f%%), of which the player's thread %.3f s (%.2f%%)\n", p.cpu, p.wall,
                100.0 * p.cpu / p.wall, p.playerCpu, 100.0 * p.playerCpu / p.wall);
    std::printf("  late messages %llu, messages shown %d\n", static_cast<unsigned long long>(synth.lateMessages()),
                messages.count);
    std::fflush(stdout);
    benchFigure("playback worst onset " + where, g.maxAbs * ms, "ms", Goal::AtMost, kBlockMs);
    benchFigure("playback length off schedule " + where, std::abs(length) * ms, "ms", Goal::AtMost, 1);
    // In memory the sink's own thread renders every period: only the sound server's figure
    // is the program's.
    if (where == "in memory")
        benchFigure("playback CPU with the memory sink", 100.0 * p.cpu / p.wall, "%core");
    else
        benchFigure("playback CPU " + where, 100.0 * p.cpu / p.wall, "%core", Goal::AtMost, 1);
    // On the sound server a buffer grown after an under-run makes a message sent for now
    // (not handed over ahead) count as late: it sounds after what is queued. The notes'
    // onsets above say whether any of them was.
    const bool lateAllowed = where != "in memory";
    return g.maxAbs * ms <= kBlockMs && std::abs(length * ms) <= 1.0 && (lateAllowed || synth.lateMessages() == 0);
}

// The synthesizer renders into memory at the real rate.
bool runInMemory(int events, int tempo)
{
    SynthEngine synth(memorySink(kRate));
    if (!synth.hasSoundFont()) {
        std::printf("playback_bench: skipped, the synthesizer loaded no SoundFont\n");
        return true;
    }
    Capture capture(synth, kRate);
    PlaybackRig rig(synth, events, tempo);
    const Played p = play(synth, rig, tempo);
    const double tail = 2.0 * (synth.latencyFrames() + synth.periodFrames()) / kRate + 0.3;
    std::this_thread::sleep_for(std::chrono::duration<double>(tail));
    const std::vector<float>& audio = capture.finish();
    return report(p, audio, [&](qint64 frame) { return capture.timeOf(frame); }, rig.sound, synth, rig.messages,
                  tempo);
}

#ifdef PENTARO_HAVE_SERVER_RECORDER
// The synthesizer plays to the sound server; its monitor is recorded.
bool runOnServer(int events, int tempo)
{
    KeepAwake keeper;
    Recorder recorder;
    if (!keeper.start() || !recorder.start())
        return false;
    // An idle null sink sleeps up to 2 s before it takes up a new stream's latency.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    SynthEngine::Options synthOptions;
    synthOptions.outputs = SystemSound::deviceOutputs();
    SynthEngine synth(synthOptions);
    if (!synth.hasOutput() || !synth.hasSoundFont()) {
        std::printf("playback_bench: no audio output or no SoundFont: %s\n", qPrintable(synth.problem()));
        recorder.finish();
        keeper.finish();
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // streams and clock estimate settle
    PlaybackRig rig(synth, events, tempo);
    std::printf("sound server, driver %s: ", qPrintable(synth.driverName()));
    const Played p = play(synth, rig, tempo);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    recorder.finish();
    keeper.finish();
    recorder.date();
    return report(p, recorder.samples, [&](qint64 frame) { return recorder.timeOf(size_t(frame)); }, rig.sound,
                  synth, rig.messages, tempo, "from the sound server");
}
#endif

void usage()
{
    std::fprintf(stderr, "playback_bench [--events N] [--tempo T] [--server]\n"
                         "  --events  events of the melody (default 200)\n"
                         "  --tempo   20 to 250 (default 120)\n"
                         "  --server  play to the sound server and record its monitor\n");
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int events = 200;
    int tempo = 120;
    bool server = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--events") && i + 1 < argc) {
            events = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--tempo") && i + 1 < argc) {
            tempo = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--server")) {
            server = true;
        } else {
            usage();
            return 2;
        }
    }
    if (events < 2 || events > 32767 || tempo < 20 || tempo > 250) {
        usage();
        return 2;
    }
    QApplication app(argc, argv);
    if (!soundFontInstalled()) {
        std::printf("playback_bench: skipped, no General MIDI SoundFont installed (looked for %s)\n",
                    qPrintable(SynthEngine::standardSoundFonts().join(QStringLiteral(", "))));
        return 0;
    }
    if (server) {
#ifdef PENTARO_HAVE_SERVER_RECORDER
        return runOnServer(events, tempo) ? 0 : 1;
#else
        std::printf("playback_bench: built without the sound server recorder (libpulse-simple)\n");
        return 2;
#endif
    }
    return runInMemory(events, tempo) ? 0 : 1;
}
