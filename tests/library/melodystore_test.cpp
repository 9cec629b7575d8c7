/*
 * Tests how a MelodyStore saves and loads melodies, using real files in a temporary folder and
 * scripted dialogs. Each test queues its replies in a RecordingMessages, calls the store, then
 * compares the recorded prompts and texts, the bytes on disk and the current name, Nf. Nf ties the
 * calls together: once it is set, a plain save writes under it without asking, so what a failed or
 * refused call leaves there matters to the next one.
 */
#include "library/librarybrowser.h"
#include "library/melodystore.h"
#include "recordingsound.h"
#include "scratchmedium.h"
#include "core/settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three notes, with three entries in each of the three lists. The tempo is a parameter so that two
// saves under one name give different bytes.
MelodyFile tune(int tempo = 90)
{
    MelodyFile m;
    m.NoteString = "60;62;64;";
    m.NoteRitString = "1;1;1;";
    m.NoteAtValString = "n;n;n;";
    m.Tempo = tempo;
    return m;
}

struct Store : ::testing::Test {
    // Members are initialised in the order they are declared: root needs dir, library needs root,
    // and store needs library. Keep that order when adding members.
    QTemporaryDir dir;
    QString root = dir.path() + "/Melodie/";
    Settings settings;
    RecordingMessages messages;
    // The comma expression creates the folder first and then yields root, so the folder exists
    // before the browser is constructed.
    LibraryBrowser library{messages, settings.MelodyFolder, (QDir().mkpath(root), root)};
    MelodyStore store{messages, settings, library};
};

TEST_F(Store, SaveAsAsksThenSaveWritesWithoutAsking)
{
    EXPECT_FALSE(store.save(MelodyFile{}, QString())) << "an empty melody is not saved";
    EXPECT_TRUE(messages.prompts.isEmpty());

    // The blanks around the name are cut off: the returned name, Nf and the file name are all
    // plain "Canto".
    messages.answers << "  Canto  ";
    EXPECT_EQ(store.save(tune(), "Scala"), QString("Canto"));
    EXPECT_EQ(messages.prompts, QStringList{"Nome melodia|Salva con nome|Scala"});
    EXPECT_EQ(store.Nf, "Canto");
    EXPECT_EQ(fileBytes(root + "Canto.mel"), MelodyFormat::encode(tune()));

    // No reply is queued, as Nf already holds "Canto". The new tempo proves that the file was
    // written again.
    EXPECT_EQ(store.save(tune(120), QString()), QString("Canto"));
    EXPECT_EQ(messages.prompts.size(), 1);
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(fileBytes(root + "Canto.mel"), MelodyFormat::encode(tune(120)));
}

TEST_F(Store, SaveAsOverAnExistingMelodyAsksFirst)
{
    // These bytes are no encoded melody, so a replaced file can't be mistaken for the old one.
    writeBytes(root + "Canto.mel", "vecchio");
    messages.answers << "Canto";
    messages.answerYes = false;
    EXPECT_FALSE(store.saveAs(tune(), "» Canti"));
    EXPECT_EQ(messages.prompts.last(), "Nome melodia|Salva con nome|") << "a folder is not offered as a name";
    EXPECT_EQ(messages.texts, QStringList{"E' già presente una melodia dal nome: Canto\r\nVuoi sostituirla ?"});
    EXPECT_EQ(fileBytes(root + "Canto.mel"), "vecchio");
    EXPECT_EQ(store.Nf, "Canto") << "kept: a later Salva writes without asking";
    EXPECT_TRUE(store.save(tune(), QString()));
    EXPECT_EQ(fileBytes(root + "Canto.mel"), MelodyFormat::encode(tune()));
}

TEST_F(Store, NamesThatReachOutsideTheLibraryAreRefused)
{
    for (const char* bad : {"../fuori", "a/b", "..", ".", "x\\y"}) {
        messages.answers << bad;
        EXPECT_FALSE(store.saveAs(tune(), QString())) << bad;
        EXPECT_EQ(messages.texts.last(), "Nome non valido !!!");
        EXPECT_TRUE(store.Nf.isEmpty());
    }
    // "../fuori" would land in the parent of root, so both folders are checked for stray files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{});
    messages.answers << "";
    EXPECT_FALSE(store.saveAs(tune(), QString()));
    EXPECT_EQ(messages.texts.size(), 5) << "a cancelled name shows nothing";
}

TEST_F(Store, NamesTheListWouldShowAsAFolderOrHideAreRefused)
{
    for (const char* bad : {"» Canti", " »x", ".nascosta"}) {
        messages.answers << bad;
        EXPECT_FALSE(store.saveAs(tune(), QString())) << bad;
        EXPECT_EQ(messages.texts.last(), "Nome non valido !!!");
        EXPECT_TRUE(store.Nf.isEmpty());
        // The medium's folder exists here, so a refusal can only come from the name, not from a
        // missing disk.
        const QString stick = dir.path() + "/chiavetta/";
        QDir().mkpath(stick);
        settings.RemovableFolder = stick;
        messages.answers << bad;
        EXPECT_FALSE(store.saveToMedia(tune())) << bad;
        EXPECT_EQ(messages.texts.last(), "Nome non valido !!!");
        EXPECT_TRUE(QDir(stick).isEmpty());
    }
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{});
    messages.answers << "Canto » due";
    EXPECT_TRUE(store.saveAs(tune(), QString())) << "the mark inside a name is harmless";
}

TEST_F(Store, ANameEndingInADotIsSavedAndListed)
{
    // With the extension added, the file is "Fine..mel"; the list must take off the extension
    // alone and keep the name's own dot.
    messages.answers << "Fine.";
    EXPECT_EQ(store.saveAs(tune(), QString()), QString("Fine."));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_EQ(library.entries(), QStringList{"Fine."});
    EXPECT_TRUE(store.load("Fine."));
}

TEST_F(Store, ASaveThatFailsIsReported)
{
    // Setting Nf directly makes save skip the prompt and go straight to the write, which fails
    // because its folder is gone.
    store.Nf = "Canto";
    QDir(root).removeRecursively();
    EXPECT_FALSE(store.save(tune(), QString()));
    EXPECT_EQ(messages.texts, QStringList{"76\r\nPercorso non trovato."});
}

TEST_F(Store, ALoadSetsTheNameAndAFailedOneChangesNothing)
{
    // The result tests false on success, hence ASSERT_FALSE for a file that must be written.
    ASSERT_FALSE(MelodyFormat::save(root + "Canto.mel", tune()));
    // The lists disagree in length: one entry in the first, two in the second, one in the third.
    writeBytes(root + "Rotto.mel", "60;\r\n1;1;\r\nn;\r\n 90 \r\n 16 \r\n");
    store.Nf = "Prima";
    EXPECT_FALSE(store.load("Rotto"));
    EXPECT_FALSE(store.load("Assente"));
    EXPECT_EQ(messages.texts, (QStringList{"File corrotto !!!", "53\r\nFile non trovato."}));
    EXPECT_EQ(store.Nf, "Prima");

    const auto melody = store.load("Canto");
    ASSERT_TRUE(melody);
    EXPECT_EQ(*melody, tune());
    EXPECT_EQ(store.Nf, "Canto");
}

TEST_F(Store, DisketteSave)
{
    // The folder doesn't exist, yet an empty name ends the call before any error about the medium
    // is shown.
    settings.RemovableFolder = dir.path() + "/assente";
    messages.answers << "";
    EXPECT_FALSE(store.saveToMedia(tune()));
    EXPECT_EQ(messages.prompts, QStringList{"Nome melodia|Nome File|"});
    EXPECT_TRUE(messages.texts.isEmpty()) << "no name, nothing else";

    messages.answers << " Canto ";
    EXPECT_FALSE(store.saveToMedia(tune()));
    EXPECT_EQ(messages.texts.last(), "Errore: 71\r\n\r\nDischetto non inserito o non inserito correttamente !!!");
    EXPECT_EQ(store.Nf, "Canto") << "kept after a failure";

    const QString stick = dir.path() + "/chiavetta/";
    QDir().mkpath(stick);
    messages.folders << stick;
    store.chooseMediaFolder();
    EXPECT_EQ(settings.RemovableFolder, stick);
    // No name is queued: the one kept in Nf by the failed attempt is used for the file.
    EXPECT_TRUE(store.saveToMedia(tune()));
    EXPECT_EQ(messages.texts.last(), "Salvato: Canto.mel\r\nsu dischetto");
    EXPECT_EQ(fileBytes(stick + "Canto.mel"), MelodyFormat::encode(tune()));
    EXPECT_FALSE(QFileInfo::exists(root + "Canto.mel")) << "the library is not touched";
}

}
