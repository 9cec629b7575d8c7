/*
 * Runs the melody reader over the seed files on disk and compares each outcome with what the file
 * name promises. Every file is decoded into a fresh melody, and the name's prefix then selects the
 * checks: a second round through the writer for accepted files, an exact message from the table
 * for refused ones. Files with other names get no check beyond the decoding itself.
 */
#include "library/melodyfile.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

// The fuzzer's seed files, named by what the reader must do with them: "ok-" files load,
// "bad-" files are refused with the message of their failure; any other file (a case the
// fuzzer found) only must not crash the reader.
TEST(MelodyCorpus, EveryFileIsReadOrRefusedCleanly)
{
    const QDir folder(QStringLiteral(PENTARO_SOURCE_DIR "/fuzz/corpus"));
    const QString corrupt = QStringLiteral("File corrotto !!!");
    const QString binary = corrupt + QStringLiteral("\r\nIl file contiene dati binari: non è una melodia.");
    const QString incomplete = QStringLiteral("62\r\nLettura oltre la fine del file: il file è incompleto.");
    const QString invalid = QStringLiteral("380\r\nValore non valido.");
    const QString notANumber = QStringLiteral("13\r\nIl testo letto non è un numero.");
    // Keyed by file name, so a new "bad-" file needs a row here before the test passes. Messages
    // about one note count from 1 and quote the rejected text as it stands, blanks included: "
    // nan".
    const std::map<QString, QString> refusals = {
        {"bad-binary.mel", binary},
        {"bad-counts-differ.mel", corrupt},
        {"bad-duration-both-separators.mel", corrupt + "\r\nLa nota 1 ha una durata non valida: \"1.000,5\"."},
        {"bad-duration-inf.mel", corrupt + "\r\nLa nota 1 ha una durata non valida: \"inf\"."},
        {"bad-duration-nan.mel", corrupt + "\r\nLa nota 1 ha una durata non valida: \" nan\"."},
        {"bad-empty.mel", incomplete},
        {"bad-four-lines.mel", incomplete},
        {"bad-instrument-200.mel", invalid},
        {"bad-instrument-text.mel", notANumber},
        {"bad-midi-file.mel", binary},
        {"bad-pitch-negative.mel", corrupt + "\r\nLa nota 1 ha un'altezza non valida: \"-1\"."},
        {"bad-pitch.mel", corrupt + "\r\nLa nota 1 ha un'altezza non valida: \"6x\"."},
        {"bad-tempo-300.mel", invalid},
        {"bad-tempo-huge.mel", QStringLiteral("6\r\nNumero fuori dai limiti consentiti.")},
        {"bad-tempo-text.mel", notANumber},
        {"bad-too-many-bookmarks.mel", QStringLiteral("Troppi riferimenti: al massimo 256 !!!")},
        {"bad-too-many-events.mel", QStringLiteral("Melodia troppo lunga: al massimo 32767 note !!!")},
    };
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // A wrong or missing folder gives an empty list, and the loop below would then pass without
    // testing anything.
    ASSERT_GE(names.size(), 20);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        MelodyFile melody;
        const QString message = MelodyFormat::decode(file.readAll(), melody);
        if (name.startsWith(QLatin1String("ok-"))) {
            EXPECT_EQ(message, QString());
            MelodyFile again;
            // The bytes written may differ from the seed file, for instance in line ends, so the
            // comparison is between decoded melodies and not between files.
            EXPECT_EQ(MelodyFormat::decode(MelodyFormat::encode(melody), again), QString());
            EXPECT_EQ(again.NoteString, melody.NoteString);
            EXPECT_EQ(again.Tempo, melody.Tempo);
        } else if (name.startsWith(QLatin1String("bad-"))) {
            const auto told = refusals.find(name);
            // Asserted, not expected, because told is dereferenced on the next line.
            ASSERT_NE(told, refusals.end()) << "a refused seed file needs its message in the table";
            EXPECT_EQ(message, told->second);
            EXPECT_EQ(melody, MelodyFile{}) << "a refused file leaves the melody as it was";
        }
    }
}
