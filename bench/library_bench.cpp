// Times the save and the load of a melody of 32767 events and the listing of a library
// folder of 1000 melodies, each the median of several runs.
#include "benchreport.h"
#include "benchtiming.h"
#include "library/librarybrowser.h"
#include "library/melodyfile.h"
#include "core/messageservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Every duration the editor writes, triplets among them, so the lines are as long as they get.
MelodyFile longest()
{
    const char* durations[] = {"1", "0,5", "0,666666666666667", "0,25", "1,5", "0,166666666666667"};
    const char* letters[] = {"n", "s", "t", "a", "p"};
    MelodyFile m;
    for (int i = 0; i < MelodyFormat::MaxEvents; ++i) {
        // The test i % 5 == 4 picks the same events as the letter p at index 4 below, so event 4
        // is written as 00 with p and event 5 as 41 with n. Other pitches stay within 36 to 95.
        m.NoteString += i % 5 == 4 ? QStringLiteral("00;") : QString::number(36 + i % 60) + QLatin1Char(';');
        // Six durations against five letters share no factor, so each duration meets each letter
        // once in every 30 events.
        m.NoteRitString += QLatin1String(durations[i % 6]) + QLatin1Char(';');
        m.NoteAtValString += QLatin1String(letters[i % 5]) + QLatin1Char(';');
    }
    m.Tempo = 120;
    // One mark over the whole melody plus the 255 from the loop make the 256 bookmarks that the
    // report prints.
    QStringList marks{QStringLiteral("1 ÷ 32767 ÷ Tutto")};
    for (int i = 1; i < 256; ++i)
        marks << QStringLiteral("%1 ÷ %2 ÷ Riferimento%3").arg(i).arg(i + 100).arg(i % 10);
    m.Bookmarks = marks;
    return m;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Lunga.mel");
    const MelodyFile melody = longest();

    bool ok = true;
    // The call stands before && ok so that it still runs after an earlier failure; a true result
    // from save counts as failure.
    const double save = medianMs(15, [&] { ok = !MelodyFormat::save(path, melody) && ok; });
    MelodyFile read;
    const double load = medianMs(15, [&] { ok = MelodyFormat::load(path, read).isEmpty() && ok; });
    // Compares what the last load left in read.
    ok = ok && read == melody;

    // A subfolder keeps Lunga.mel out of the count of 1000.
    const QString folder = dir.path() + QStringLiteral("/Melodie/");
    QDir().mkpath(folder);
    // 7919 and 1000 share no factor, so the names take each number from 0 to 999 once, out of
    // order: 0, 919, 838.
    for (int i = 0; i < 1000; ++i)
        MelodyFormat::save(folder + QStringLiteral("Melodia %1.mel").arg((i * 7919) % 1000), MelodyFile{});
    struct Silent final : MessageService {
        void inform(const QString&, const QString&) override {}
        bool ask(const QString&, const QString&) override { return false; }
    } silent;
    QString current;
    LibraryBrowser browser(silent, current, folder);
    qsizetype listed = 0;
    const double listing = medianMs(15, [&] { listed = browser.entries().size(); });
    ok = ok && listed == 1000;

    std::printf("save, 32767 events + 256 bookmarks (%lld bytes): %.1f ms (goal <= 100 ms)\n",
                static_cast<long long>(QFileInfo(path).size()), save);
    std::printf("load, the same file: %.1f ms (goal <= 100 ms)\n", load);
    std::printf("listing a folder of 1000 melodies: %.2f ms (goal <= 50 ms)\n", listing);
    benchFigure("save 32767 events", save, "ms", Goal::AtMost, 100);
    benchFigure("load 32767 events", load, "ms", Goal::AtMost, 100);
    benchFigure("list 1000 melodies", listing, "ms", Goal::AtMost, 50);
    if (!ok)
        std::printf("FAILED: the file did not come back as written, or the listing was short\n");
    // The exit code reflects correctness only; a missed time goal leaves it at 0.
    return ok ? 0 : 1;
}
