// Runs the real metronome loop on the system clock into an output that notes the
// steady-clock time of every tick, and reports onset-to-onset jitter, drift from the
// beat grid and the CPU time the loop uses while ticking.
#include "clock.h"
#include "funzionimm.h"
#include "messageservice.h"
#include "metronomepanel.h"
#include "midioutput.h"
#include "settings.h"
#include "sounds.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

class TickRecorder final : public MidiDevices, public MidiFilePlayer, public WavePlayer {
public:
    std::vector<double> ticks;
    std::function<void()> onTick;

    int count() override { return 0; }
    QString name(int) override { return QStringLiteral("registratore"); }
    std::unique_ptr<MidiOutput> open(int, int& error) override
    {
        error = MidiError::Ok;
        return std::make_unique<Output>(*this);
    }
    bool open(const QString&) override { return false; }
    int play() override { return 0; }
    int close() override { return 0; }
    QString fileErrorText(int) override { return {}; }
    void play(const QString&, bool) override {}

private:
    struct Output final : MidiOutput {
        explicit Output(TickRecorder& r) : rec(r) {}
        int shortMessage(quint32 m) override
        {
            if ((m & 0xFF) == 0x99 && ((m >> 16) & 0xFF) > 0) {
                rec.ticks.push_back(steadySeconds());
                if (rec.onTick)
                    rec.onTick();
            }
            return 0;
        }
        int reset() override { return 0; }
        int close() override { return 0; }
        TickRecorder& rec;
    };
};

class CountingMessages final : public MessageService {
public:
    void inform(const QString&, const QString&) override { ++count; }
    bool ask(const QString&, const QString&) override { return ++count, false; }
    int count = 0;
};

struct Scenario {
    std::string name;
    int tempo;
    bool doubled;
    int beats;
};

struct Stats {
    double mean = 0, maxAbs = 0, stddev = 0;
};

Stats stats(const std::vector<double>& v)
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

bool run(const Scenario& sc)
{
    SystemClock clock;
    Settings settings;
    TickRecorder rec;
    CountingMessages messages;
    FunzioniMM mm(settings, rec, rec, rec, clock, messages);
    MetronomePanel panel(settings, mm, clock);
    panel.initialiseDefaults();
    panel.show();
    if (!mm.MidiOpen(-1))
        return false;

    panel.findChild<QScrollBar*>(QStringLiteral("MetroTempoS"))->setValue(sc.tempo);
    if (sc.doubled)
        QMetaObject::invokeMethod(panel.findChild<QLabel*>(QStringLiteral("lblX12")), "clicked");
    const double interval = settings.BeatInterval;
    rec.ticks.reserve(size_t(sc.beats));
    rec.onTick = [&] {
        if (int(rec.ticks.size()) == sc.beats)
            QMetaObject::invokeMethod(&panel, &MetronomePanel::stop, Qt::QueuedConnection);
    };

    std::printf("%s: %d BPM%s, interval %.3f s, %d beats (%.1f s)\n", sc.name.c_str(), sc.tempo,
                sc.doubled ? " x2" : "", interval, sc.beats, sc.beats * interval);
    std::fflush(stdout);
    const double cpu0 = cpuSeconds();
    const double wall0 = steadySeconds();
    panel.start();
    const double wall = steadySeconds() - wall0;
    const double cpu = cpuSeconds() - cpu0;

    const auto& t = rec.ticks;
    if (t.size() < 2) {
        std::printf("  too few ticks (%zu)\n", t.size());
        return false;
    }
    std::vector<double> jitter, offGrid;
    for (size_t i = 1; i < t.size(); ++i)
        jitter.push_back(t[i] - t[i - 1] - interval);
    for (size_t i = 0; i < t.size(); ++i)
        offGrid.push_back(t[i] - (t[0] + double(i) * interval));
    const Stats j = stats(jitter);
    const Stats g = stats(offGrid);
    const double drift = offGrid.back();
    const double ms = 1000.0;
    std::printf("  ticks %zu, first tick %.3f ms after start + one interval (start-up included)\n", t.size(),
                (t[0] - wall0 - interval) * ms);
    std::printf("  onset-to-onset jitter: mean %+.4f ms, max |%.4f| ms, stddev %.4f ms\n", j.mean * ms,
                j.maxAbs * ms, j.stddev * ms);
    std::printf("  off the beat grid: mean %+.4f ms, max |%.4f| ms; drift after %zu beats %+.4f ms\n", g.mean * ms,
                g.maxAbs * ms, t.size(), drift * ms);
    std::printf("  CPU %.3f s over %.2f s wall (%.2f%%), messages shown %d\n", cpu, wall, 100.0 * cpu / wall,
                messages.count);
    return true;
}

void usage()
{
    std::fprintf(stderr,
                 "metronome_bench [--quick] [--duration SECONDS] [--beats N]\n"
                 "  --duration  length of the 120 BPM run (default 300)\n"
                 "  --beats     beats of the 200 x2 run (default 1000)\n"
                 "  --quick     a few seconds of each\n");
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    double duration = 300;
    int beats = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            duration = 4;
            beats = 30;
        } else if (!std::strcmp(argv[i], "--duration") && i + 1 < argc) {
            duration = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--beats") && i + 1 < argc) {
            beats = std::atoi(argv[++i]);
        } else {
            usage();
            return 2;
        }
    }
    if (duration <= 0 || beats < 2) {
        usage();
        return 2;
    }
    QApplication app(argc, argv);
    bool ok = run({"steady", 120, false, std::max(2, int(std::lround(duration * 2)))});
    ok = run({"fast", 200, true, beats}) && ok;
    return ok ? 0 : 1;
}
