/*
 * Turns system failures into the program's fixed error numbers, and uses them in an atomic replace
 * and a bounded read. The open, read, write and commit steps clear errno first, because
 * fromErrno() maps whatever errno holds afterwards and takes 0 as "no cause given". Writing runs
 * open, write and commit through a MediumWriter, and the first step that fails ends it. Reading
 * turns to whyUnreadable(), which works out a cause from the path, when the path is no regular
 * file or the system gave no cause.
 */
#include "fileerrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

QString FileError::message() const
{
    return QString::number(number) + QStringLiteral("\r\n") + description();
}

QString FileError::description(int number)
{
    switch (number) {
    case None:
        return QStringLiteral("Nessun errore.");
    case Overflow:
        return QStringLiteral("Numero fuori dai limiti consentiti.");
    case OutOfMemory:
        return QStringLiteral("Memoria insufficiente.");
    case TypeMismatch:
        return QStringLiteral("Il testo letto non è un numero.");
    case BadFileName:
        return QStringLiteral("Nome di file non valido.");
    case FileNotFound:
        return QStringLiteral("File non trovato.");
    case FileAlreadyOpen:
        return QStringLiteral("Il file è già aperto.");
    case DeviceIo:
        return QStringLiteral("Errore di lettura o scrittura sul disco.");
    case FileExists:
        return QStringLiteral("Esiste già un file o una cartella con questo nome.");
    case DiskFull:
        return QStringLiteral("Disco pieno.");
    case PastEndOfFile:
        return QStringLiteral("Lettura oltre la fine del file: il file è incompleto.");
    case TooManyFiles:
        return QStringLiteral("Troppi file aperti.");
    case DeviceUnavailable:
        return QStringLiteral("Dispositivo non disponibile.");
    case PermissionDenied:
        return QStringLiteral("Permesso negato: il file o la cartella è protetto dalla scrittura.");
    case DiskNotReady:
        return QStringLiteral("Disco non pronto: supporto non inserito o non montato.");
    case PathFileAccess:
        return QStringLiteral("Errore di accesso al percorso o al file.");
    case PathNotFound:
        return QStringLiteral("Percorso non trovato.");
    case InvalidValue:
        return QStringLiteral("Valore non valido.");
    // The number is a plain int, so a value outside the enum can reach here and still gets a text.
    default:
        return QStringLiteral("Errore del file system.");
    }
}

// Several causes share one number: ENOSPC, EDQUOT and EFBIG all become 61, so the errno cannot be
// recovered from the result. Both 0 and a code not listed give the fallback, which lets the caller
// choose what an unexplained failure means.
FileError FileError::fromErrno(int osError, int fallback)
{
    switch (osError) {
    case 0:
        return {fallback};
    case ENOENT:
        return {FileNotFound};
    case ENOTDIR:
        return {PathNotFound};
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return {DiskFull};
    case EACCES:
    case EPERM:
    case EROFS:
        return {PermissionDenied};
    case EEXIST:
    case ENOTEMPTY:
        return {FileExists};
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return {BadFileName};
    case EIO:
        return {DeviceIo};
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ENOTCONN:
        return {DiskNotReady};
    case EBUSY:
    case ETXTBSY:
        return {DeviceUnavailable};
    case EISDIR:
    case ELOOP:
    case EXDEV:
        return {PathFileAccess};
    case EMFILE:
    case ENFILE:
        return {TooManyFiles};
    case ENOMEM:
        return {OutOfMemory};
    default:
        return {fallback};
    }
}

bool MediumWriter::open(QSaveFile& file)
{
    // Unbuffered hands the bytes to the system inside write(), so a full disk shows there, with
    // its errno, and not later at commit().
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool MediumWriter::write(QSaveFile& file, const QByteArray& bytes)
{
    // A short write counts as a failure, as does the -1 of an error.
    return file.write(bytes) == bytes.size();
}

bool MediumWriter::commit(QSaveFile& file)
{
    return file.commit();
}

namespace {
bool folderExists(const QString& path)
{
    // Resolves a relative path against the current directory, then looks at the parent folder
    // only.
    return QFileInfo(QFileInfo(path).absolutePath()).isDir();
}
}

FileError FileErrors::writeAtomically(const QString& path, const QByteArray& bytes, MediumWriter& medium)
{
    if (!folderExists(path))
        return {FileError::PathNotFound};
    if (QFileInfo(path).isDir())
        return {FileError::PathFileAccess};
    QSaveFile file(path);
    errno = 0;
    if (!medium.open(file))
        return FileError::fromErrno(errno, FileError::PermissionDenied);
    errno = 0;
    if (!medium.write(file, bytes)) {
        // Taken before cancelWriting(), whose own system calls may change errno.
        const FileError error = FileError::fromErrno(errno);
        file.cancelWriting();
        return error;
    }
    errno = 0;
    if (!medium.commit(file))
        return FileError::fromErrno(errno);
    return {};
}

FileError FileErrors::writeAtomically(const QString& path, const QByteArray& bytes)
{
    MediumWriter medium;
    return writeAtomically(path, bytes, medium);
}

// Checks from the outside in: folder, then existence, then kind. The final 70 is a deduction, no
// permission is looked at, so the answer means something only after an open has failed or for a
// path that is no regular file.
FileError FileErrors::whyUnreadable(const QString& path)
{
    const QFileInfo info(path);
    if (!folderExists(path))
        return {FileError::PathNotFound};
    if (!info.exists())
        return {FileError::FileNotFound};
    // A folder, a device or a pipe under a melody's name is nothing to read.
    if (!info.isFile())
        return {FileError::PathFileAccess};
    return {FileError::PermissionDenied};
}

// A file over the limit returns no error, so callers must look at tooLarge as well as the result.
// With maxBytes 100, a file of 100 bytes is read whole, while one that yields 101 leaves bytes
// empty and tooLarge true.
FileError FileErrors::readBounded(const QString& path, qint64 maxBytes, QByteArray& bytes, bool& tooLarge)
{
    tooLarge = false;
    bytes.clear();
    const QFileInfo info(path);
    if (!info.isFile())
        return whyUnreadable(path);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int osError = errno;
        return osError ? FileError::fromErrno(osError) : whyUnreadable(path);
    }
    if (file.size() > maxBytes) {
        tooLarge = true;
        return {};
    }
    // Read one byte more than allowed: a file that grows, or reports no size, is caught too.
    errno = 0;
    bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return FileError::fromErrno(errno);
    if (bytes.size() > maxBytes) {
        bytes.clear();
        tooLarge = true;
    }
    return {};
}
