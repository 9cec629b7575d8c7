/*
 * Drives the library panel and the bookmark frame as a user would, by clicks on real widgets
 * inside a shown window, and checks the lists, labels and signals that result. The library panel
 * works through a LibraryBrowser on a temporary folder, while the bookmark frame reads the range
 * from a Host and hands playback back to it. Names asked for by dialogs come from replies queued
 * before the click.
 */
#include "library/bookmarkpanel.h"
#include "library/bookmarks.h"
#include "library/librarybrowser.h"
#include "library/librarypanel.h"
#include "recordingsound.h"
#include "scratchmedium.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList texts(const QListWidget* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// Emits the signal directly, so the item's position on screen doesn't matter. The row is made
// current first, as a real double click would do.
void doubleClick(QListWidget* list, int row)
{
    list->setCurrentRow(row);
    emit list->itemDoubleClicked(list->item(row));
}

struct Panel : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path() + "/Melodie/";
    // Must be declared before the browser, which is given it and writes the folder being shown
    // into it.
    QString MelodyFolder;
    RecordingMessages messages;
    LibraryBrowser browser{messages, MelodyFolder, (QDir().mkpath(root + "Canti"), root)};
    QWidget window;
    // The panel is a child of window but also a member, so it must be declared after it: it is
    // then destroyed first and leaves its parent, which would otherwise try to delete it.
    LibraryPanel panel{browser, &window};

    Panel()
    {
        writeBytes(root + "beta.mel", "x");
        writeBytes(root + "Alfa.mel", "x");
        writeBytes(root + "Canti/Inno.mel", "x");
        window.show();
    }
};

TEST_F(Panel, OpenBrowseAndChooseAMelody)
{
    EXPECT_TRUE(panel.isHidden());
    panel.RefreshLibraryList();
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(texts(panel.List1), (QStringList{"» Canti", "Alfa", "beta"}));
    EXPECT_EQ(panel.lblPercorso->text(), "..\\Melodie\\");

    // "Apri" again leaves a filled list alone; Aggiorna refills it.
    writeBytes(root + "gamma.mel", "x");
    panel.RefreshLibraryList();
    EXPECT_EQ(panel.List1->count(), 3);
    panel.Aggiorna();
    EXPECT_EQ(panel.List1->count(), 4);

    doubleClick(panel.List1, 0);
    EXPECT_EQ(panel.lblPercorso->text(), "..\\Melodie\\Canti\\");
    // Below the root, row 0 leads back up, so the melody "Inno" is at row 1.
    EXPECT_EQ(texts(panel.List1), (QStringList{"» ..", "Inno"}));
    EXPECT_EQ(MelodyFolder, root + "Canti/");

    QSignalSpy chosen(&panel, &LibraryPanel::melodyChosen);
    panel.List1->setCurrentRow(1);
    QTest::mouseClick(panel.cmdEseguiFile, Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), "Inno");

    doubleClick(panel.List1, 0);
    EXPECT_EQ(panel.lblPercorso->text(), "..\\Melodie\\");

    QSignalSpy focus(&panel, &LibraryPanel::focusPlayRequested);
    QTest::mouseClick(panel.cmdChiudi, Qt::LeftButton);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(focus.size(), 1);
}

TEST_F(Panel, ButtonsMakeDeleteAndRename)
{
    EXPECT_EQ(panel.cmdMkdir->text(), "Crea Cart.");
    EXPECT_EQ(panel.cmdMkdir->toolTip(), "Crea Cartella");
    EXPECT_EQ(panel.cmdDelete->toolTip(), "Elimina file o cartella");
    EXPECT_EQ(panel.cmdRename->toolTip(), "Rinomina melodia");
    panel.RefreshLibraryList();

    messages.answers << "Nuova";
    QTest::mouseClick(panel.cmdMkdir, Qt::LeftButton);
    EXPECT_TRUE(texts(panel.List1).contains("» Nuova"));

    // Rows are looked up by text because the new folder has moved the melodies down by one.
    panel.List1->setCurrentRow(int(texts(panel.List1).indexOf("Alfa")));
    messages.answers << "Zeta";
    QTest::mouseClick(panel.cmdRename, Qt::LeftButton);
    // mid(2) skips the two folders. "beta" before "Zeta" shows that sorting ignores case, since a
    // capital Z has a lower character code than b.
    EXPECT_EQ(texts(panel.List1).mid(2), (QStringList{"beta", "Zeta"}));

    panel.List1->setCurrentRow(int(texts(panel.List1).indexOf("beta")));
    // answerYes keeps its default here, which accepts the question, so the melody goes.
    QTest::mouseClick(panel.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(messages.texts.last(), "Eliminare il file: beta ?");
    EXPECT_EQ(texts(panel.List1).mid(2), QStringList{"Zeta"});
}

// Plays the part of the player. Its event numbers start at 0 while the list shows them from 1: the
// range 2 to 4 appears as "3 ÷ 5".
struct Host final : BookmarkHost {
    bool isPlaying = false;
    qint16 first = 2, last = 4, count = 8;
    std::vector<std::pair<int, int>> played;
    bool playing() const override { return isPlaying; }
    qint16 Nini() const override { return first; }
    qint16 Nfine() const override { return last; }
    qint16 Nt() const override { return count; }
    void playBookmark(qint16 a, qint16 b) override { played.emplace_back(a, b); }
};

TEST(BookmarkFrame, AddPlayMoveAndHide)
{
    RecordingMessages messages;
    BookmarkList list(messages);
    Host host;
    QWidget window;
    BookmarkPanel frame(list, host, &window);
    window.show();
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(frame.lstBookMark->toolTip(), "Doppio clic per attivare i riferimenti memorizzati");
    EXPECT_EQ(frame.cmdMbUd[0]->objectName(), "cmdMbUd0");

    messages.answers << "Ritornello" << "Coda";
    // The first bookmark also brings in the "Tutto" entry for all 8 events, so two additions make
    // three rows.
    frame.AddBookmark();
    host.first = 5;
    host.last = 7;
    frame.AddBookmark();
    EXPECT_FALSE(frame.isHidden());
    EXPECT_EQ(texts(frame.lstBookMark), (QStringList{"1 ÷ 8 ÷ Tutto", "3 ÷ 5 ÷ Ritornello", "6 ÷ 8 ÷ Coda"}));

    doubleClick(frame.lstBookMark, 1);
    host.isPlaying = true;
    // Ignored while the host is playing, which is why only two ranges are recorded below; the
    // second comes from the button.
    doubleClick(frame.lstBookMark, 2);
    host.isPlaying = false;
    frame.lstBookMark->setCurrentRow(2);
    QTest::mouseClick(frame.cmdPlayBm, Qt::LeftButton);
    EXPECT_EQ(host.played, (std::vector<std::pair<int, int>>{{2, 4}, {5, 7}}));

    // Button 0 moves the selected entry up one row, from 2 to 1, and the selection goes with it.
    QTest::mouseClick(frame.cmdMbUd[0], Qt::LeftButton);
    EXPECT_EQ(frame.lstBookMark->currentRow(), 1);
    EXPECT_EQ(texts(frame.lstBookMark).at(1), "6 ÷ 8 ÷ Coda");

    QTest::mouseClick(frame.cmdHideBm, Qt::LeftButton);
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(list.count(), 3) << "hiding keeps the entries";
}

}
