// CPU of the composer window: idle (nothing to do but wait for the student) and while it
// plays a melody on the real clock into the recording output.
#include "benchreport.h"
#include "benchtiming.h"
#include "core/clock.h"
#include "composer/frmcomposer.h"
#include "sound/funzionimm.h"
#include "recordingsound.h"
#include "core/settings.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Read from the steady clock, so a change of the system time cannot distort an interval; only
// differences mean anything.
double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

// The exit status follows the idle figure alone; the playing and editing figures are only
// reported.
int main(int argc, char** argv)
{
    // Has to come before QApplication is constructed, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SystemClock clock;
    RecordingSound sound(clock);
    RecordingMessages messages;
    RecordingHelp help;
    Settings settings;
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);
    mm.MidiOpen(-1);
    FrmComposer window(mm, help);
    window.show();
    window.activateWindow();
    // Half a second of events first, so that showing and activating the window does not count as
    // idle use.
    clock.runEventsUntil(clock.now() + 0.5);

    constexpr double kIdleSeconds = 5;
    double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    QTimer::singleShot(int(kIdleSeconds * 1000), &app, &QApplication::quit);
    app.exec();
    // The CPU time covers all threads of the process, so the percentage of one core could exceed
    // 100.
    const double idle = (cpuSeconds() - cpu0) / (wallSeconds() - wall0) * 100;
    std::printf("composer idle:    %.2f %% of a core (goal <= 1 %%)\n", idle);

    // 40 eighth notes at 240 a minute: 5 s of playing.
    MelodyModel& m = window.model();
    for (int i = 0; i < 40; ++i)
        m.append(QString::number(60 + i % 12), 0.5, QStringLiteral("n"));
    m.Nini = 0;
    m.Nfine = qint16(m.Nt() - 1);
    m.Tempo = 240;
    // Drops what was recorded so far, so the message count printed below belongs to this playing.
    sound.clear();
    cpu0 = cpuSeconds();
    wall0 = wallSeconds();
    // The clocks are read as soon as click returns, so the figures rely on the melody being played
    // inside the click.
    window.findChild<QPushButton*>(QStringLiteral("cmdPlay"))->click();
    const double wall = wallSeconds() - wall0;
    const double playing = (cpuSeconds() - cpu0) / wall * 100;
    std::printf("composer playing: %.2f %% of a core over %.3f s (40 events, %zu messages)\n", playing, wall,
                sound.messages().size());
    benchFigure("idle CPU composer", idle, "%core", Goal::AtMost, 1);
    benchFigure("CPU composer playing", playing, "%core", Goal::AtMost, 1);

    // Edits through the window's own buttons on a melody one short of the most it holds.
    QString notes, rits, atVals;
    // One place stays free for the insertion below, and the edits come in insert and delete pairs
    // so that they do not pile up against the limit.
    for (int i = 0; i < MelodyModel::MaxEvents - 1; ++i) {
        notes += QStringLiteral("60;");
        rits += QStringLiteral("1;");
        atVals += QStringLiteral("n;");
    }
    m.SplitMelody(notes, rits, atVals);
    m.Nini = 0;
    m.Nfine = qint16(m.Nt() - 1);
    window.entry().ActiveNote = 62;
    auto clickMs = [&](const char* name) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        // The clock starts after the button has been looked up, so the search is not timed. Events
        // that the click leaves in the queue are not timed either.
        const double start = wallSeconds();
        button->click();
        return (wallSeconds() - start) * 1000;
    };
    // The slowest of 40 clicks counts, 20 on each button, so a single slow edit is enough to miss
    // the goal.
    double worst = 0;
    for (int i = 0; i < 20; ++i) {
        worst = std::max(worst, clickMs("cmdInsNota"));
        worst = std::max(worst, clickMs("cmdCanc"));
    }
    std::printf("composer edit on %d events (Ins. Nota, Canc.): worst %.3f ms (goal <= 1 ms)\n",
                MelodyModel::MaxEvents, worst);
    benchFigure("composer edit on 32767 events worst", worst, "ms", Goal::AtMost, 1);
    return idle <= 1.0 ? 0 : 1;
}
