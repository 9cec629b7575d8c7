// The ear-training window on the real clock: the CPU it uses while open and idle, and how
// long a key press event takes to reach the MIDI output layer as a note-on (and a release
// as its note-off), through the application's event queue, the key layer and the window.
//
//   eartraining_bench [idle-seconds] [presses]
#include "benchreport.h"
#include "benchtiming.h"
#include "core/clock.h"
#include "eartraining/frminto.h"
#include "sound/funzionimm.h"
#include "recordingsound.h"
#include "core/settings.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int presses = argc > 2 ? std::atoi(argv[2]) : 2000;

    SystemClock clock;
    RecordingSound recorder(clock);
    RecordingMessages messages;
    RecordingHelp help;
    Settings settings;
    FunzioniMM mm(settings, recorder, recorder, recorder, clock, messages);
    mm.MidiOpen(-1);
    settings.EarTrainingMode = 3;

    FrmInto window(mm, help);
    window.show();
    window.activateWindow();
    // Let it settle (first paint, activation), then measure the idle window.
    auto runFor = [](double seconds) {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(0.5);
    const double cpuBefore = cpuSeconds();
    const double wallBefore = clock.now();
    runFor(idleSeconds);
    const double wall = clock.now() - wallBefore;
    const double cpu = cpuSeconds() - cpuBefore;

    // Press and release Z (X11 key code 52) by posted events, as the window system delivers them.
    std::vector<double> onLatency, offLatency;
    for (int i = 0; i < presses; ++i) {
        for (const bool press : {true, false}) {
            recorder.clear();
            const double sentAt = clock.now();
            QCoreApplication::postEvent(&window, new QKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Z,
                                                               Qt::NoModifier, 52, 0, 0));
            QCoreApplication::processEvents();
            const auto sent = recorder.messages();
            if (sent.empty()) {
                std::printf("key %s reached no MIDI message\n", press ? "press" : "release");
                return 1;
            }
            (press ? onLatency : offLatency).push_back(sent.front().time - sentAt);
        }
    }

    std::printf("ear-training window open and idle for %.1f s: %.3f s CPU = %.2f %% of one core (goal <= 1 %%)\n",
                wall, cpu, 100.0 * cpu / wall);
    for (const auto& [name, v] : {std::pair{"press -> note-on ", onLatency}, std::pair{"release -> note-off", offLatency}})
        std::printf("%s over %d keys: median %.1f us, p99 %.1f us, max %.1f us (goal p99 <= 1 ms)\n", name, presses,
                    percentile(v, 0.5) * 1e6, percentile(v, 0.99) * 1e6, percentile(v, 1.0) * 1e6);
    std::fflush(stdout);
    benchFigure("idle CPU ear training", 100.0 * cpu / wall, "%core", Goal::AtMost, 1);
    benchFigure("key press to note-on p50", percentile(onLatency, 0.5) * 1e3, "ms", Goal::AtMost, 1);
    benchFigure("key press to note-on p99", percentile(onLatency, 0.99) * 1e3, "ms", Goal::AtMost, 1);
    benchFigure("key release to note-off p99", percentile(offLatency, 0.99) * 1e3, "ms", Goal::AtMost, 1);
    return 0;
}
