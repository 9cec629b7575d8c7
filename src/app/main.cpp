#include "program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Program::setUpApplication();
    Program program;
    program.window().show();
    return app.exec();
}
