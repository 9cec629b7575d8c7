// Long runs on the virtual clock: the metronome for an hour, a melody looping for an hour
// and 10 000 answers in the note-reading drill. Time only moves when the program waits, so
// an hour takes seconds; what is measured is the program's own growth in memory and the
// drift of the deadlines it stamps its notes with (the audio side is measured on the real
// clock by metronome_bench and playback_bench).
#include "benchmelody.h"
#include "benchreport.h"
#include "drillpanel.h"
#include "funzionimm.h"
#include "metronomepanel.h"
#include "recordingsound.h"
#include "settings.h"
#include "virtualclock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>
#include <cstring>
#include <cstdio>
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

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = metronomeHour();
    ok = melodyLoopHour() && ok;
    ok = drillAnswers() && ok;
    return ok ? 0 : 1;
}
