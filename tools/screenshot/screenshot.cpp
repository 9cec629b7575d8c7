// Renders Pentaro's main window into a PNG for the README, without a display or a sound
// card: pentaro_screenshot OUTPUT.png
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "core/helpservice.h"
#include "app/mainwindow.h"
#include "core/messageservice.h"
#include "sound/midioutput.h"
#include "core/settings.h"
#include "sound/sounds.h"

#include <QAction>
#include <QApplication>
#include <QStyleFactory>

#include <cstdio>

namespace {
// One object fills all three sound roles, with no devices and each open refused, so the window can
// be built without sound hardware.
struct Silence final : MidiDevices, MidiFilePlayer, WavePlayer {
    int count() override { return 0; }
    QString name(int) override { return {}; }
    std::unique_ptr<MidiOutput> open(int, int& error) override
    {
        error = MidiError::NoAudioDevice;
        return nullptr;
    }
    bool open(const QString&) override { return false; }
    int play() override { return 0; }
    int close() override { return 0; }
    QString fileErrorText(int) override { return {}; }
    void play(const QString&, bool) override {}
};

struct NoHelp final : HelpService {
    void showTopic(int) override {}
};

// Answers each question with no and shows nothing, so neither call can block on a dialog.
struct Quiet final : MessageService {
    void inform(const QString&, const QString&) override {}
    bool ask(const QString&, const QString&) override { return false; }
};
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // Must come before QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Locals are destroyed in reverse order, so the window goes before the services it was built
    // on, and app goes last.
    SystemClock clock;
    Silence sound;
    Quiet messages;
    Settings settings;
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);
    NoHelp help;
    MainWindow window(mm, help, QStringLiteral("/nowhere/"));
    window.resize(1000, 680);
    window.show();
    QApplication::processEvents();
    // If no such action is found, the picture is still taken.
    if (auto* metronome = window.findChild<QAction*>(QStringLiteral("mnuMetro")))
        metronome->trigger();
    // Lets the window handle what the trigger queued before it is grabbed.
    QApplication::processEvents();
    // The file suffix decides the image format; a failed save gives exit code 1.
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
