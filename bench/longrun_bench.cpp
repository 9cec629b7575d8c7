// Long runs on the virtual clock: the metronome for an hour, a melody looping for an hour
// and 10 000 answers in the note-reading drill. Time only moves when the program waits, so
// an hour takes seconds; what is measured is the program's own growth in memory and the
// drift of the deadlines it stamps its notes with.
//
// With --real, the metronome and the looping melody run for as long on the real clock,
// into the built-in synthesizer rendering into memory at the real rate; the onsets are
// found in the audio block by block as it renders, so the run holds no hour of audio.
#include "benchaudio.h"
#include "benchmelody.h"
#include "benchreport.h"
#include "benchtiming.h"
#include "drill/drillpanel.h"
#include "sound/funzionimm.h"
#include "metronome/metronomepanel.h"
#include "metronomerig.h"
#include "playbackrig.h"
#include "recordingsound.h"
#include "core/settings.h"
#include "sound/synthengine.h"
#include "virtualclock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kHour = 3600;

// The program's services on the virtual clock, the output open on the recorder.
struct Rig {
    VirtualClock clock;
    RecordingSound sound{clock};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    Rig() { mm.MidiOpen(-1); }
};

// Note-on stamps of the recorder, kept as they come and the recorder emptied, so that the
// recording itself does not grow.
struct Onsets {
    std::vector<double> stamps;
    void drain(RecordingSound& sound, int status)
    {
        for (const SoundEvent& e : sound.events)
            if (e.kind == SoundEvent::Message && e.status() == status && e.data2() > 0)
                stamps.push_back(e.stamp);
        sound.clear();
    }
};

// Memory after a tenth of the run (allocations settled) and at its end.
struct Growth {
    double settled = 0;
    double end = 0;
    double megabytes() const { return end - settled; }
};

void every(VirtualClock& clock, double period, double until, std::function<void()> action)
{
    for (double t = period; t <= until + 1e-9; t += period)
        clock.at(t, action);
}

bool metronomeHour()
{
    Rig rig;
    VirtualClock& clock = rig.clock;
    RecordingSound& sound = rig.sound;
    FunzioniMM& mm = rig.mm;
    MetronomePanel panel(rig.settings, mm, clock);
    panel.initialiseDefaults();
    panel.show();
    panel.findChild<QScrollBar*>(QStringLiteral("MetroTempoS"))->setValue(120);
    const double interval = rig.settings.BeatInterval;

    Onsets ticks;
    Growth memory;
    every(clock, 10, kHour, [&] { ticks.drain(sound, 0x99); });
    clock.at(kHour / 10, [&] { memory.settled = residentMegabytes(); });
    clock.at(kHour, [&] { QMetaObject::invokeMethod(&panel, &MetronomePanel::stop, Qt::DirectConnection); });
    panel.start();
    ticks.drain(sound, 0x99);
    memory.end = residentMegabytes();

    const size_t n = ticks.stamps.size();
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(ticks.stamps[i] - ticks.stamps[0] - double(i) * interval));
    const double drift = n > 1 ? ticks.stamps.back() - ticks.stamps[0] - double(n - 1) * interval : 0;
    std::printf("metronome, 120 BPM for an hour on the virtual clock: %zu ticks (expected %.0f)\n", n, kHour / interval);
    bool ok = benchFigure("metronome 1 h ticks missing", std::abs(double(n) - kHour / interval), "ticks", Goal::AtMost, 1);
    ok = benchFigure("metronome 1 h drift, virtual clock", std::abs(drift) * 1000, "ms", Goal::AtMost, 1) && ok;
    ok = benchFigure("metronome 1 h worst off grid, virtual clock", worst * 1000, "ms", Goal::AtMost, 1) && ok;
    ok = benchFigure("metronome 1 h memory growth", memory.megabytes(), "MB", Goal::AtMost, 1) && ok;
    return ok;
}

bool melodyLoopHour()
{
    Rig rig;
    VirtualClock& clock = rig.clock;
    RecordingSound& sound = rig.sound;
    FunzioniMM& mm = rig.mm;
    const std::vector<Event> notes = melody(200);
    const int tempo = 120;
    BenchMelody model(notes, tempo);
    SilentView view;
    view.loop = [&] { return clock.now() < kHour; };
    PlaybackEngine player(mm, clock, model, view);

    double passLength = 0;
    int perPass = 0;
    for (const Event& e : notes) {
        passLength += PlaybackRules::eventMs(e.duration, tempo) / 1000.0;
        perPass += std::strcmp(e.attribute, "p") != 0;
    }
    Onsets onsets;
    Growth memory;
    every(clock, 10, 2 * kHour, [&] { onsets.drain(sound, 0x90); });
    clock.at(kHour / 10, [&] { memory.settled = residentMegabytes(); });
    player.playClicked(0, qint16(notes.size() - 1));
    onsets.drain(sound, 0x90);
    memory.end = residentMegabytes();

    // Pass k starts one pass length after pass k-1; the first note of each pass shows it.
    const size_t passes = onsets.stamps.size() / size_t(perPass);
    std::vector<double> starts;
    for (size_t k = 0; k < passes; ++k)
        starts.push_back(onsets.stamps[k * size_t(perPass)]);
    const double period = passes > 1 ? starts[1] - starts[0] : passLength;
    const double drift = passes > 1 ? starts.back() - starts[0] - double(passes - 1) * period : 0;
    std::printf("melody of %zu events looping for an hour on the virtual clock: %zu passes of %.3f s (%.3f s between "
                "pass starts), %zu notes\n",
                notes.size(), passes, passLength, period, onsets.stamps.size());
    bool ok = benchFigure("melody loop 1 h drift, virtual clock", std::abs(drift) * 1000, "ms", Goal::AtMost, 1);
    ok = benchFigure("melody loop 1 h memory growth", memory.megabytes(), "MB", Goal::AtMost, 1) && ok;
    return ok && passes * size_t(perPass) == onsets.stamps.size();
}

bool drillAnswers()
{
    Rig rig;
    VirtualClock& clock = rig.clock;
    RecordingSound& sound = rig.sound;
    FunzioniMM& mm = rig.mm;
    DrillPanel panel(mm);
    panel.load(QStringLiteral("/nowhere/"));
    panel.show();
    std::vector<QPushButton*> answers;
    for (const char* name : {"pdo", "pre", "pmi", "pfa", "psol", "pla", "psi"})
        answers.push_back(panel.findChild<QPushButton*>(QString::fromLatin1(name)));
    QPushButton* start = panel.findChild<QPushButton*>(QStringLiteral("Start"));
    start->click();
    constexpr int kAnswers = 10000;
    Growth memory;
    for (int i = 0; i < kAnswers; ++i) {
        if (i == kAnswers / 10)
            memory.settled = residentMegabytes();
        clock.advance(0.7);
        answers[size_t(i % 7)]->click();
        if (i % 100 == 0)
            sound.clear();
    }
    memory.end = residentMegabytes();
    const int shown = panel.findChild<QLineEdit*>(QStringLiteral("conta"))->text().toInt();
    const int wrong = panel.findChild<QLineEdit*>(QStringLiteral("er"))->text().toInt();
    start->click();
    std::printf("drill: %d answers, %d notes shown, %d wrong\n", kAnswers, shown, wrong);
    // Every answer is counted: a right one shows the next note, a wrong one adds an error.
    bool ok = benchFigure("drill 10000 answers counted", double(shown + wrong), "answers", Goal::AtLeast, kAnswers);
    ok = benchFigure("drill 10000 answers memory growth", memory.megabytes(), "MB", Goal::AtMost, 1) && ok;
    return ok;
}

// ---- On the real clock ----

constexpr double kRate = 48000.0;
// The synthesizer starts notes on 64-frame blocks: the floor of its timing.
constexpr double kBlockMs = 64 * 1000.0 / kRate;
// The loudest stroke is taken from this much audio at the start.
constexpr double kCalibrateSeconds = 20;

// Where the onsets of a run belong, counted from the first: `offsets` within one period.
struct Grid {
    double period = 0;
    std::vector<double> offsets{0.0};
    double at(qint64 k) const
    {
        const auto n = qint64(offsets.size());
        return double(k / n) * period + offsets[size_t(k % n)];
    }
};

// Finds the onsets in the audio as it renders and keeps only figures: each block is
// scanned and dropped. A stroke is matched to the nearest point of the grid after the
// last one matched; points passed over are strokes missing from the audio.
class OnsetTracker {
public:
    struct Figures {
        qint64 found = 0;     // onsets in the audio
        qint64 matched = 0;   // onsets on a point of the grid
        qint64 skipped = 0;   // points with no onset before a later one
        double worst = 0;     // seconds off the grid, the worst onset
        double worstAt = 0;   // seconds after the first onset
        qint64 offBlock = 0;  // onsets more than one block off the grid
        double last = 0;      // seconds off the grid, the last onset: the drift
        // When the synthesizer's clock estimate dates the end of each drained block, less
        // frames / rate: constant while the estimate holds still, whatever the rate.
        double estimateLow = 0, estimateHigh = 0, estimateStep = 0;
    };

    OnsetTracker(const OnsetOptions& options, Grid grid) : m_options(options), m_grid(std::move(grid)) {}

    // On the capture's thread.
    void feed(const std::vector<float>& block, qint64 first, double endTime)
    {
        std::lock_guard lock(m_mutex);
        date(first + qint64(block.size()), endTime);
        if (!m_scanner) {
            // The threshold is a share of the loudest stroke: wait for a few of them.
            m_calibration.insert(m_calibration.end(), block.begin(), block.end());
            float peak = 0;
            for (float x : m_calibration)
                peak = std::max(peak, std::abs(x));
            if (double(m_calibration.size()) < kCalibrateSeconds * m_options.rate || peak <= 0)
                return;
            m_scanner.emplace(m_options, float(m_options.share) * peak);
            scan(m_calibration.data(), m_calibration.size());
            std::vector<float>().swap(m_calibration);
            return;
        }
        scan(block.data(), block.size());
    }

    Figures figures() const
    {
        std::lock_guard lock(m_mutex);
        return m_figures;
    }

private:
    void date(qint64 end, double endTime)
    {
        const double offset = endTime - double(end) / m_options.rate;
        Figures& f = m_figures;
        // The estimate settles in its first seconds.
        if (double(end) < 5 * m_options.rate) {
            f.estimateLow = f.estimateHigh = m_lastEstimate = offset;
            return;
        }
        f.estimateLow = std::min(f.estimateLow, offset);
        f.estimateHigh = std::max(f.estimateHigh, offset);
        f.estimateStep = std::max(f.estimateStep, std::abs(offset - m_lastEstimate));
        m_lastEstimate = offset;
    }

    void scan(const float* audio, size_t frames)
    {
        m_found.clear();
        m_scanner->feed(audio, frames, m_found);
        for (qint64 frame : m_found)
            match(frame);
    }

    void match(qint64 frame)
    {
        Figures& f = m_figures;
        ++f.found;
        if (m_origin < 0) {
            m_origin = frame;
            f.matched = 1;
            return;
        }
        const double t = double(frame - m_origin) / m_options.rate;
        const auto off = [&](qint64 k) { return std::abs(t - m_grid.at(k)); };
        // Nearer the point already matched than the next: a stroke that is not on the grid.
        if (off(m_point) < off(m_point + 1))
            return;
        qint64 k = m_point + 1;
        while (off(k + 1) < off(k))
            ++k;
        f.skipped += k - m_point - 1;
        m_point = k;
        ++f.matched;
        f.last = t - m_grid.at(k);
        if (std::abs(f.last) > f.worst) {
            f.worst = std::abs(f.last);
            f.worstAt = t;
        }
        f.offBlock += std::abs(f.last) * 1000 > kBlockMs;
    }

    const OnsetOptions m_options;
    const Grid m_grid;
    mutable std::mutex m_mutex;
    std::optional<OnsetScanner> m_scanner;
    std::vector<float> m_calibration;
    std::vector<qint64> m_found;
    qint64 m_origin = -1;
    qint64 m_point = 0;
    double m_lastEstimate = 0;
    Figures m_figures;
};

std::string runLength(double seconds)
{
    char text[32];
    if (std::abs(seconds - kHour) < 1e-6)
        std::snprintf(text, sizeof text, "1 h");
    else
        std::snprintf(text, sizeof text, "%g min", seconds / 60);
    return text;
}

// One run on the real clock: the audio analysed as it renders, the notes counted as they
// are sent, memory read at a tenth of the run and at its end, a progress line now and then
// (so a run cut short still gives its figures).
class RealRun {
public:
    RealRun(std::string name, double seconds, SynthEngine& synth, DatedSynth& sound, const Grid& grid,
            const OnsetOptions& options)
        : m_name(std::move(name))
        , m_seconds(seconds)
        , m_synth(synth)
        , m_sound(sound)
        , m_grid(grid)
        , m_tracker(options, grid)
        , m_capture(synth, kRate, [this](const std::vector<float>& block, qint64 first, double endTime) {
            m_tracker.feed(block, first, endTime);
        })
    {
        // The sent notes are counted and dropped, so that the record does not grow.
        m_sound.onDated = [this] {
            for (size_t i = 0; i < m_sound.sent.size(); ++i) {
                const double stamp = m_sound.stamps[i];
                if (m_sent == 0)
                    m_firstStamp = stamp;
                m_stampWorst = std::max(m_stampWorst, std::abs(stamp - m_firstStamp - m_grid.at(m_sent)));
                m_leastAhead = std::min(m_leastAhead, stamp - m_sound.sent[i]);
                ++m_sent;
            }
            m_sound.sent.clear();
            m_sound.stamps.clear();
        };
    }

    // Just before the program starts playing; returns when it stops.
    void start()
    {
        m_wall0 = steadySeconds();
        m_cpu0 = programCpuSeconds();
        m_loopCpu0 = cpuSeconds(RUSAGE_THREAD);
        QTimer::singleShot(int(m_seconds * 100), [this] { m_settled = residentMegabytes(); });
        m_progress.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_progress, &QTimer::timeout, [this] { progress(); });
        m_progress.start(int(std::clamp(m_seconds / 4, 30.0, 300.0) * 1000));
    }

    bool finish()
    {
        const double wall = steadySeconds() - m_wall0;
        const double cpu = programCpuSeconds() - m_cpu0;
        const double loopCpu = cpuSeconds(RUSAGE_THREAD) - m_loopCpu0;
        const double end = residentMegabytes();
        m_progress.stop();
        // The last note reaches the audio one latency and one period after it was sent.
        const double tail = 2.0 * (m_synth.latencyFrames() + m_synth.periodFrames()) / kRate + 0.3;
        std::this_thread::sleep_for(std::chrono::duration<double>(tail));
        m_capture.finish();
        const OnsetTracker::Figures f = m_tracker.figures();
        const double ms = 1000.0;
        const qint64 missing = std::max<qint64>(m_sent - f.matched, f.skipped);
        std::printf("  %.1f min: sent %lld, onsets found %lld, on the grid %lld, points with no onset %lld\n",
                    wall / 60, static_cast<long long>(m_sent), static_cast<long long>(f.found),
                    static_cast<long long>(f.matched), static_cast<long long>(f.skipped));
        std::printf("  last onset off first + n x period: %+.4f ms; worst onset off the grid %.4f ms (at %.1f min); "
                    "%lld onsets more than a block (%.2f ms) off\n",
                    f.last * ms, f.worst * ms, f.worstAt / 60, static_cast<long long>(f.offBlock), kBlockMs);
        std::printf("  deadlines stamped, worst off the grid %.4f ms; sent ahead of the deadline, least %.2f ms\n",
                    m_stampWorst * ms, m_leastAhead * ms);
        std::printf("  the synthesizer's clock estimate of the rendered frames moved %.4f ms over the run, by %.4f ms "
                    "at most between two drains of 50 ms\n",
                    (f.estimateHigh - f.estimateLow) * ms, f.estimateStep * ms);
        std::printf("  resident memory at 10 %% %.2f MB, at the end %.2f MB\n", m_settled, end);
        std::printf("  CPU %.2f s over %.1f s wall (%.2f%%), of which the program's loop %.2f s (%.2f%%)\n", cpu, wall,
                    100.0 * cpu / wall, loopCpu, 100.0 * loopCpu / wall);
        std::printf("  late messages %llu\n", static_cast<unsigned long long>(m_synth.lateMessages()));
        std::fflush(stdout);
        const std::string what = m_name + " " + runLength(m_seconds) + " real clock";
        bool ok = benchFigure(what + " missing", double(missing), "notes", Goal::AtMost, 0);
        ok = benchFigure(what + " drift", std::abs(f.last) * ms, "ms", Goal::AtMost, 1) && ok;
        ok = benchFigure(what + " worst off grid", f.worst * ms, "ms", Goal::AtMost, kBlockMs) && ok;
        ok = benchFigure(what + " memory growth", end - m_settled, "MB", Goal::AtMost, 1) && ok;
        // The memory sink's thread renders every period; the CPU goal is judged on the
        // sound server by the other benchmarks.
        benchFigure(what + " CPU with the memory sink", 100.0 * cpu / wall, "%core");
        ok = benchFigure(what + " late messages", double(m_synth.lateMessages()), "msgs", Goal::AtMost, 0) && ok;
        return ok && m_sent > 1;
    }

private:
    void progress()
    {
        const double wall = steadySeconds() - m_wall0;
        const OnsetTracker::Figures f = m_tracker.figures();
        std::printf("  ... %s at %.1f min: sent %lld, found %lld, on the grid %lld, with no onset %lld; drift %+.4f ms, "
                    "worst %.4f ms, %lld over a block; clock estimate moved %.4f ms; memory %.2f MB (%.2f MB at 10 %%); CPU %.2f%%; late %llu\n",
                    m_name.c_str(), wall / 60, static_cast<long long>(m_sent), static_cast<long long>(f.found),
                    static_cast<long long>(f.matched), static_cast<long long>(f.skipped), f.last * 1000,
                    f.worst * 1000, static_cast<long long>(f.offBlock), (f.estimateHigh - f.estimateLow) * 1000,
                    residentMegabytes(), m_settled, 100.0 * (programCpuSeconds() - m_cpu0) / wall,
                    static_cast<unsigned long long>(m_synth.lateMessages()));
        std::fflush(stdout);
    }

    const std::string m_name;
    const double m_seconds;
    SynthEngine& m_synth;
    DatedSynth& m_sound;
    const Grid m_grid;
    OnsetTracker m_tracker;
    Capture m_capture;   // after the tracker it feeds
    QTimer m_progress;
    qint64 m_sent = 0;
    double m_firstStamp = 0, m_stampWorst = 0, m_leastAhead = 1e9;
    double m_wall0 = 0, m_cpu0 = 0, m_loopCpu0 = 0, m_settled = 0;
};

bool metronomeReal(double seconds)
{
    SynthEngine synth(memorySink(kRate));
    if (!synth.hasSoundFont()) {
        std::printf("metronome: skipped, the synthesizer loaded no SoundFont\n");
        return true;
    }
    MetronomeRig rig(synth);
    if (!rig.open(false)) {
        std::printf("metronome: the synthesizer's output did not open\n");
        return false;
    }
    const double interval = rig.setTempo(120, false);
    std::printf("metronome, 120 BPM for %s on the real clock: interval %.3f s, about %.0f ticks, period %d frames, "
                "latency %d frames\n",
                runLength(seconds).c_str(), interval, seconds / interval, synth.periodFrames(), synth.latencyFrames());
    std::fflush(stdout);
    RealRun run("metronome", seconds, synth, rig.sound, Grid{interval}, {kRate, 0.05, 0.05, 0.5 * interval});
    QTimer::singleShot(int(seconds * 1000), &rig.panel, [&] { rig.panel.stop(); });
    run.start();
    rig.panel.start();
    return run.finish();
}

// The program's own schedule of one pass and the period between pass starts, from two
// passes on the virtual clock (melodyLoopHour shows the passes keep it for an hour).
Grid passSchedule(const std::vector<Event>& notes, int tempo)
{
    Rig rig;
    BenchMelody model(notes, tempo);
    SilentView view;
    int passes = 0;
    view.loop = [&] { return ++passes < 2; };
    PlaybackEngine player(rig.mm, rig.clock, model, view);
    player.playClicked(0, qint16(notes.size() - 1));
    Onsets onsets;
    onsets.drain(rig.sound, 0x90);
    const std::vector<double>& t = onsets.stamps;
    const size_t perPass = t.size() / 2;
    Grid grid;
    grid.period = t[perPass] - t[0];
    grid.offsets.clear();
    for (size_t i = 0; i < perPass; ++i)
        grid.offsets.push_back(t[i] - t[0]);
    return grid;
}

bool melodyReal(double seconds)
{
    const int events = 200, tempo = 120;
    const Grid grid = passSchedule(melody(events), tempo);
    SynthEngine synth(memorySink(kRate));
    if (!synth.hasSoundFont()) {
        std::printf("melody: skipped, the synthesizer loaded no SoundFont\n");
        return true;
    }
    PlaybackRig rig(synth, events, tempo);
    if (!rig.open()) {
        std::printf("melody: the synthesizer's output did not open\n");
        return false;
    }
    std::printf("melody of %d events looping (\"Ripeti\") for %s on the real clock: %zu notes a pass, %.3f s between "
                "pass starts, period %d frames, latency %d frames\n",
                events, runLength(seconds).c_str(), grid.offsets.size(), grid.period, synth.periodFrames(),
                synth.latencyFrames());
    std::fflush(stdout);
    // The shortest note is half a beat.
    RealRun run("melody loop", seconds, synth, rig.sound, grid, {kRate, 0.05, 0.05, 0.8 * 60.0 / tempo * 0.5});
    const double end = rig.clock.now() + seconds;
    rig.view.loop = [&] { return rig.clock.now() < end; };
    run.start();
    rig.play();
    return run.finish();
}

void usage()
{
    std::fprintf(stderr, "longrun_bench [--real [--minutes N] [--metronome | --melody]]\n"
                         "  --real       the metronome and the looping melody on the real clock, into the\n"
                         "               synthesizer rendering into memory (default: the virtual clock)\n"
                         "  --minutes    length of each real-clock run (default 60)\n"
                         "  --metronome  only the metronome; --melody: only the melody\n");
}

}

int main(int argc, char** argv)
{
    bool real = false, metronome = true, loop = true;
    double minutes = 60;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--real")) {
            real = true;
        } else if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc) {
            minutes = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--metronome")) {
            loop = false;
        } else if (!std::strcmp(argv[i], "--melody")) {
            metronome = false;
        } else {
            usage();
            return 2;
        }
    }
    if (minutes <= 0 || minutes > 24 * 60 || !(metronome || loop)) {
        usage();
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (real) {
        if (!soundFontInstalled()) {
            std::printf("longrun_bench --real: skipped, no General MIDI SoundFont installed (looked for %s)\n",
                        qPrintable(SynthEngine::standardSoundFonts().join(QStringLiteral(", "))));
            return 0;
        }
        bool ok = !metronome || metronomeReal(minutes * 60);
        ok = (!loop || melodyReal(minutes * 60)) && ok;
        return ok ? 0 : 1;
    }
    bool ok = metronomeHour();
    ok = melodyLoopHour() && ok;
    ok = drillAnswers() && ok;
    return ok ? 0 : 1;
}
