/*
 * Checks which folders are chosen for the program's data and for its library of melodies, given
 * where the program lies. The choice depends on what exists or can be created on disk, so the
 * tests build small folder trees in temporary folders before they ask.
 */
#include "core/apppaths.h"
#include "qtprint.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DataFolder, BesideTheProgramInTheBuildTreeUnderShareWhenInstalled)
{
    QTemporaryDir root;
    const QString build = root.path() + "/build/pentaro";
    ASSERT_TRUE(QDir().mkpath(build + "/note"));
    EXPECT_EQ(AppPaths::dataFolderFor(build), build + "/");

    const QString prefix = root.path() + "/usr";
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    // The data is looked for from the program's folder: from "usr/bin" up to "usr", then down into
    // "share/pentaro".
    ASSERT_TRUE(QDir().mkpath(prefix + "/share/pentaro/help"));
    EXPECT_EQ(AppPaths::dataFolderFor(prefix + "/bin"), prefix + "/share/pentaro/");

    const QString bare = root.path() + "/bare";
    ASSERT_TRUE(QDir().mkpath(bare));
    EXPECT_EQ(AppPaths::dataFolderFor(bare), bare + "/") << "nothing anywhere: the program's folder, as before";
}

TEST(LibraryFolder, NeverBesideAProgramWithNoFolder)
{
    QTemporaryDir data;
    // An empty program folder must not lead to "/Melodie/" at the root of the disk.
    EXPECT_EQ(AppPaths::libraryFolderFor(QString(), data.path()), data.path() + "/Melodie/");
}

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
    // The "Pentaro" folder does not exist yet, so the missing parent has to be created along with
    // "Melodie".
    const QString folder = AppPaths::libraryFolderFor(QStringLiteral("/proc"), data.path() + "/Pentaro");
    EXPECT_EQ(folder, data.path() + "/Pentaro/Melodie/");
    EXPECT_TRUE(QDir(folder).exists());
}

}
