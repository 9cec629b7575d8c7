/*
 * Checks how operating-system errors become numbered error values with Italian texts, and how
 * whole-file writes and size-limited reads report failure through them. The mapping and the texts
 * are tested from tables; the write and read tests then use temporary folders, injected failures
 * and a small mounted file system. An error value converts to false on success, so ASSERT_FALSE on
 * a call means that it worked, and a failure is compared through its number.
 */
#include "core/fileerrors.h"
#include "qtprint.h"
#include "scratchmedium.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Different errno values may share a number: ENOSPC and EDQUOT both give 61, EACCES and EROFS both
// give 70. The row {0, 57} fixes that a failure with no errno set still becomes an error.
TEST(FileErrors, OsErrorsTakeTheFixedNumbers)
{
    const struct {
        int os;
        int number;
    } cases[] = {
        {ENOENT, 53}, {ENOTDIR, 76}, {ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 70}, {EROFS, 70},
        {EEXIST, 58}, {ENAMETOOLONG, 52}, {EIO, 57},  {ENXIO, 71},  {ENOMEDIUM, 71}, {EISDIR, 75},
        {EMFILE, 67}, {EBUSY, 68},       {0, 57},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileError::fromErrno(c.os).number, c.number) << "errno " << c.os;
}

TEST(FileErrors, MessageIsNumberCrLfDescription)
{
    EXPECT_EQ(FileError{FileError::DiskFull}.message(), QStringLiteral("61\r\nDisco pieno."));
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {6, "Numero fuori dai limiti consentiti."},
        {7, "Memoria insufficiente."},
        {13, "Il testo letto non è un numero."},
        {52, "Nome di file non valido."},
        {53, "File non trovato."},
        {55, "Il file è già aperto."},
        {57, "Errore di lettura o scrittura sul disco."},
        {58, "Esiste già un file o una cartella con questo nome."},
        {61, "Disco pieno."},
        {62, "Lettura oltre la fine del file: il file è incompleto."},
        {67, "Troppi file aperti."},
        {68, "Dispositivo non disponibile."},
        {70, "Permesso negato: il file o la cartella è protetto dalla scrittura."},
        {71, "Disco non pronto: supporto non inserito o non montato."},
        {75, "Errore di accesso al percorso o al file."},
        {76, "Percorso non trovato."},
        {380, "Valore non valido."},
        {9999, "Errore del file system."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileError::description(c.number), QString::fromUtf8(c.text)) << c.number;
}

TEST(FileErrors, AtomicWriteReplacesAndAFailedOneKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.mel";
    ASSERT_FALSE(FileErrors::writeAtomically(path, "old"));
    ASSERT_FALSE(FileErrors::writeAtomically(path, "new"));
    EXPECT_EQ(fileBytes(path), "new");

    // Both failing writes go to the path that already holds "new", so the check after them tells a
    // kept file from a lost or half-written one.
    FailingMedium full(ENOSPC, 2);
    EXPECT_EQ(FileErrors::writeAtomically(path, "newer", full).number, FileError::DiskFull);
    FailingMedium broken(EIO, 0);
    EXPECT_EQ(FileErrors::writeAtomically(path, "newer", broken).number, FileError::DeviceIo);
    EXPECT_EQ(fileBytes(path), "new");
    // QDir::Hidden matters: without it a leftover temporary with a leading dot would not be
    // listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mel"}) << "no temporary left";

    EXPECT_EQ(FileErrors::writeAtomically(dir.path() + "/none/a.mel", "x").number, FileError::PathNotFound);
}

TEST(FileErrors, BoundedReadKnowsWhyItFailed)
{
    QTemporaryDir dir;
    QByteArray bytes;
    bool tooLarge = false;
    EXPECT_EQ(FileErrors::readBounded(dir.path() + "/none.mel", 10, bytes, tooLarge).number, FileError::FileNotFound);
    // The system reports ENOENT here as it does for a missing file, and that alone maps to 53; a
    // missing parent folder has to be told apart to give 76.
    EXPECT_EQ(FileErrors::readBounded(dir.path() + "/no/x.mel", 10, bytes, tooLarge).number, FileError::PathNotFound);
    EXPECT_EQ(FileErrors::readBounded(dir.path(), 10, bytes, tooLarge).number, FileError::PathFileAccess);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.path() + "/zero.mel"));
    EXPECT_EQ(FileErrors::readBounded(dir.path() + "/zero.mel", 10, bytes, tooLarge).number, FileError::PathFileAccess)
        << "a device is not read, so it cannot hang the load";

    // The limit is inclusive: 11 bytes against 10 set tooLarge and leave the buffer empty, against
    // 11 they are read whole. Being too large is not an error value, so callers must test the flag
    // as well.
    writeBytes(dir.path() + "/big", QByteArray(11, 'x'));
    EXPECT_FALSE(FileErrors::readBounded(dir.path() + "/big", 10, bytes, tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(FileErrors::readBounded(dir.path() + "/big", 11, bytes, tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(bytes.size(), 11);
}

TEST(FileErrors, ARealFullMediumGivesDiskFull)
{
    ScratchMount small("size=8k");
    if (!small.mounted())
        GTEST_SKIP() << "no permission to mount a small file system";
    const QString path = small.path() + "a.mel";
    ASSERT_FALSE(FileErrors::writeAtomically(path, "old"));
    // 65536 bytes cannot fit in the 8 KiB mount, so the error comes from the system itself.
    EXPECT_EQ(FileErrors::writeAtomically(path, QByteArray(64 * 1024, 'x')).number, FileError::DiskFull);
    EXPECT_EQ(fileBytes(path), "old");
}

}
