/*
 * Checks that the library folder is created beside a program folder that can be written to, and
 * otherwise under the user's data folder.
 */
#include "apppaths.h"
#include "qtprint.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LibraryFolder, BesideAWritableProgramFolderAndCreated)
{
    QTemporaryDir program, data;
    const QString folder = AppPaths::libraryFolderFor(program.path(), data.path());
    EXPECT_EQ(folder, program.path() + "/Melodie/");
    EXPECT_TRUE(QDir(folder).exists());
}

TEST(LibraryFolder, InTheUserDataFolderForAnInstalledCopy)
{
    // Nobody, not even root, can create a folder in /proc.
    QTemporaryDir data;
    const QString folder = AppPaths::libraryFolderFor(QStringLiteral("/proc"), data.path() + "/Pentaro");
    EXPECT_EQ(folder, data.path() + "/Pentaro/Melodie/");
    // Pentaro did not exist inside the temporary folder, so both levels have to be created.
    EXPECT_TRUE(QDir(folder).exists());
}

}
