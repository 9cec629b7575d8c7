/*
 * Tests the melody file format from bytes to disk: the exact text written, the variants accepted
 * on reading, the message for each kind of bad file, and saves that fail. Decoding and loading
 * return a message that is empty on success, while saving returns an error value that converts to
 * false on success. A melody passed to the reader must be replaced whole or not at all, so the
 * failure tests start from a known melody and compare it afterwards. The two sample melodies below
 * serve as new and old content throughout.
 */
#include "library/melodyfile.h"
#include "qtprint.h"
#include "scratchmedium.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three notes, with one ";" after each item in the three parallel lists. Bookmarks stays unset,
// which is distinct from an empty list.
MelodyFile example()
{
    MelodyFile m;
    m.NoteString = "60;62;64;";
    m.NoteRitString = "1;1;1;";
    m.NoteAtValString = "n;n;n;";
    m.Tempo = 90;
    m.Instrument = 16;
    return m;
}

// Differs from example() in every field, so a reader that overwrites only part of the melody
// before failing is noticed. Its duration "0,5" has a decimal comma.
MelodyFile previous()
{
    MelodyFile m;
    m.NoteString = "72;00;";
    m.NoteRitString = "0,5;2;";
    m.NoteAtValString = "a;p;";
    m.Tempo = 120;
    m.Instrument = 0;
    m.Bookmarks = QStringList{QStringLiteral("1 ÷ 2 ÷ Tutto")};
    return m;
}

TEST(MelodyFile, TheExampleByteForByte)
{
    // The two numbers are written with a blank on each side, and every line, the last included,
    // ends in CR LF.
    EXPECT_EQ(MelodyFormat::encode(example()), QByteArray("60;62;64;\r\n1;1;1;\r\nn;n;n;\r\n 90 \r\n 16 \r\n"));

    MelodyFile marked = example();
    marked.Bookmarks = QStringList{QStringLiteral("1 ÷ 3 ÷ Tutto"), QStringLiteral("2 ÷ 3 ÷ Coda")};
    // Bookmarks form a sixth line in single-byte text, where "÷" is the one byte F7, and each
    // entry ends with ";".
    EXPECT_EQ(MelodyFormat::encode(marked), QByteArray("60;62;64;\r\n1;1;1;\r\nn;n;n;\r\n 90 \r\n 16 \r\n"
                                                       "1 \xF7 3 \xF7 Tutto;2 \xF7 3 \xF7 Coda;\r\n"));

    marked.Bookmarks = QStringList{};
    EXPECT_EQ(MelodyFormat::encode(marked), MelodyFormat::encode(example())) << "no sixth line for no bookmarks";
}

TEST(MelodyFile, ReadsWhatItWritesAndWhatEditorsWrite)
{
    MelodyFile marked = example();
    marked.Bookmarks = QStringList{QStringLiteral("1 ÷ 3 ÷ Tutto"), QStringLiteral("2 ÷ 3 ÷ Città")};
    MelodyFile read;
    ASSERT_EQ(MelodyFormat::decode(MelodyFormat::encode(marked), read), QString());
    EXPECT_EQ(read, marked);

    // Accepted variants: bare LF, no final line break, numbers without blanks, and lists without
    // the last ";". The last form still equals example(), so the reader puts the closing ";" back.
    const QByteArray plain[] = {
        "60;62;64;\n1;1;1;\nn;n;n;\n 90 \n 16 \n",
        "60;62;64;\n1;1;1;\nn;n;n;\n 90 \n 16",
        "60;62;64;\r\n1;1;1;\r\nn;n;n;\r\n90\r\n16",
        "60;62;64\r\n1;1;1\r\nn;n;n\r\n90\r\n16",
    };
    for (const QByteArray& bytes : plain) {
        MelodyFile m;
        EXPECT_EQ(MelodyFormat::decode(bytes, m), QString()) << bytes.constData();
        EXPECT_EQ(m, example()) << bytes.constData();
    }

    // A text editor here writes UTF-8, with or without a byte-order mark: its "÷" is two
    // bytes, which single-byte text never holds in a valid sequence after a space.
    for (const QByteArray& head : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        MelodyFile m;
        const QByteArray edited = head + "60;62;64;\n1;1;1;\nn;n;n;\n 90 \n 16 \n"
                                         "1 \xC3\xB7 3 \xC3\xB7 Tutto;2 \xC3\xB7 3 \xC3\xB7 Citt\xC3\xA0;\n";
        EXPECT_EQ(MelodyFormat::decode(edited, m), QString());
        EXPECT_EQ(m, marked) << (head.isEmpty() ? "UTF-8" : "UTF-8 with a mark");
    }

    // Names whose single bytes happen to form valid UTF-8 ("ß‡" is DF 87, "É’" is C9 92)
    // read back as written: the "÷" of every entry keeps the saved file single-byte text.
    for (const QString& name : {QStringLiteral("Straß‡"), QStringLiteral("CAFÉ’"), QStringLiteral("È»")}) {
        MelodyFile named = example();
        named.Bookmarks = QStringList{QStringLiteral("1 ÷ 3 ÷ Tutto"), QStringLiteral("2 ÷ 3 ÷ ") + name};
        MelodyFile m;
        EXPECT_EQ(MelodyFormat::decode(MelodyFormat::encode(named), m), QString());
        EXPECT_EQ(m, named) << name.toStdString();
    }
}

TEST(MelodyFile, ReaderRules)
{
    const QByteArray head = "60;62;64;\r\n1;1;1;\r\nn;n;n;\r\n 90 \r\n";
    // Each tail completes the four lines of head with the instrument and what may follow. Text
    // after a ";" in the instrument line is ignored: " 25;x" gives 25. A sixth line of plain words
    // leaves the bookmarks unset, an empty one gives an empty list, and a seventh line is ignored.
    const struct {
        QByteArray tail;
        qint32 instrument;
        std::optional<QStringList> bookmarks;
    } cases[] = {
        {" 25;x\r\n", 25, std::nullopt},
        {" 16 \r\ncontralto;basso\r\n", 16, std::nullopt},
        {" 16 \r\ntenore\r\n", 16, std::nullopt},
        {" 16 \r\nbasso\r\n", 16, std::nullopt},
        {" 16 \r\n\r\n", 16, QStringList{}},
        {" 16 \r\n1 \xF7 3 \xF7 Tutto;\r\nextra line\r\n", 16, QStringList{QStringLiteral("1 ÷ 3 ÷ Tutto")}},
        {" 16 \r\n1 \xF7 3 \xF7 Tutto;2 \xF7 2 \xF7 X", 16,
         QStringList{QStringLiteral("1 ÷ 3 ÷ Tutto")}},  // the piece after the last ";" is dropped
    };
    for (const auto& c : cases) {
        MelodyFile m;
        ASSERT_EQ(MelodyFormat::decode(head + c.tail, m), QString()) << c.tail.constData();
        EXPECT_EQ(m.Instrument, c.instrument) << c.tail.constData();
        EXPECT_EQ(m.Bookmarks, c.bookmarks) << c.tail.constData();
    }
}

TEST(MelodyFile, BadFilesAreRefusedAndThePreviousMelodyStaysWhole)
{
    const QString corrupt = QStringLiteral("File corrotto !!!");
    const QString tooBig = QStringLiteral("File troppo grande per essere una melodia !!!");
    const QString incomplete = QStringLiteral("62\r\nLettura oltre la fine del file: il file è incompleto.");
    const QString invalid = QStringLiteral("380\r\nValore non valido.");
    const QString notANumber = QStringLiteral("13\r\nIl testo letto non è un numero.");
    const QString overflow = QStringLiteral("6\r\nNumero fuori dai limiti consentiti.");
    // Three lists of 32768 items, one above the limit of 32767. Their counts agree, so the message
    // about differing counts cannot come instead.
    QByteArray manyEvents;
    for (int i = 0; i < 3; ++i)
        manyEvents += QByteArray("0;").repeated(32768) + "\r\n";
    // The message depends on how a value fails. For the tempo, "presto" or an empty line is not a
    // number (13), 300 and 19 are numbers outside the accepted range (380), and 99999 already
    // overflows (6). A bad pitch or duration names its note: in "60;x;" it is note 2. The binary
    // case passes its length of 26, because a plain literal would end at the NUL byte. The huge
    // line is also a file of one line, yet it is reported as too big, not as incomplete.
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"four lines", "60;\r\n1;\r\nn;\r\n 90 \r\n", incomplete},
        {"empty file", "", incomplete},
        {"different counts", "60;62;64;\r\n1;1;\r\nn;n;n;\r\n 90 \r\n 16 \r\n", corrupt},
        {"tempo 300", "60;\r\n1;\r\nn;\r\n 300 \r\n 16 \r\n", invalid},
        {"tempo 19", "60;\r\n1;\r\nn;\r\n 19 \r\n 16 \r\n", invalid},
        {"tempo text", "60;\r\n1;\r\nn;\r\n presto \r\n 16 \r\n", notANumber},
        {"tempo empty", "60;\r\n1;\r\nn;\r\n\r\n 16 \r\n", notANumber},
        {"tempo huge", "60;\r\n1;\r\nn;\r\n 99999 \r\n 16 \r\n", overflow},
        {"instrument text", "60;\r\n1;\r\nn;\r\n 90 \r\n organo \r\n", notANumber},
        {"instrument 128", "60;\r\n1;\r\nn;\r\n 90 \r\n 128 \r\n", invalid},
        {"instrument beyond 32 bits", "60;\r\n1;\r\nn;\r\n 90 \r\n 9999999999 \r\n", overflow},
        {"pitch not a number", "60;x;\r\n1;1;\r\nn;n;\r\n 90 \r\n 16 \r\n",
         corrupt + "\r\nLa nota 2 ha un'altezza non valida: \"x\"."},
        {"pitch 300", "60;300;\r\n1;1;\r\nn;n;\r\n 90 \r\n 16 \r\n",
         corrupt + "\r\nLa nota 2 ha un'altezza non valida: \"300\"."},
        {"duration text", "60;\r\nuno;\r\nn;\r\n 90 \r\n 16 \r\n",
         corrupt + "\r\nLa nota 1 ha una durata non valida: \"uno\"."},
        {"duration negative", "60;\r\n-1;\r\nn;\r\n 90 \r\n 16 \r\n",
         corrupt + "\r\nLa nota 1 ha una durata non valida: \"-1\"."},
        {"duration absurd", "60;\r\n1e300;\r\nn;\r\n 90 \r\n 16 \r\n",
         corrupt + "\r\nLa nota 1 ha una durata non valida: \"1e300\"."},
        {"binary", QByteArray("60;\r\n1;\r\nn\0;\r\n 90 \r\n 16 \r\n", 26),
         corrupt + "\r\nIl file contiene dati binari: non è una melodia."},
        {"huge line", QByteArray(MelodyFormat::MaxLineBytes + 1, '6'), tooBig},
        {"too many events", manyEvents + " 90 \r\n 16 \r\n", "Melodia troppo lunga: al massimo 32767 note !!!"},
        {"too many bookmarks", "60;\r\n1;\r\nn;\r\n 90 \r\n 16 \r\n" + QByteArray("1 \xF7 1 \xF7 a;").repeated(257),
         "Troppi riferimenti: al massimo 256 !!!"},
    };
    for (const auto& c : cases) {
        // Set up again for each case, so that one failure cannot hide behind another.
        MelodyFile m = previous();
        const QString message = MelodyFormat::decode(c.bytes, m);
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(m, previous()) << c.what;
    }
}

TEST(MelodyFile, LoadReportsMissingAndOversizedFiles)
{
    QTemporaryDir dir;
    MelodyFile m = previous();
    EXPECT_EQ(MelodyFormat::load(dir.path() + "/none.mel", m), "53\r\nFile non trovato.");
    // Here the folder is missing too, which gives 76 instead of 53.
    EXPECT_EQ(MelodyFormat::load(dir.path() + "/nowhere/none.mel", m), "76\r\nPercorso non trovato.");
    // One byte above the limit is enough for a refusal.
    writeBytes(dir.path() + "/big.mel", QByteArray(MelodyFormat::MaxFileBytes + 1, ';'));
    EXPECT_EQ(MelodyFormat::load(dir.path() + "/big.mel", m), "File troppo grande per essere una melodia !!!");
    // Checked once after the three failed loads; the load below then replaces the same melody
    // completely.
    EXPECT_EQ(m, previous());

    ASSERT_FALSE(MelodyFormat::save(dir.path() + "/Canto.mel", example()));
    EXPECT_EQ(MelodyFormat::load(dir.path() + "/Canto.mel", m), QString());
    EXPECT_EQ(m, example());
}

TEST(MelodyFile, AFailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Canto.mel";
    ASSERT_FALSE(MelodyFormat::save(path, previous()));
    // The bytes are taken before the failing saves, as the reference for the check at the end.
    const QByteArray old = fileBytes(path);

    FailingMedium full(ENOSPC, 10);
    EXPECT_EQ(MelodyFormat::save(path, example(), full).number, FileError::DiskFull);
    // EROFS and a lack of permission share one number, so a read-only medium is reported as
    // permission denied.
    FailingMedium readOnly(EROFS, 0, true);
    EXPECT_EQ(MelodyFormat::save(path, example(), readOnly).number, FileError::PermissionDenied);
    EXPECT_EQ(fileBytes(path), old);
}

// Uses a mounted file system where the process may mount one, and otherwise takes the write
// permission from a temporary folder. The old file must be saved before either step, while writing
// is still possible.
TEST(MelodyFile, ASaveOnAReadOnlyFolderKeepsTheOldFile)
{
    ScratchMount medium("size=64k");
    QTemporaryDir dir;
    QString folder = dir.path() + "/";
    if (medium.mounted())
        folder = medium.path();
    const QString path = folder + "Canto.mel";
    ASSERT_FALSE(MelodyFormat::save(path, previous()));
    if (medium.mounted()) {
        ASSERT_TRUE(medium.makeReadOnly());
    } else if (geteuid() != 0) {
        // The execute bit stays, since without it the old file could not be opened for the
        // comparison below.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    } else {
        GTEST_SKIP() << "root, and no permission to mount a read-only file system";
    }
    EXPECT_EQ(MelodyFormat::save(path, example()).number, FileError::PermissionDenied);
    EXPECT_EQ(fileBytes(path), MelodyFormat::encode(previous()));
    // Gives the write permission back, because QTemporaryDir could not delete the file inside its
    // folder without it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(MelodyFile, ASaveOnAFullMediumKeepsTheOldFile)
{
    ScratchMount medium("size=16k");
    if (!medium.mounted())
        GTEST_SKIP() << "no permission to mount a small file system (the injected failure covers it)";
    const QString path = medium.path() + "Canto.mel";
    ASSERT_FALSE(MelodyFormat::save(path, previous()));
    MelodyFile big = example();
    // An entry takes 108 characters and its ";", so 200 entries make 21800 bytes, more than the
    // 16384 of the mount. The number stays below the limit of 256 bookmarks.
    big.Bookmarks = QStringList(200, QStringLiteral("1 ÷ 3 ÷ ") + QString(100, 'x'));
    EXPECT_EQ(MelodyFormat::save(path, big).number, FileError::DiskFull);
    EXPECT_EQ(fileBytes(path), MelodyFormat::encode(previous()));
}

TEST(MelodyFile, NamesArePlainFileNames)
{
    // Dots are allowed inside or at the end of a name, even two in a row. Refused are the empty
    // name, the two directory names "." and "..", and whatever contains a slash or a backslash.
    for (const char* name : {"Canto", "Inno alla gioia", "Città?", "a.b", "x..y", "Tema..bis", "Fine."})
        EXPECT_TRUE(MelodyFormat::isPlainName(name)) << name;
    for (const char* name : {"", ".", "..", "../Canto", "a/b", "a\\b", "x/../y"})
        EXPECT_FALSE(MelodyFormat::isPlainName(name)) << name;
    QTemporaryDir dir;
    // Without the extension ".mel" the file name "...mel" is "..", so save applies the same rule
    // to the path it is given.
    EXPECT_EQ(MelodyFormat::save(dir.path() + "/...mel", example()).number, FileError::BadFileName);
}

}
