// Times the export of a melody of 32767 events as a standard MIDI file and as MusicXML,
// each written to a file, the median of several runs; and how soon the MusicXML of the
// longest melody the reader accepts, 32767 events of a thousand quarters, is refused.
#include "benchreport.h"
#include "benchtiming.h"
#include "library/exportedmelody.h"
#include "library/melodyfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Every value and articulation the editor writes, sharps, rests and tied values among them.
MelodyFile longest()
{
    const char* durations[] = {"1", "0,5", "0,333333333333333", "1,5", "0,25", "5", "0,75", "0,0625"};
    const char* letters[] = {"n", "s", "t", "a", "p", "n", "s"};
    MelodyFile m;
    for (int i = 0; i < MelodyFormat::MaxEvents; ++i) {
        const char* letter = letters[i % 7];
        m.NoteString += letter[0] == 'p' ? QStringLiteral("00;") : QString::number(36 + i % 60) + QLatin1Char(';');
        m.NoteRitString += QString::fromLatin1(durations[i % 8]) + QLatin1Char(';');
        m.NoteAtValString += QString::fromLatin1(letter) + QLatin1Char(';');
    }
    m.Tempo = 120;
    m.Instrument = 0;
    return m;
}

MelodyFile longestAccepted()
{
    MelodyFile m;
    for (int i = 0; i < MelodyFormat::MaxEvents; ++i) {
        m.NoteString += QStringLiteral("60;");
        m.NoteRitString += QStringLiteral("1000;");
        m.NoteAtValString += QStringLiteral("n;");
    }
    return m;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const MelodyFile melody = longest();
    constexpr double goalMs = 200;
    // The score goes through QXmlStreamWriter, a call into the device for every tag and
    // text; half a second is still quick for a file the user saves.
    constexpr double scoreGoalMs = 500;
    for (const auto& [name, goal] : {std::pair{"melodia.mid", goalMs}, std::pair{"melodia.musicxml", scoreGoalMs}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        bool failed = false;
        const double ms = medianMs(9, [&] { failed |= !MelodyExport::write(melody, path).isEmpty(); });
        std::printf("export of %d events to %-16s %7.1f ms  (goal %.0f ms)  %lld KB%s\n", MelodyFormat::MaxEvents,
                    name, ms, goal, QFileInfo(path).size() / 1024, failed ? "  WRITE FAILED" : "");
        benchFigure(std::string("export 32767 events to ") + name, failed ? 1e9 : ms, "ms", Goal::AtMost, goal);
    }
    const MelodyFile refused = longestAccepted();
    const QString path = dir.filePath(QStringLiteral("lunga.musicxml"));
    bool written = false;
    const double ms = medianMs(9, [&] { written |= MelodyExport::write(refused, path).isEmpty(); });
    std::printf("refusal of 32767 events of 1000 quarters %7.1f ms  (goal %.0f ms)%s\n", ms, goalMs,
                written ? "  WRITTEN" : "");
    benchFigure("refusal of MusicXML of 32767 events of 1000 quarters", written ? 1e9 : ms, "ms", Goal::AtMost, goalMs);
    return 0;
}
