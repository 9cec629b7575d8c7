/*
 * Saves, lists and copies melodies in a folder that plays the part of the diskette. save(),
 * melodies() and copyToLibrary() first ask ready() and give its error back, so a missing medium is
 * reported before a melody file is touched. The folder is kept with a trailing slash, which the
 * comparison with the default folder relies on.
 */
#include "removablemedia.h"

#include "librarybrowser.h"
#include "melodyfile.h"
#include "core/messageservice.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
bool isMountPoint(const QString& folder)
{
    struct stat self {}, parent {};
    const QByteArray path = QFile::encodeName(folder);
    if (stat(path.constData(), &self) != 0 || stat((path + "/..").constData(), &parent) != 0)
        return false;
    // A mounted file system has another device number than its parent folder; the root has no
    // parent, its ".." is itself, hence the equal inode. A failed stat counts as not mounted.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}
}

QString RemovableMedia::defaultFolder()
{
    return QStringLiteral("/media/floppy/");
}

RemovableMedia::RemovableMedia(const QString& folder) : m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

FileError RemovableMedia::ready() const
{
    if (!QFileInfo(m_folder).isDir())
        return {FileError::DiskNotReady};
    // An empty mount point is only a folder of the system disk.
    if (isDefault() && !isMountPoint(m_folder))
        return {FileError::DiskNotReady};
    return {};
}

FileError RemovableMedia::save(const QString& name, const MelodyFile& melody, MediumWriter& medium) const
{
    if (const FileError error = ready())
        return error;
    return MelodyFormat::save(LibraryBrowser::melodyPathIn(m_folder, name), melody, medium);
}

FileError RemovableMedia::save(const QString& name, const MelodyFile& melody) const
{
    MediumWriter medium;
    return save(name, melody, medium);
}

QStringList RemovableMedia::melodies(FileError& error) const
{
    error = ready();
    if (error)
        return {};
    return LibraryBrowser::melodyNames(m_folder, error);
}

FileError RemovableMedia::copyToLibrary(const QString& name, const QString& libraryFolder) const
{
    if (const FileError error = ready())
        return error;
    // The file goes over byte for byte, without being parsed, and is read whole before the library
    // is written, so a read failure leaves the library file as it was.
    QByteArray bytes;
    bool tooLarge = false;
    if (const FileError error =
            FileErrors::readBounded(LibraryBrowser::melodyPathIn(m_folder, name), MelodyFormat::MaxFileBytes, bytes, tooLarge))
        return error;
    if (tooLarge)
        return {FileError::OutOfMemory};
    return FileErrors::writeAtomically(LibraryBrowser::melodyPathIn(libraryFolder, name), bytes);
}

QString RemovableMedia::saveFailureText(const FileError& error)
{
    if (!error)
        return {};
    const QString head = QStringLiteral("Errore: ") + QString::number(error.number) + QStringLiteral("\r\n\r\n");
    switch (error.number) {
    case FileError::DiskFull:
        return head + QStringLiteral("Dischetto pieno !!!");
    case FileError::DiskNotReady:
        return head + QStringLiteral("Dischetto non inserito o non inserito correttamente !!!");
    default:
        return head + error.description();
    }
}

bool RemovableMedia::choose(MessageService& messages, QString& folder)
{
    // A missing folder would open the chooser wherever the program was started: open it at
    // the nearest folder that is there.
    QString start = RemovableMedia(folder).folder();
    while (!start.isEmpty() && !QFileInfo(start).isDir() && start != QLatin1String("/")) {
        // Drops the slash, then the last name: "/media/floppy/" becomes "/media/floppy" and then
        // "/media/". A relative path with no slash left ends as empty text, which stops the loop.
        start.chop(1);
        start.truncate(start.lastIndexOf(QLatin1Char('/')) + 1);
    }
    const QString chosen = messages.chooseFolder(QStringLiteral("Cartella del dischetto"), start);
    if (chosen.isEmpty())
        return false;
    // folder is written only here, so cancelling leaves the caller's choice.
    folder = chosen;
    return true;
}
