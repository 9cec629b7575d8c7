/*
 * Works out the program's folders by looking at what exists on disk. Sounds and help hang off the
 * data folder, and where that folder lies also decides whether the melody library may sit beside
 * the executable. Nothing is cached, so each call looks at the disk again.
 */
#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// An empty text becomes "/", so callers must rule out an empty folder themselves.
QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool usable(const QString& folder)
{
    // Creates the folder as a side effect; mkpath also succeeds when it already exists.
    return QDir().mkpath(folder) && QFileInfo(folder).isWritable();
}
}

QString AppPaths::dataFolderFor(const QString& programFolder)
{
    const QString beside = withSeparator(programFolder);
    if (QFileInfo(beside + QStringLiteral("note")).isDir() || QFileInfo(beside + QStringLiteral("help")).isDir())
        return beside;
    // From "/usr/bin/" this gives "/usr/share/pentaro".
    const QString shared = QDir::cleanPath(beside + QStringLiteral("../share/pentaro"));
    if (QFileInfo(shared).isDir())
        return withSeparator(shared);
    return beside;
}

QString AppPaths::dataFolder()
{
    return dataFolderFor(QCoreApplication::applicationDirPath());
}

bool AppPaths::isInstalled()
{
    // Both sides end with a separator, so the plain text comparison holds.
    return dataFolder() != withSeparator(QCoreApplication::applicationDirPath());
}

QString AppPaths::soundFolder()
{
    return dataFolder() + QStringLiteral("note/");
}

QString AppPaths::helpFolder()
{
    return dataFolder() + QStringLiteral("help/");
}

QString AppPaths::libraryFolder()
{
    // An installed program's folder is no place for the user's files, even when writable.
    const QString programFolder = isInstalled() ? QString() : QCoreApplication::applicationDirPath();
    return libraryFolderFor(programFolder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::libraryFolderFor(const QString& programFolder, const QString& userDataFolder)
{
    const QString besideProgram = withSeparator(programFolder) + QStringLiteral("Melodie");
    // The writability test comes before usable(), so no folder is attempted in a read-only place.
    if (!programFolder.isEmpty() && QFileInfo(programFolder).isWritable() && usable(besideProgram))
        return withSeparator(besideProgram);
    const QString inUserData = withSeparator(userDataFolder) + QStringLiteral("Melodie");
    // The result is ignored: this is the last choice, and its path is returned even if creation
    // fails.
    usable(inUserData);
    return withSeparator(inUserData);
}
