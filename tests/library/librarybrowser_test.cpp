/*
 * Drives the melody browser against a real folder tree and checks both its answers and what is
 * left on disk. Each test starts with an empty root folder, fills it, and calls the browser with
 * entry texts as the list shows them: folders carry the prefix "» ", melodies appear without their
 * extension. Dialogs are replaced by a recorder, which supplies queued answers to prompts and a
 * fixed yes or no to questions, and keeps the texts shown. An answer must therefore be queued
 * before the call that asks for it.
 */
#include "library/librarybrowser.h"
#include "recordingsound.h"
#include "scratchmedium.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Members are initialised in the order of declaration, and this order is needed: root is built
// from dir, and browser uses root, messages and MelodyFolder.
struct Library : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path() + "/Melodie/";
    RecordingMessages messages;
    QString MelodyFolder;
    // The comma expression creates the root folder first and then yields root as the argument, so
    // the folder exists before the browser is constructed. Navigation is visible in the fixture's
    // own MelodyFolder too.
    LibraryBrowser browser{messages, MelodyFolder, (QDir().mkpath(root), root)};

    // Writes a valid one-note melody in five lines. Subfolders in the path must have been made
    // before.
    void touch(const QString& relative) { writeBytes(root + relative, "60;\r\n1;\r\nn;\r\n 60 \r\n 16 \r\n"); }
};

TEST_F(Library, FoldersFirstThenMelodiesSorted)
{
    for (const char* name : {"beta.mel", "Alfa.mel", "gamma.MEL", "alfa.txt", ".nascosta.mel"})
        touch(name);
    QDir(root).mkdir("Canti");
    QDir(root).mkdir("x.mel");
    const QStringList entries = browser.entries();
    // Two folders and three melodies; the .txt file and the hidden melody are left out. The size
    // is asserted because the iterator arithmetic below needs at least two entries.
    ASSERT_EQ(entries.size(), 5);
    // Compared as a set, so the order among folders is left open. The folder "x.mel" keeps its
    // full name, since the extension is cut from melodies only.
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.begin() + 2), (QSet<QString>{"» Canti", "» x.mel"}));
    EXPECT_EQ(entries.mid(2), (QStringList{"Alfa", "beta", "gamma"}));
    EXPECT_EQ(browser.pathLabel(), "..\\Melodie\\");
}

TEST_F(Library, EqualNamesKeepTheirOrderAndCodesDecide)
{
    // "b.mel" and "B.Mel" are two files only where the file system is case-sensitive.
    for (const char* name : {"b.mel", "B.Mel", "_.mel", "Z.mel", "a1.mel", "a.mel"})
        touch(name);
    const QStringList entries = browser.entries();
    // lower case: "_" (0x5F) sorts before letters, "a" before "a1"; b and B are equal.
    EXPECT_EQ(entries.indexOf("_"), 0);
    EXPECT_EQ(entries.mid(1, 2), (QStringList{"a", "a1"}));
    // Positions 3 and 4 hold b and B in either order, because the comparison treats them as equal.
    EXPECT_EQ(QSet<QString>(entries.begin() + 3, entries.begin() + 5), (QSet<QString>{"b", "B"}));
    EXPECT_EQ(entries.last(), "Z");
}

TEST_F(Library, IntoAFolderAndBackButNeverAboveTheRoot)
{
    QDir(root).mkpath("Canti/Natale");
    touch("Canti/Inno.mel");
    // At level 0 the parent entry does nothing, which keeps the browser inside the root.
    EXPECT_EQ(browser.activate(LibraryBrowser::parentEntry()), LibraryBrowser::Activation::Nothing);
    EXPECT_EQ(browser.MelodyFolder, root);

    EXPECT_EQ(browser.activate("» Canti"), LibraryBrowser::Activation::Navigated);
    EXPECT_EQ(browser.DirLevel, 1);
    EXPECT_EQ(MelodyFolder, root + "Canti/");
    EXPECT_EQ(browser.pathLabel(), "..\\Melodie\\Canti\\");
    EXPECT_EQ(browser.entries(), (QStringList{"» ..", "» Natale", "Inno"}));
    EXPECT_EQ(browser.activate("Inno"), LibraryBrowser::Activation::Melody);
    EXPECT_EQ(browser.melodyPath("Inno"), root + "Canti/Inno.mel");

    browser.activate("» Natale");
    EXPECT_EQ(browser.pathLabel(), "..\\Melodie\\Canti\\Natale\\");
    browser.activate("» ..");
    browser.activate("» ..");
    EXPECT_EQ(browser.DirLevel, 0);
    EXPECT_EQ(browser.MelodyFolder, root);
    EXPECT_EQ(browser.pathLabel(), "..\\Melodie\\");
    EXPECT_EQ(browser.entries(), QStringList{"» Canti"});

    // Navigated is returned although the folder stays the same, so this result alone does not
    // prove that a folder was entered.
    EXPECT_EQ(browser.activate("» Sparita"), LibraryBrowser::Activation::Navigated);
    EXPECT_EQ(browser.MelodyFolder, root) << "a folder gone meanwhile is reported, not entered";
    EXPECT_EQ(messages.texts.last(), "76\r\nPercorso non trovato.");
}

TEST_F(Library, MakeFolderRefusesForbiddenNames)
{
    // The blanks around the answer are trimmed before the folder is made.
    messages.answers << "  Canti  ";
    EXPECT_TRUE(browser.makeFolder());
    EXPECT_TRUE(QFileInfo(root + "Canti").isDir());
    EXPECT_EQ(messages.prompts.last(), "Nome cartella|Nome Cartella|");

    for (const char* bad : {"a-b", "a.b", "..", "a/b", "a\\b", "50%", "x°", "(x)"}) {
        messages.answers << bad;
        EXPECT_FALSE(browser.makeFolder()) << bad;
        EXPECT_EQ(messages.texts.last(), "Nome cartella non valido !!!") << bad;
    }
    messages.answers << "Canti";
    EXPECT_FALSE(browser.makeFolder());
    EXPECT_EQ(messages.texts.last(), "58\r\nEsiste già un file o una cartella con questo nome.")
        << "an existing folder is reported as what it is";
    // No answer is queued any more, which the recorder treats as a cancelled prompt.
    EXPECT_FALSE(browser.makeFolder()) << "cancel";
    // After the refusals the first folder is still the only entry, so none of the bad names left
    // anything behind.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Canti"});

    // Inside a folder removed meanwhile, the folder is what is missing.
    browser.activate("» Canti");
    QDir(root + "Canti").removeRecursively();
    messages.answers << "Nuova";
    EXPECT_FALSE(browser.makeFolder());
    EXPECT_EQ(messages.texts.last(), "76\r\nPercorso non trovato.");
}

TEST_F(Library, DeleteAsksAndEmptyFoldersOnly)
{
    QDir(root).mkpath("Piena");
    QDir(root).mkpath("Vuota");
    // One hidden file is enough to make the folder count as not empty.
    touch("Piena/.x");
    touch("Canto.mel");

    EXPECT_FALSE(browser.remove("» Piena"));
    EXPECT_EQ(messages.texts.last(), "Impossibile eliminare la cartella !!!");

    messages.answerYes = false;
    EXPECT_FALSE(browser.remove("» Vuota"));
    EXPECT_FALSE(browser.remove("Canto"));
    // The first text is the refusal for "» Piena", which came without a question; skipping it
    // leaves exactly the two questions answered with no.
    EXPECT_EQ(messages.texts.mid(1), (QStringList{"Eliminare la cartella: Vuota ?", "Eliminare il file: Canto ?"}));
    EXPECT_TRUE(QFileInfo::exists(root + "Vuota"));
    EXPECT_TRUE(QFileInfo::exists(root + "Canto.mel"));

    messages.answerYes = true;
    EXPECT_TRUE(browser.remove("» Vuota"));
    EXPECT_TRUE(browser.remove("Canto"));
    EXPECT_FALSE(QFileInfo::exists(root + "Vuota"));
    EXPECT_FALSE(QFileInfo::exists(root + "Canto.mel"));
    // Neither the parent entry nor an empty selection can be deleted.
    EXPECT_FALSE(browser.remove("» .."));
    EXPECT_FALSE(browser.remove(""));
}

TEST_F(Library, RenameMelodies)
{
    touch("Canto.mel");
    touch("Scala.mel");
    touch("VECCHIA.MEL");

    messages.answers << "Scala";
    EXPECT_FALSE(browser.rename("Canto"));
    EXPECT_EQ(messages.texts.last(), "E' già presente una melodia dal nome: Scala");
    messages.answers << "Canto";
    EXPECT_FALSE(browser.rename("Canto")) << "its own name too";
    // "»" first would list the melody as a folder, out of reach of "Play" and "Elimina".
    for (const char* bad : {"a.b", "a-b", "../x", "x|y", "» Canti", "»x"}) {
        messages.answers << bad;
        EXPECT_FALSE(browser.rename("Canto")) << bad;
        EXPECT_EQ(messages.texts.last(), "Nome non valido !!!");
    }
    // Folders cannot be renamed here.
    EXPECT_FALSE(browser.rename("» Canti"));

    messages.answers << " Inno ";
    EXPECT_TRUE(browser.rename("Canto"));
    EXPECT_EQ(messages.prompts.last(), "Rinominare|Rinomina melodia|Canto");
    messages.answers << "Nuova";
    // A melody with an upper-case extension is found by its bare name as well.
    EXPECT_TRUE(browser.rename("VECCHIA"));
    EXPECT_EQ(browser.entries(), (QStringList{"Inno", "Nuova", "Scala"}));
}

}
