/*
 * Chooses between a windowless export and the full program, looking at the raw arguments before
 * any Qt application object exists.
 */
#include "exportcommand.h"
#include "program.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // An export from the command line opens no window and needs no display.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (ExportCommand::requested(arguments)) {
            // Lives only in this branch, since Qt allows one application object at a time.
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Pentaro"));
            QTextStream errors(stderr);
            return ExportCommand::run(arguments, errors);
        }
    }

    QApplication app(argc, argv);
    Program program;
    program.window().show();
    return app.exec();
}
