/*
 * Checks the help pages and the windows that show them, working on the real HTML files in the
 * source tree. One test goes from topic number to page name to file and then follows the links
 * found there. The viewer tests drive a window through topics, links and missing pages, and read
 * the result back from its text browser. The last test is about ownership: which window is the
 * viewer's parent, and what becomes of the viewer when that parent is destroyed.
 */
#include "helpsystem.h"
#include "helptopics.h"
#include "helpviewer.h"
#include "qtprint.h"

#include <QDialog>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Page names are appended straight to this path, so it has to end with a slash.
const QString kHelpFolder = QStringLiteral(PENTARO_SOURCE_DIR "/src/resources/help/");

const int kTopics[] = {HelpTopic::Contents,       HelpTopic::Main,     HelpTopic::NoteRecognition,
                       HelpTopic::Intervals,      HelpTopic::Chords,   HelpTopic::Metronome,
                       HelpTopic::MetronomeSetup, HelpTopic::Composer, HelpTopic::CopyFromFloppy,
                       HelpTopic::ReferenceChart, HelpTopic::MidiTest, HelpTopic::About};

// A file that can't be opened reads as an empty string, so the caller's single check for emptiness
// covers a missing page and an empty one alike.
QString read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

TEST(HelpPages, EveryTopicHasAPageWithATitleAndLinksThatLeadSomewhere)
{
    for (int topic : kTopics) {
        const QString page = HelpViewer::pageOf(topic);
        ASSERT_FALSE(page.isEmpty()) << topic;
        const QString html = read(kHelpFolder + page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<h1>"))) << page.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("charset=\"utf-8\""))) << page.toStdString();
        // The capture stops at a quote or a '#': "a.html#x" is checked as a.html, while a link
        // inside the page, "#x", doesn't match at all.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(kHelpFolder + target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }
    EXPECT_TRUE(HelpViewer::pageOf(4).isEmpty());
}

TEST(HelpViewer, OpensAtTheTopicsPage)
{
    HelpViewer viewer(kHelpFolder);
    viewer.showTopic(HelpTopic::Metronome);
    EXPECT_EQ(viewer.browser()->source().fileName(), "metronomo.html");
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("Il metronomo"));
    EXPECT_EQ(viewer.windowTitle(), "Aiuto di Pentaro");
    EXPECT_FALSE(viewer.testAttribute(Qt::WA_QuitOnClose)) << "an open help never keeps the program running";
}

TEST(HelpViewer, AMissingPageIsAClearMessageNeverABlankWindow)
{
    QTemporaryDir empty;
    HelpViewer noFiles(empty.path() + "/");
    noFiles.showTopic(HelpTopic::Main);
    EXPECT_TRUE(noFiles.browser()->toPlainText().contains(HelpViewer::missingPageText(2)));
    EXPECT_TRUE(noFiles.browser()->toPlainText().contains("lettura.html"));

    HelpViewer viewer(kHelpFolder);
    // Here the files exist and the number is unknown, the reverse of the case above.
    viewer.showTopic(99);
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("argomento 99 non è disponibile"));
}

TEST(HelpViewer, LinksAndTheContentsButton)
{
    HelpViewer viewer(kHelpFolder);
    viewer.showTopic(HelpTopic::Main);
    // Emitting the browser's signal stands for a click without having to find the link on screen.
    // topic() must follow the link too, not just the page.
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("metronomo.html")));
    EXPECT_EQ(viewer.browser()->source().fileName(), "metronomo.html");
    EXPECT_EQ(viewer.topic(), HelpTopic::Metronome);
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("manca.html")));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("manca.html"));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("La pagina richiesta non è disponibile"));
    viewer.findChild<QPushButton*>("cmdIndice")->click();
    EXPECT_EQ(viewer.browser()->source().fileName(), "indice.html");
}

TEST(HelpSystem, TheViewerBelongsToTheModalWindowItIsAskedFrom)
{
    HelpSystem help(kHelpFolder);
    help.showTopic(HelpTopic::Main);
    ASSERT_NE(help.viewer(), nullptr);
    EXPECT_EQ(help.viewer()->parentWidget(), nullptr);
    EXPECT_TRUE(help.viewer()->isVisible());

    {
        // The inner block ends the dialog's life. Being its child, the viewer is deleted with it,
        // and help.viewer() must then be null instead of pointing at a deleted window.
        QDialog modal;
        modal.setModal(true);
        modal.show();
        help.showTopic(HelpTopic::ReferenceChart);
        ASSERT_NE(help.viewer(), nullptr);
        EXPECT_EQ(help.viewer()->parentWidget(), &modal) << "not blocked by the modal window";
        EXPECT_EQ(help.viewer()->topic(), HelpTopic::ReferenceChart);
        HelpViewer* same = help.viewer();
        help.showTopic(HelpTopic::About);
        EXPECT_EQ(help.viewer(), same);
    }
    EXPECT_EQ(help.viewer(), nullptr) << "gone with its window";
    help.showTopic(HelpTopic::Main);
    ASSERT_NE(help.viewer(), nullptr);
    EXPECT_EQ(help.viewer()->parentWidget(), nullptr);
}

}
