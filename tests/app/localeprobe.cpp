// Prints the number texts the program would show and write, with the locale it picks at
// start-up from the environment it is given.
#include "composer/melodymodel.h"
#include "core/textformat.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    useProgramLocale();
    const QString line = percentText(0.75) + QLatin1Char('|') + MelodyModel::durationText(0.5, QLocale())
        + QLatin1Char('|') + MelodyModel::durationText(2.0 / 3.0, QLocale());
    std::printf("%s\n", line.toUtf8().constData());
    return 0;
}
