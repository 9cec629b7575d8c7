// Runs the automatic drill on the real clock with no key pressed and reports how far the
// note onsets drift from their ideal times, and the CPU the loop uses meanwhile.
#include "clock.h"
#include "drillpanel.h"
#include "funzionimm.h"
#include "messageservice.h"
#include "midioutput.h"
#include "settings.h"
#include "sounds.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct OnsetRecorder final : MidiDevices, MidiFilePlayer, WavePlayer {
    explicit OnsetRecorder(const Clock& c) : clock(c) {}
    struct Out final : MidiOutput {
        OnsetRecorder& r;
        explicit Out(OnsetRecorder& rec) : r(rec) {}
        int shortMessage(quint32 m) override
        {
            if ((m & 0xF0) == 0x90 && ((m >> 16) & 0xFF) > 0)
                r.onsets.push_back(r.clock.now());
            return 0;
        }
        int reset() override { return 0; }
        int close() override { return 0; }
    };
    int count() override { return 0; }
    QString name(int) override { return {}; }
    std::unique_ptr<MidiOutput> open(int, int& error) override
    {
        error = 0;
        return std::make_unique<Out>(*this);
    }
    bool open(const QString&) override { return false; }
    int play() override { return 0; }
    int close() override { return 0; }
    QString fileErrorText(int) override { return {}; }
    void play(const QString&, bool) override {}

    const Clock& clock;
    std::vector<double> onsets;
};

struct SilentMessages final : MessageService {
    void inform(const QString&, const QString&) override {}
    bool ask(const QString&, const QString&) override { return false; }
};

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notes = 20;
    const int speed = 140;

    SystemClock clock;
    OnsetRecorder recorder(clock);
    SilentMessages messages;
    Settings settings;
    FunzioniMM mm(settings, recorder, recorder, recorder, clock, messages);
    mm.MidiOpen(-1);

    DrillPanel panel(mm);
    panel.load(QStringLiteral("/nowhere/"));
    panel.show();
    panel.setAutomaticMode();
    panel.findChild<QScrollBar*>(QStringLiteral("Slider1"))->setValue(speed);
    const double interval = 60.0 / speed;
    auto* start = panel.findChild<QPushButton*>(QStringLiteral("Start"));

    // Stop half an interval after the last note is due.
    QTimer::singleShot(int((notes - 0.5) * interval * 1000), Qt::PreciseTimer, &panel, [start] { start->click(); });
    const double cpuBefore = cpuSeconds();
    const double wallBefore = clock.now();
    start->click();
    const double wall = clock.now() - wallBefore;
    const double cpu = cpuSeconds() - cpuBefore;

    if (recorder.onsets.size() < size_t(notes)) {
        std::printf("only %zu notes shown\n", recorder.onsets.size());
        return 1;
    }
    const double t0 = recorder.onsets.front();
    double worst = 0;
    for (size_t i = 0; i < size_t(notes); ++i)
        worst = std::max(worst, std::abs(recorder.onsets[i] - (t0 + double(i) * interval)));
    const double drift = recorder.onsets[size_t(notes - 1)] - (t0 + (notes - 1) * interval);
    std::printf("automatic drill, %d notes at %d per minute (interval %.4f s)\n", notes, speed, interval);
    std::printf("drift of the last note: %+.3f ms, worst onset error: %.3f ms\n", drift * 1000, worst * 1000);
    std::printf("CPU: %.3f s over %.2f s wall = %.2f %% of one core\n", cpu, wall, 100.0 * cpu / wall);
    return 0;
}
