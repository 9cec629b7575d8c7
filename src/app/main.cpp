#include "apppaths.h"
#include "clock.h"
#include "funzionimm.h"
#include "helpsystem.h"
#include "mainwindow.h"
#include "messageservice.h"
#include "settings.h"
#include "systemsound.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pentaro"));
    QApplication::setOrganizationName(QStringLiteral("Pentaro"));
    // The answer buttons are told apart by colour; Fusion paints button colours everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    SystemClock clock;
    QtMessageService messages;
    SystemSound sound;
    Settings settings;
    AppPaths::libraryFolder();  // the melody library exists from the first run on
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);

    HelpSystem help(AppPaths::helpFolder());
    MainWindow window(mm, help, AppPaths::soundFolder());
    window.setStartupProblemSource([&sound] { return sound.problem(); });
    window.show();
    const int result = app.exec();
    mm.MidiClose();
    return result;
}
