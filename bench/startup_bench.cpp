// The program as main() builds it: time from the start of the process to the main window's
// first paint, resident memory once the intro has played and the built-in synthesizer has
// loaded the default SoundFont, and the CPU the untouched main window uses after that.
#include "benchreport.h"
#include "benchtiming.h"
#include "app/program.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

double sinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // Field 22, counted after the command name in parentheses (which may hold spaces).
    std::size_t pos = text.rfind(')');
    for (int field = 2; field < 22 && pos != std::string::npos; ++field)
        pos = text.find(' ', pos + 1);
    const double started = std::stod(text.substr(pos + 1)) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started;
}

class FirstPaint final : public QObject {
public:
    double at = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (at < 0 && (event->type() == QEvent::Paint || event->type() == QEvent::Expose))
            at = sinceProcessStart();
        return false;
    }
};

}

int main(int argc, char** argv)
{
    constexpr double kSettle = 4.5;  // first activation, the 2.2 s intro, the MIDI output opened
    constexpr double kIdle = 10;
    QApplication app(argc, argv);
    Program program;
    MainWindow& window = program.window();
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.show();

    double idleCpu0 = 0;
    double rss = 0;
    QTimer::singleShot(int(kSettle * 1000), [&] {
        rss = residentMegabytes();
        idleCpu0 = cpuSeconds();
    });
    QTimer::singleShot(int((kSettle + kIdle) * 1000), &app, &QApplication::quit);
    app.exec();
    const double idle = 100.0 * (cpuSeconds() - idleCpu0) / kIdle;
    SynthEngine& synth = program.sound().synth();
    const bool soundFont = synth.hasSoundFont();

    std::printf("SoundFont %s; platform %s\n", soundFont ? qPrintable(synth.soundFont()) : "none",
                qPrintable(QGuiApplication::platformName()));
    bool ok = benchFigure("start-up to main window shown", paint.at, "s", Goal::AtMost, 0.5);
    ok = benchFigure("resident memory, default SoundFont", rss, "MB", Goal::AtMost, 80) && ok;
    ok = benchFigure("idle CPU, main window", idle, "%core", Goal::AtMost, 1) && ok;
    return ok && soundFont ? 0 : 1;
}
