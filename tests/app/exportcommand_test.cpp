/*
 * Runs the built program with --export as a separate process and checks its exit code, its error
 * output and the file it leaves. The fixture saves a small melody to a temporary folder, and the
 * expected bytes come from calling the encoders in the test itself. The exit codes told apart are
 * 0 for success, 1 for a failed export and 2 for wrong arguments.
 */
#include "library/melodyfile.h"
#include "library/midiexport.h"
#include "library/musicxmlexport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode;
    QString errors;
};

// The built program, run as a user runs it, with no display at all.
Outcome pentaro(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the display variables and the platform override gone, an export that needed a window
    // system could not borrow the one of the session running the tests.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PENTARO_EXECUTABLE), arguments);
    EXPECT_TRUE(p.waitForFinished(30000));
    // A crash becomes -1, which differs from the codes the tests expect.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing export shows up as a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ExportCommand : ::testing::Test {
    QTemporaryDir dir;
    MelodyFile melody;
    QString input;

    void SetUp() override
    {
        melody.NoteString = QStringLiteral("60;62;64;");
        // Durations are written with a decimal comma, and the three lists hold one entry per note.
        melody.NoteRitString = QStringLiteral("1;0,5;1,5;");
        melody.NoteAtValString = QStringLiteral("n;s;t;");
        melody.Tempo = 90;
        input = dir.filePath(QStringLiteral("Prova.mel"));
        // save() gives back an error, so false means the melody was written.
        ASSERT_FALSE(MelodyFormat::save(input, melody));
    }
};

TEST_F(ExportCommand, WritesEitherFormatByTheExtensionWithNoWindow)
{
    const QString mid = dir.filePath(QStringLiteral("out.mid"));
    const QString xml = dir.filePath(QStringLiteral("out.musicxml"));
    Outcome r = pentaro({QStringLiteral("--export"), input, mid});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(contents(mid), MidiExport::encode(melody));
    r = pentaro({QStringLiteral("--export"), input, xml});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // The score's title is the base name of the output, "out", not that of the input, "Prova".
    EXPECT_EQ(contents(xml), MusicXmlExport::encode(melody, QStringLiteral("out")));
}

TEST_F(ExportCommand, ScoreTooLongIsRefusedWithExitOneAndTheMidiFileIsWritten)
{
    // What the reader accepts at most: 32767 events of a thousand quarters each.
    MelodyFile longest;
    for (int i = 0; i < MelodyFormat::MaxEvents; ++i) {
        longest.NoteString += QStringLiteral("60;");
        longest.NoteRitString += QStringLiteral("1000;");
        longest.NoteAtValString += QStringLiteral("n;");
    }
    const QString in = dir.filePath(QStringLiteral("Lunga.mel"));
    ASSERT_FALSE(MelodyFormat::save(in, longest));
    const QString xml = dir.filePath(QStringLiteral("out.musicxml"));
    Outcome r = pentaro({QStringLiteral("--export"), in, xml});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(MusicXmlExport::tooLongMessage())) << r.errors.toStdString();
    // A refused export must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(xml));
    // The same melody is then exported as MIDI, which shows that the limit belongs to the MusicXML
    // format and not to the reader.
    const QString mid = dir.filePath(QStringLiteral("out.mid"));
    r = pentaro({QStringLiteral("--export"), in, mid});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(QFile::exists(mid));
}

TEST_F(ExportCommand, UnreadableMelodyGivesTheReadersMessageAndExitOne)
{
    const QString out = dir.filePath(QStringLiteral("out.mid"));
    // The input does not exist, so the failure comes from reading and the target must not be
    // created.
    Outcome r = pentaro({QStringLiteral("--export"), dir.filePath(QStringLiteral("manca.mel")), out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(FileError{FileError::FileNotFound}.description())) << r.errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    QFile bad(dir.filePath(QStringLiteral("rotto.mel")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Two notes and two values but just one duration: the lists disagree in length, and the reader
    // has to call the file corrupt.
    bad.write("60;62;\r\n1;\r\nn;n;\r\n 60 \r\n 16 \r\n");
    bad.close();
    r = pentaro({QStringLiteral("--export"), bad.fileName(), out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(MelodyFormat::corruptMessage())) << r.errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ExportCommand, UnwritableTargetAndWrongArgumentsAreReported)
{
    // The folder "manca" does not exist, which gives a different message from a missing input
    // file.
    Outcome r = pentaro({QStringLiteral("--export"), input, dir.filePath(QStringLiteral("manca/out.mid"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(FileError{FileError::PathNotFound}.description())) << r.errors.toStdString();
    // An extension that is neither format counts as wrong usage: the usage text and exit code 2,
    // though the input is readable.
    r = pentaro({QStringLiteral("--export"), input, dir.filePath(QStringLiteral("out.txt"))});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.errors.startsWith(QStringLiteral("Uso: pentaro --export")));
    // The target is left out altogether.
    r = pentaro({QStringLiteral("--export"), input});
    EXPECT_EQ(r.exitCode, 2);
}

}
