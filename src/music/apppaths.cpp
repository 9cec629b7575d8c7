/*
 * Builds the program's folder paths, choosing the library's place by testing what can be written
 * at the time of the call.
 */
#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool usable(const QString& folder)
{
    // mkpath() also succeeds for a folder that already exists, so the writability test still
    // decides.
    return QDir().mkpath(folder) && QFileInfo(folder).isWritable();
}
}

QString AppPaths::soundFolder()
{
    return withSeparator(QCoreApplication::applicationDirPath()) + QStringLiteral("note/");
}

QString AppPaths::libraryFolder()
{
    return libraryFolderFor(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::libraryFolderFor(const QString& programFolder, const QString& userDataFolder)
{
    const QString besideProgram = withSeparator(programFolder) + QStringLiteral("Melodie");
    if (QFileInfo(programFolder).isWritable() && usable(besideProgram))
        return withSeparator(besideProgram);
    const QString inUserData = withSeparator(userDataFolder) + QStringLiteral("Melodie");
    // Called for its side effect of creating the folder; the path is returned whatever the
    // outcome.
    usable(inUserData);
    return withSeparator(inUserData);
}
