#include "melodyfile.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The fuzzer's seed files, named by what the reader must do with them: "ok-" files load,
// "bad-" files are refused with a message; any other file (a case the fuzzer found) only must
// not crash the reader.
TEST(MelodyCorpus, EveryFileIsReadOrRefusedCleanly)
{
    const QDir folder(QStringLiteral(PENTARO_SOURCE_DIR "/fuzz/corpus"));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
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
            EXPECT_EQ(MelodyFormat::decode(MelodyFormat::encode(melody), again), QString());
            EXPECT_EQ(again.NoteString, melody.NoteString);
            EXPECT_EQ(again.Tempo, melody.Tempo);
        } else if (name.startsWith(QLatin1String("bad-"))) {
            EXPECT_NE(message, QString());
            EXPECT_EQ(melody, MelodyFile{}) << "a refused file leaves the melody as it was";
        }
    }
}
