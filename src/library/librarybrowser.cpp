/*
 * Lists one library folder at a time and carries out navigation, folder creation, deletion and
 * renaming in it. MelodyFolder is the current folder, kept with a final slash so that names can
 * simply be appended, and DirLevel counts the steps below the root; activate changes both
 * together. Entries are plain texts: folders carry a mark and a space in front, melodies are bare
 * names without extension. The commands tell these apart by that prefix and turn a melody name
 * back into a file through melodyPath. File system failures are turned into a FileError and shown
 * by report.
 */
#include "librarybrowser.h"

#include "melodyfile.h"
#include "core/messageservice.h"
#include "libraryhelpers.h"
#include "windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The length test refuses a file that is nothing but the extension. Case is ignored, so
// "CANTO.MEL" counts too.
bool isMelodyFile(const QString& fileName)
{
    return fileName.size() > 4 && fileName.endsWith(MelodyFormat::extension(), Qt::CaseInsensitive);
}

struct Listing {
    QStringList folders;
    QStringList files;
};

// The folder's entries in the order the file system gives them.
Listing list(const QString& folder, FileError& error)
{
    Listing listing;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        // errno has to be read before another call can change it. "File not found" is turned into
        // "path not found", as the missing thing is the folder itself.
        error = FileError::fromErrno(errno, FileError::PathNotFound);
        if (error.number == FileError::FileNotFound)
            error = {FileError::PathNotFound};
        return listing;
    }
    // Entry names are appended directly to this base for stat, so the folder must come with its
    // final slash.
    const QByteArray base = QFile::encodeName(folder);
    while (const dirent* e = readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        // Names with a leading dot are hidden and never reach the list.
        if (name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('.')))
            continue;
        bool isDir = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        // Some file systems do not report a type, and a link has to be followed to learn what it
        // points to. A link to a folder is thus listed as a folder, while a broken link fails stat
        // and is left out.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            if (stat((base + e->d_name).constData(), &st) == 0) {
                isDir = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
        }
        if (isDir)
            listing.folders << name;
        else if (isFile)
            listing.files << name;
    }
    closedir(dir);
    return listing;
}

// Call it straight after the failed system call, before anything else can overwrite errno.
FileError lastError(int fallback = FileError::DeviceIo)
{
    return FileError::fromErrno(errno, fallback);
}
}

LibraryBrowser::LibraryBrowser(MessageService& messages, QString& melodyFolder, const QString& root)
    : MelodyFolder(melodyFolder), m_messages(messages), m_root(withSlash(root))
{
    MelodyFolder = m_root;
}

QString LibraryBrowser::folderMark()
{
    return QString(QChar(0xBB));
}

QString LibraryBrowser::parentEntry()
{
    return folderMark() + QStringLiteral(" ..");
}

QString LibraryBrowser::forbiddenCharacters()
{
    return QStringLiteral(",.-;:|\\/!%&()='^+*°§<>");
}

// A name starting with a dot would be skipped by the listing, and one that looks like a folder
// entry would be handled as a folder.
bool LibraryBrowser::isMelodyName(const QString& name)
{
    return MelodyFormat::isPlainName(name) && !isFolderEntry(name) && !name.startsWith(QLatin1Char('.'));
}

// The names come unsorted, in file system order, unlike those of entries(). When the folder cannot
// be opened, error is set and the list is empty.
QStringList LibraryBrowser::melodyNames(const QString& folder, FileError& error)
{
    QStringList names;
    for (const QString& file : list(folder, error).files)
        if (isMelodyFile(file))
            names << file.left(file.lastIndexOf(QLatin1Char('.')));
    return names;
}

QStringList LibraryBrowser::entries()
{
    FileError error;
    const Listing listing = list(MelodyFolder, error);
    QStringList result;
    // Added before the error is looked at, so the user can still go up from a folder that cannot
    // be read.
    if (DirLevel > 0)
        result << parentEntry();
    for (const QString& folder : listing.folders)
        result << folderMark() + QLatin1Char(' ') + folder;
    if (error) {
        report(error);
        return result;
    }

    // Names compared by their lower-case single-byte codes; equal names keep their order.
    struct Melody {
        QByteArray key;
        QString name;
    };
    std::vector<Melody> melodies;
    for (const QString& file : listing.files) {
        if (!isMelodyFile(file))
            continue;
        const QString name = file.left(file.lastIndexOf(QLatin1Char('.')));
        melodies.push_back({Windows1252::encode(name.toLower()), name});
    }
    std::stable_sort(melodies.begin(), melodies.end(), [](const Melody& a, const Melody& b) {
        // Bytes are compared unsigned because char may be signed, which would put accented letters
        // before "a". As it is, "è" (232) comes after "z" (122).
        return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                            [](char x, char y) { return quint8(x) < quint8(y); });
    });
    for (const Melody& m : melodies)
        result << m.name;
    return result;
}

// With root "/srv/Melodie" and folder "/srv/Melodie/Canti/" the label is "..\Melodie\Canti\". A
// folder outside the root shows just the root's part.
QString LibraryBrowser::pathLabel(const QString& root, const QString& folder)
{
    const QString base = QDir(root).dirName();
    QString below = folder.startsWith(withSlash(root)) ? folder.mid(withSlash(root).size()) : QString();
    below.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("..\\") + base + QLatin1Char('\\') + below;
}

QString LibraryBrowser::pathLabel() const
{
    return pathLabel(m_root, MelodyFolder);
}

LibraryBrowser::Activation LibraryBrowser::activate(const QString& entry)
{
    if (entry.isEmpty())
        return Activation::Nothing;
    // The parent entry is exactly four characters long: the mark, a space and two dots.
    if (entry.left(4) == parentEntry()) {
        if (DirLevel == 0 || MelodyFolder == m_root)
            return Activation::Nothing;
        // Going up from "/m/Canti/Natale/" drops the last slash and cuts after the one before,
        // giving "/m/Canti/". The result must still begin with the root, so navigation cannot
        // climb above it.
        QString folder = MelodyFolder.left(MelodyFolder.size() - 1);
        folder.truncate(folder.lastIndexOf(QLatin1Char('/')) + 1);
        if (!folder.startsWith(m_root))
            return Activation::Nothing;
        MelodyFolder = folder;
        --DirLevel;
        return Activation::Navigated;
    }
    if (isFolderEntry(entry)) {
        // Skips the mark and the space. The plain-name check then keeps the entry from leading
        // anywhere but one level down, and the depth stops at 255.
        const QString name = entry.mid(2);
        if (name.isEmpty() || !MelodyFormat::isPlainName(name) || DirLevel == 255)
            return Activation::Nothing;
        const QString folder = MelodyFolder + name + QLatin1Char('/');
        if (!QFileInfo(folder).isDir()) {
            report({FileError::PathNotFound});
            return Activation::Navigated;  // the list is stale: refill it where we are
        }
        MelodyFolder = folder;
        ++DirLevel;
        return Activation::Navigated;
    }
    return Activation::Melody;
}

bool LibraryBrowser::makeFolder()
{
    const QString name = m_messages.askText(QStringLiteral("Nome cartella"), QStringLiteral("Nome Cartella")).trimmed();
    if (name.isEmpty())
        return false;
    if (holdsAnyOf(name, forbiddenCharacters())) {
        m_messages.inform(QStringLiteral("Nome cartella non valido !!!"));
        return false;
    }
    // ::mkdir makes a single level and fails if the name already exists, so an existing folder
    // ends in a message.
    if (::mkdir(QFile::encodeName(MelodyFolder + name).constData(), 0777) != 0) {
        // The new folder is not there yet by its nature: a missing name is its parent.
        report(errno == ENOENT ? FileError{FileError::PathNotFound} : lastError());
        return false;
    }
    return true;
}

// Hidden files count as content although the listing leaves them out, so a folder that looks empty
// may still be refused.
bool LibraryBrowser::IsFolderEmpty(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Returns true once a deletion was tried or the entry proved stale, even if an error was shown, as
// the list may no longer match the disk. It returns false when the request was refused or
// declined.
bool LibraryBrowser::remove(const QString& entry)
{
    if (entry.isEmpty() || entry.left(4) == parentEntry())
        return false;
    if (isFolderEntry(entry)) {
        const QString name = entry.mid(2);
        const QString folder = MelodyFolder + name;
        if (!MelodyFormat::isPlainName(name) || !QFileInfo(folder).isDir()) {
            report({FileError::PathNotFound});
            return true;
        }
        if (!IsFolderEmpty(folder + QLatin1Char('/'))) {
            m_messages.inform(QStringLiteral("Impossibile eliminare la cartella !!!"));
            return false;
        }
        if (!m_messages.ask(QStringLiteral("Eliminare la cartella: ") + name + QStringLiteral(" ?")))
            return false;
        // ::rmdir removes only an empty folder, so a file that arrived after the check leads to an
        // error and is not lost.
        if (::rmdir(QFile::encodeName(folder).constData()) != 0)
            report(lastError());
        return true;
    }
    if (!m_messages.ask(QStringLiteral("Eliminare il file: ") + entry + QStringLiteral(" ?")))
        return false;
    if (::unlink(QFile::encodeName(melodyPath(entry)).constData()) != 0)
        report(lastError());
    return true;
}

bool LibraryBrowser::rename(const QString& entry)
{
    if (entry.isEmpty() || isFolderEntry(entry))
        return false;
    const QString answer =
        m_messages.askText(QStringLiteral("Rinominare"), QStringLiteral("Rinomina melodia"), entry).trimmed();
    if (answer.isEmpty())
        return false;
    if (holdsAnyOf(answer, forbiddenCharacters()) || !isMelodyName(answer)) {
        m_messages.inform(QStringLiteral("Nome non valido !!!"));
        return false;
    }
    const QString target = melodyPath(answer);
    // Checked beforehand because std::rename would replace an existing file without asking.
    // melodyPath also finds a target whose extension is in capitals. Confirming the unchanged name
    // stops here too, since the melody finds its own file.
    if (QFileInfo::exists(target)) {
        m_messages.inform(QStringLiteral("E' già presente una melodia dal nome: ") + answer);
        return false;
    }
    if (std::rename(QFile::encodeName(melodyPath(entry)).constData(), QFile::encodeName(target).constData()) != 0) {
        report(lastError());
        return true;
    }
    return true;
}

// The usual spelling is tried first and is also the answer when no file matches, so the result can
// serve as the path of a file yet to be made.
QString LibraryBrowser::melodyPathIn(const QString& folder, const QString& name)
{
    const QString plain = folder + name + MelodyFormat::extension();
    if (QFileInfo::exists(plain))
        return plain;
    // A file copied from other media may be "CANTO.MEL".
    const QStringList found = QDir(folder).entryList({name + MelodyFormat::extension()}, QDir::Files | QDir::Hidden);
    // entryList ignores case in the whole name, so the part before the extension is compared
    // exactly: asking for "Canto" must not return "CANTO.MEL".
    for (const QString& file : found)
        if (file.left(file.size() - 4) == name)
            return folder + file;
    return plain;
}

QString LibraryBrowser::melodyPath(const QString& name) const
{
    return melodyPathIn(MelodyFolder, name);
}

void LibraryBrowser::report(const FileError& error)
{
    m_messages.inform(error.message());
}
