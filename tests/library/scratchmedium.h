/*
 * Lets tests make storage fail on demand and read or write whole files in one call. FailingMedium
 * needs no privileges and imitates an error at a chosen point, while ScratchMount has the kernel
 * itself run out of space or refuse writes. Since mounting can be denied, a test asks mounted()
 * before relying on those limits.
 */
#pragma once

#include "core/fileerrors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/mount.h>
#include <unistd.h>

// A medium that fails with `osError` once `okBytes` have been written, or at opening.
class FailingMedium final : public MediumWriter {
public:
    FailingMedium(int osError, qint64 okBytes, bool failOpen = false)
        : m_error(osError), m_okBytes(okBytes), m_failOpen(failOpen) {}

    bool open(QSaveFile& file) override
    {
        if (m_failOpen) {
            errno = m_error;
            return false;
        }
        return MediumWriter::open(file);
    }
    bool write(QSaveFile& file, const QByteArray& bytes) override
    {
        // With a limit of 4, a block of 4 bytes goes through whole; one of 5 leaves its first 4 in
        // the file and fails.
        if (bytes.size() <= m_okBytes)
            return MediumWriter::write(file, bytes);
        file.write(bytes.left(m_okBytes));
        // Set after the partial write, which could itself change errno.
        errno = m_error;
        return false;
    }

private:
    int m_error;
    qint64 m_okBytes;
    bool m_failOpen;
};

// A small tmpfs of its own, when this process may mount one (root in a container);
// `mounted()` says whether it could.
class ScratchMount {
public:
    explicit ScratchMount(const char* options)
    {
        m_path = m_dir.path() + QStringLiteral("/m");
        // The mount point must exist before mount() is called. If mounting fails, path() still
        // names this ordinary folder.
        QDir().mkpath(m_path);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    }
    // Unmounts before m_dir is destroyed and removes the folder beneath. MNT_DETACH works even
    // while files there are still open.
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_path + QLatin1Char('/'); }
    bool makeReadOnly()
    {
        return m_mounted
            && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}
