#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// File failures carry one fixed numbering throughout the program and are shown as the
// number in decimal, CR LF and an Italian description.
struct FileError {
    enum Number : int {
        None = 0,
        Overflow = 6,
        OutOfMemory = 7,
        TypeMismatch = 13,
        BadFileName = 52,
        FileNotFound = 53,
        FileAlreadyOpen = 55,
        DeviceIo = 57,
        FileExists = 58,
        DiskFull = 61,
        PastEndOfFile = 62,
        TooManyFiles = 67,
        DeviceUnavailable = 68,
        PermissionDenied = 70,
        DiskNotReady = 71,
        PathFileAccess = 75,
        PathNotFound = 76,
        InvalidValue = 380,
    };

    int number = None;

    explicit operator bool() const { return number != None; }
    QString description() const { return description(number); }
    // "53\r\nFile non trovato."
    QString message() const;

    static QString description(int number);
    // The OS error code of a failed call (errno), 0 giving `fallback`.
    static FileError fromErrno(int osError, int fallback = DeviceIo);
};

// Stands between the safe writer and the medium, so tests can make a medium fail part-way.
// Each call returns false with errno set when it fails.
class MediumWriter {
public:
    virtual ~MediumWriter() = default;
    virtual bool open(QSaveFile& file);
    virtual bool write(QSaveFile& file, const QByteArray& bytes);
    virtual bool commit(QSaveFile& file);
};

namespace FileErrors {
// Replaces `path` with `bytes` through a temporary file, so the old file stays whole until
// the new one is complete.
FileError writeAtomically(const QString& path, const QByteArray& bytes, MediumWriter& medium);
FileError writeAtomically(const QString& path, const QByteArray& bytes);
// Reads a whole file of at most `maxBytes`; a longer one gives `tooLarge` = true.
FileError readBounded(const QString& path, qint64 maxBytes, QByteArray& bytes, bool& tooLarge);
// Why `path` cannot be opened: its folder is missing (76), the file is (53)...
FileError whyUnreadable(const QString& path);
}
