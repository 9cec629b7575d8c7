/*
 * Checks that melodies are saved to a removable folder and copied from there into the library by
 * the copy dialog. Temporary folders serve as medium and library, and trouble is produced by a
 * folder that does not exist, a writer that fails or a tiny file system. The dialog tests share
 * CopyDialog, which enters both folders in the settings before a dialog is built. A dialog fills
 * its list only after it is shown and posted events have run, so each test sends those events
 * before looking.
 */
#include "library/frmcopyfroma.h"
#include "library/librarybrowser.h"
#include "library/melodyfile.h"
#include "recordingsound.h"
#include "library/removablemedia.h"
#include "scratchmedium.h"
#include "core/settings.h"

#include <QDir>
#include <QListWidget>
#include <QWindow>
#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds the same melody on each call, so encoding a fresh one gives the bytes that an earlier
// save must have left on the medium.
MelodyFile tune()
{
    MelodyFile m;
    m.NoteString = "60;62;";
    m.NoteRitString = "1;0,5;";
    m.NoteAtValString = "n;s;";
    m.Tempo = 90;
    return m;
}

TEST(RemovableMedia, AMissingOrUnmountedMediumIsNotReady)
{
    QTemporaryDir dir;
    // The parent folder exists but "chiavetta" does not, and the save reports that as a medium
    // that is not ready.
    EXPECT_EQ(RemovableMedia(dir.path() + "/chiavetta").save("Canto", tune()).number, FileError::DiskNotReady);
    // Errors 71 and 61 have texts of their own here, 70 falls back to the general description, and
    // a default FileError, meaning success, gives an empty string.
    EXPECT_EQ(RemovableMedia::saveFailureText({FileError::DiskNotReady}),
              "Errore: 71\r\n\r\nDischetto non inserito o non inserito correttamente !!!");
    EXPECT_EQ(RemovableMedia::saveFailureText({FileError::DiskFull}), "Errore: 61\r\n\r\nDischetto pieno !!!");
    EXPECT_EQ(RemovableMedia::saveFailureText({FileError::PermissionDenied}),
              "Errore: 70\r\n\r\n" + FileError::description(70));
    EXPECT_EQ(RemovableMedia::saveFailureText({}), QString());
    EXPECT_EQ(RemovableMedia().folder(), "/media/floppy/");
    // This folder belongs to the machine that runs the test, so its readiness is checked only
    // where it is absent or empty, as an unmounted one would be.
    if (!QFileInfo("/media/floppy").isDir() || QDir("/media/floppy").isEmpty()) {
        EXPECT_EQ(RemovableMedia().ready().number, FileError::DiskNotReady);
    }
}

TEST(RemovableMedia, SaveAndAFullMedium)
{
    QTemporaryDir dir;
    const RemovableMedia media(dir.path());
    // A FileError converts to true when there is an error, so a successful save is asserted as
    // false.
    ASSERT_FALSE(media.save("Canto", tune()));
    EXPECT_EQ(fileBytes(dir.path() + "/Canto.mel"), MelodyFormat::encode(tune()));

    // The writer takes 4 bytes and then reports a full disk, so the save breaks off halfway. The
    // changed tempo makes the new content differ from the old, which lets the check below prove
    // that the first file survived.
    FailingMedium full(ENOSPC, 4);
    MelodyFile other = tune();
    other.Tempo = 200;
    EXPECT_EQ(RemovableMedia::saveFailureText(media.save("Canto", other, full)), "Errore: 61\r\n\r\nDischetto pieno !!!");
    EXPECT_EQ(fileBytes(dir.path() + "/Canto.mel"), MelodyFormat::encode(tune()));

    // Tries the same on a real file system that fills up. Where this process may not mount one,
    // this part is skipped.
    ScratchMount small("size=8k");
    if (small.mounted()) {
        const RemovableMedia stick(small.path());
        ASSERT_FALSE(stick.save("Canto", tune()));
        // A hundred bookmarks of 108 characters come to at least 10,800 bytes, more than the 8k
        // the file system holds in all.
        other.Bookmarks = QStringList(100, "1 ÷ 2 ÷ " + QString(100, 'x'));
        EXPECT_EQ(stick.save("Canto", other).number, FileError::DiskFull);
        EXPECT_EQ(fileBytes(small.path() + "Canto.mel"), MelodyFormat::encode(tune()));
    }
}

// The temporary folder has to be declared before the two paths, because their initialisers read
// it.
struct CopyDialog : ::testing::Test {
    QTemporaryDir dir;
    QString library = dir.path() + "/Melodie/";
    QString medium = dir.path() + "/floppy/";
    Settings settings;
    RecordingMessages messages;
    int refreshes = 0;

    CopyDialog()
    {
        QDir().mkpath(library);
        QDir().mkpath(medium);
        settings.MelodyFolder = library;
        settings.RemovableFolder = medium;
    }
};

TEST_F(CopyDialog, ListsAndCopiesTheChosenMelodies)
{
    ASSERT_FALSE(RemovableMedia(medium).save("Canto", tune()));
    // The upper-case extension must be recognised in the listing and come out as ".mel" in the
    // library. The content is no real melody, so the copy has to carry the bytes over as they are.
    ASSERT_FALSE(FileErrors::writeAtomically(medium + "SCALA.MEL", "scala"));
    // Must stay out of the list, which shows melodies only.
    writeBytes(medium + "note.txt", "x");
    // An older file of the same name, there to be replaced by the copy.
    writeBytes(library + "Canto.mel", "vecchio");

    frmCopyFromA dialog(settings, messages, library, [this] { ++refreshes; });
    dialog.show();
    QCoreApplication::sendPostedEvents();  // the listing follows the showing
    EXPECT_EQ(dialog.windowTitle(), "Copia files da dischetto");
    EXPECT_EQ(dialog.lblCurrPath->text(), "..\\Melodie\\");
    QStringList listed;
    for (int i = 0; i < dialog.List1->count(); ++i)
        listed << dialog.List1->item(i)->text();
    // Sorted so that the check does not depend on the order in which the folder was read.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Canto", "SCALA"}));
    // Focus is required only if the window is active, since a desktop may decline to activate it.
    EXPECT_TRUE(dialog.cmdChiudi->hasFocus() || !dialog.isActiveWindow());

    QTest::mouseClick(dialog.cmdCopia, Qt::LeftButton);
    EXPECT_EQ(refreshes, 0) << "nothing selected";
    dialog.List1->selectAll();
    QTest::mouseClick(dialog.cmdCopia, Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(fileBytes(library + "Canto.mel"), MelodyFormat::encode(tune())) << "replaced without asking";
    EXPECT_EQ(fileBytes(library + "SCALA.mel"), "scala");
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_FALSE(dialog.CopyBusy);
}

// Remembers whether the dialog was on the screen when a message came: a modal box opened
// while the dialog is still being shown leaves it blank and tiny on a real desktop.
struct ScreenMessages final : MessageService {
    // Set after the dialog is built, because the dialog's constructor already needs this service.
    // Until then a message would be recorded as off the screen.
    QWidget* dialog = nullptr;
    QStringList texts;
    std::vector<bool> dialogOnScreen;
    void inform(const QString& text, const QString&) override
    {
        texts << text;
        // A widget has no window handle before its native window exists, so the handle is tested
        // before it is asked for its visibility.
        dialogOnScreen.push_back(dialog && dialog->windowHandle() && dialog->windowHandle()->isVisible());
    }
    bool ask(const QString&, const QString&) override { return false; }
};

TEST_F(CopyDialog, TheNoMediumMessageComesOverTheShownDialog)
{
    settings.RemovableFolder = dir.path() + "/assente/";
    ScreenMessages screen;
    frmCopyFromA dialog(settings, screen, library, [this] { ++refreshes; });
    screen.dialog = &dialog;
    dialog.show();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(screen.texts, QStringList{FileError{FileError::DiskNotReady}.message()});
    // The vector holds one entry per message, so this demands exactly one message, and that it
    // came while the window was visible.
    EXPECT_EQ(screen.dialogOnScreen, std::vector<bool>{true});
    EXPECT_EQ(dialog.List1->count(), 0);
    EXPECT_FALSE(dialog.CopyBusy);
}

TEST_F(CopyDialog, NoMediumReportsAndStaysEmpty)
{
    settings.RemovableFolder = dir.path() + "/assente/";
    frmCopyFromA dialog(settings, messages, library, [this] { ++refreshes; });
    dialog.show();
    QCoreApplication::sendPostedEvents();  // the listing follows the showing
    EXPECT_EQ(dialog.List1->count(), 0);
    EXPECT_EQ(messages.texts, QStringList{FileError{FileError::DiskNotReady}.message()});

    // Choosing another folder lists it, and the choice lasts for the run. The chooser opens
    // where the missing folder would be, not wherever the program was started.
    ASSERT_FALSE(RemovableMedia(medium).save("Canto", tune()));
    // The answer is put in place before the click, because the folder is chosen while the click is
    // being handled.
    messages.folders << medium;
    QTest::mouseClick(dialog.cmdCartella, Qt::LeftButton);
    EXPECT_EQ(messages.prompts.last(), "Cartella del dischetto|" + dir.path() + "/");
    EXPECT_EQ(settings.RemovableFolder, medium);
    ASSERT_EQ(dialog.List1->count(), 1);

    // The medium vanishes after it was listed, so the dialog still shows the melody and the
    // failure appears only when the copy is tried.
    QDir(medium).removeRecursively();
    dialog.List1->item(0)->setSelected(true);
    QTest::mouseClick(dialog.cmdCopia, Qt::LeftButton);
    EXPECT_EQ(messages.texts.last(), "71\r\nDisco non pronto: supporto non inserito o non montato.");
    EXPECT_EQ(refreshes, 0) << "no refresh after a failed copy";
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

}

namespace {

TEST_F(CopyDialog, CopiesEverySelectedMelodyEvenBeyond256)
{
    // 300 files go beyond 256, so a limit at that number would show as missing copies. The library
    // is refreshed once for the whole batch, not once per file.
    for (int i = 0; i < 300; ++i)
        writeBytes(medium + QStringLiteral("m%1.mel").arg(i), "x");
    frmCopyFromA dialog(settings, messages, library, [this] { ++refreshes; });
    dialog.show();
    QCoreApplication::sendPostedEvents();  // the listing follows the showing
    ASSERT_EQ(dialog.List1->count(), 300);
    dialog.List1->selectAll();
    QTest::mouseClick(dialog.cmdCopia, Qt::LeftButton);
    EXPECT_EQ(QDir(library).entryList(QDir::Files).size(), 300);
    EXPECT_EQ(refreshes, 1);
}

}
