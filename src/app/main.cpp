#include "apppaths.h"
#include "clock.h"
#include "exportcommand.h"
#include "funzionimm.h"
#include "helpsystem.h"
#include "mainwindow.h"
#include "messageservice.h"
#include "programicon.h"
#include "midiinput.h"
#include "rtmididevices.h"
#include "settings.h"
#include "systemsound.h"
#include "textformat.h"

#include <QApplication>
#include <QTextStream>
#include <QTranslator>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    // An export from the command line opens no window and needs no display.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (ExportCommand::requested(arguments)) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Pentaro"));
            QTextStream errors(stderr);
            return ExportCommand::run(arguments, errors);
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pentaro"));
    QApplication::setOrganizationName(QStringLiteral("Pentaro"));
    QApplication::setWindowIcon(programIcon());
    // The answer buttons are told apart by colour; Fusion paints button colours everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    useProgramLocale();
    const std::unique_ptr<QTranslator> toolkitTexts = italianToolkitTexts();
    if (toolkitTexts)
        QApplication::installTranslator(toolkitTexts.get());

    SystemClock clock;
    QtMessageService messages;
    SystemSound sound;
    Settings settings;
    AppPaths::libraryFolder();  // the melody library exists from the first run on
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);
    RtMidiInputPorts inputPorts;
    MidiInput input(inputPorts);
    mm.setMidiInput(&input);
    input.start();

    HelpSystem help(AppPaths::helpFolder());
    MainWindow window(mm, help, AppPaths::soundFolder());
    window.setStartupProblemSource([&sound] { return sound.problem(); });
    window.show();
    const int result = app.exec();
    mm.MidiClose();
    return result;
}
