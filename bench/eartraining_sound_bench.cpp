// Key to sound in the ear-training window, end to end: a key press event handed to the
// window's event queue (as the window system delivers it), through the key layer and the
// window to the built-in synthesizer, and out of the sound server, where the default
// sink's monitor is recorded. Each onset is compared with the moment the event was posted.
//
//   eartraining_sound_bench [presses]
//   (needs a display, or runs offscreen, and a PulseAudio or PipeWire server)

#include "benchreport.h"
#include "benchaudio.h"
#include "benchtiming.h"
#include "core/clock.h"
#include "eartraining/frminto.h"
#include "sound/funzionimm.h"
#include "recordingsound.h"
#include "serverrecorder.h"
#include "core/settings.h"
#include "sound/systemsound.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int presses = argc > 1 ? std::atoi(argv[1]) : 40;

    KeepAwake keeper;
    Recorder recorder;
    if (!keeper.start() || !recorder.start()) {
        std::fprintf(stderr, "no sound server to record from\n");
        return 1;
    }
    // An idle null sink sleeps up to 2 s before it takes up a new stream's latency.
    runFor(2.2);

    SystemClock clock;
    SystemSound sound;
    RecordingMessages messages;
    RecordingHelp help;
    Settings settings;
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);
    if (!mm.MidiOpen(-1) || !sound.problem().isEmpty()) {
        std::fprintf(stderr, "no synthesizer: %s\n", qPrintable(sound.problem()));
        return 1;
    }
    mm.SetInstrument(115);  // woodblock: a sharp attack on every key
    settings.EarTrainingMode = 3;
    FrmInto window(mm, help);
    window.show();
    window.activateWindow();
    runFor(1.5);  // streams and the clock estimate settle

    // Z (X11 key code 52) pressed and released, at irregular moments, by posted events.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> gap(0.15, 0.25);
    std::vector<double> posted;
    for (int i = 0; i < presses; ++i) {
        runFor(gap(random));
        posted.push_back(steadySeconds());
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, 52, 0, 0));
        runFor(0.05);
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, 52, 0, 0));
    }
    runFor(0.5);
    recorder.finish();
    keeper.finish();
    recorder.date();

    const std::vector<float>& x = recorder.samples;
    std::vector<double> latencies;
    for (double t : posted) {
        const qint64 from = std::max<qint64>(recorder.frameAt(t), 0);
        const qint64 to = std::min<qint64>(from + kServerRate / 10, qint64(x.size()));
        float top = 0;
        for (qint64 i = from; i < to; ++i)
            top = std::max(top, std::abs(x[size_t(i)]));
        qint64 onset = from;
        while (onset < to && std::abs(x[size_t(onset)]) < 0.2f * top)
            ++onset;
        if (top > 0.01f && onset < to)
            latencies.push_back(recorder.timeOf(size_t(onset)) - t);
    }
    if (latencies.empty()) {
        std::printf("no onsets found\n");
        return 1;
    }
    std::printf("key press event -> sound out of the server, ear-training window, built-in synthesizer, over %zu of %d "
                "presses: median %.2f ms, p99 %.2f ms, min %.2f, max %.2f ms (goal <= 10 ms)\n",
                latencies.size(), presses, percentile(latencies, 0.5) * 1e3, percentile(latencies, 0.99) * 1e3,
                percentile(latencies, 0.0) * 1e3, percentile(latencies, 1.0) * 1e3);
    benchFigure("key press to sound ear training median", percentile(latencies, 0.5) * 1e3, "ms", Goal::AtMost, 10);
    benchFigure("key press to sound ear training p99", percentile(latencies, 0.99) * 1e3, "ms", Goal::AtMost, 10);
    return 0;
}
