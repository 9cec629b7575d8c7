// Runs the automatic drill on the real clock with no key pressed and reports how far the
// note onsets drift from their ideal times, and the CPU the loop uses meanwhile.
#include "benchreport.h"
#include "benchtiming.h"
#include "core/clock.h"
#include "drill/drillpanel.h"
#include "sound/funzionimm.h"
#include "recordingsound.h"
#include "core/settings.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notes = 20;
    const int speed = 140;

    SystemClock clock;
    RecordingSound recorder(clock);
    RecordingMessages messages;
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

    // The synthesizer places a note by the moment it is stamped with; the send shows how
    // late the loop woke.
    std::vector<double> onsets;
    double worstLate = 0;
    for (const auto& m : recorder.messages())
        if (m.status() == 0x90 && m.data2() > 0) {
            onsets.push_back(m.stamp);
            worstLate = std::max(worstLate, m.time - m.stamp);
        }
    if (onsets.size() < size_t(notes)) {
        std::printf("only %zu notes shown\n", onsets.size());
        return 1;
    }
    const double t0 = onsets.front();
    double worst = 0;
    for (size_t i = 0; i < size_t(notes); ++i)
        worst = std::max(worst, std::abs(onsets[i] - (t0 + double(i) * interval)));
    const double drift = onsets[size_t(notes - 1)] - (t0 + (notes - 1) * interval);
    std::printf("automatic drill, %d notes at %d per minute (interval %.4f s)\n", notes, speed, interval);
    std::printf("drift of the last note: %+.3f ms, worst onset error: %.3f ms\n", drift * 1000, worst * 1000);
    std::printf("sent after its deadline: at most %.3f ms\n", worstLate * 1000);
    std::printf("CPU: %.3f s over %.2f s wall = %.2f %% of one core\n", cpu, wall, 100.0 * cpu / wall);
    benchFigure("automatic drill drift, last note", std::abs(drift) * 1000, "ms", Goal::AtMost, 1);
    benchFigure("automatic drill worst onset", worst * 1000, "ms", Goal::AtMost, 1.33);
    benchFigure("automatic drill send after deadline, worst", worstLate * 1000, "ms");
    benchFigure("automatic drill CPU", 100.0 * cpu / wall, "%core", Goal::AtMost, 1);
    return 0;
}
