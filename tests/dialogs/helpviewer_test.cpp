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
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QString kHelpFolder = QStringLiteral(PENTARO_SOURCE_DIR "/src/resources/help/");

const int kTopics[] = {HelpTopic::Contents,       HelpTopic::Main,     HelpTopic::NoteRecognition,
                       HelpTopic::Intervals,      HelpTopic::Chords,   HelpTopic::Metronome,
                       HelpTopic::MetronomeSetup, HelpTopic::Composer, HelpTopic::CopyFromFloppy,
                       HelpTopic::ReferenceChart, HelpTopic::MidiTest, HelpTopic::About};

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
    viewer.showTopic(99);
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("argomento 99 non è disponibile"));
}

TEST(HelpViewer, LinksAndTheContentsButton)
{
    HelpViewer viewer(kHelpFolder);
    viewer.showTopic(HelpTopic::Main);
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("metronomo.html")));
    EXPECT_EQ(viewer.browser()->source().fileName(), "metronomo.html");
    EXPECT_EQ(viewer.topic(), HelpTopic::Metronome);
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("manca.html")));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("manca.html"));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("La pagina richiesta non è disponibile"));
    viewer.findChild<QPushButton*>("cmdIndice")->click();
    EXPECT_EQ(viewer.browser()->source().fileName(), "indice.html");
}

// What a student can still do with the help and with the main window while modal
// dialogs are open. Everything goes through the windows' own input, as the mouse would.
struct Reach {
    bool helpScrolls = false;
    bool mainTakesClicks = false;
};

void clickAt(QWidget* widget, QPoint pos)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), pos));
}

Reach tryBoth(HelpSystem& help, QPushButton& mainButton)
{
    Reach reach;
    QScrollBar* bar = help.viewer()->browser()->verticalScrollBar();
    bar->setValue(bar->minimum());
    clickAt(bar, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    reach.helpScrolls = bar->value() > bar->minimum();
    bool clicked = false;
    const auto connection = QObject::connect(&mainButton, &QPushButton::clicked, [&clicked] { clicked = true; });
    clickAt(&mainButton, mainButton.rect().center());
    QObject::disconnect(connection);
    reach.mainTakesClicks = clicked;
    return reach;
}

struct ModalCase {
    const char* name;
    int depth;         // dialogs open one from the other
    bool helpBefore;   // the help was opened from the main window, not from the innermost dialog
};

class HelpBesideModalDialogs : public ::testing::TestWithParam<ModalCase> {};

TEST_P(HelpBesideModalDialogs, TheHelpScrollsAndClosesWhileTheMainWindowWaits)
{
    const ModalCase c = GetParam();
    HelpSystem help(kHelpFolder);
    QWidget main;
    auto* mainButton = new QPushButton(QStringLiteral("Esercizio"), &main);
    main.resize(300, 200);
    main.show();
    if (c.helpBefore)
        help.showTopic(HelpTopic::Composer);
    ASSERT_TRUE(!c.helpBefore || help.viewer());
    if (help.viewer())
        help.viewer()->resize(420, 260);  // the page is longer than the window

    std::vector<Reach> inside;
    std::function<void(QWidget*, int)> openFrom = [&](QWidget* owner, int level) {
        QDialog dialog(owner);
        dialog.resize(200, 120);
        QTimer::singleShot(0, &dialog, [&] {
            if (level < c.depth) {
                openFrom(&dialog, level + 1);
            } else if (!c.helpBefore) {
                help.showTopic(HelpTopic::Composer);
                help.viewer()->resize(420, 260);
            }
            inside.push_back(tryBoth(help, *mainButton));
            dialog.accept();
        });
        dialog.exec();
    };
    openFrom(&main, 1);

    ASSERT_FALSE(inside.empty());
    for (size_t i = 0; i < inside.size(); ++i) {
        EXPECT_TRUE(inside[i].helpScrolls) << "check " << i;
        EXPECT_FALSE(inside[i].mainTakesClicks) << "check " << i << ": the main window waits for its dialog";
    }
    ASSERT_NE(help.viewer(), nullptr) << "the help outlives the dialogs";
    EXPECT_TRUE(help.viewer()->isVisible());
    const Reach after = tryBoth(help, *mainButton);
    EXPECT_TRUE(after.helpScrolls);
    EXPECT_TRUE(after.mainTakesClicks);

    // Closing the help from inside a dialog, with its own button.
    HelpViewer* viewer = help.viewer();
    QDialog dialog(&main);
    QTimer::singleShot(0, &dialog, [&] {
        auto* close = viewer->findChild<QPushButton*>(QStringLiteral("cmdChiudi"));
        clickAt(close, close->rect().center());
        EXPECT_FALSE(viewer->isVisible()) << "closed by its button while a dialog is open";
        dialog.accept();
    });
    dialog.exec();
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpBesideModalDialogs,
                         ::testing::Values(ModalCase{"OpenedFromTheMainWindow", 1, true},
                                           ModalCase{"OpenedFromTheDialog", 1, false},
                                           ModalCase{"OpenedFromTheMainWindowTwoDialogsDeep", 2, true},
                                           ModalCase{"OpenedFromTheInnerDialog", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpSystem, OneViewerForEveryWindowAndTopic)
{
    HelpSystem help(kHelpFolder);
    help.showTopic(HelpTopic::Main);
    HelpViewer* viewer = help.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    {
        QDialog modal;
        modal.setModal(true);
        modal.show();
        help.showTopic(HelpTopic::ReferenceChart);
        EXPECT_EQ(help.viewer(), viewer);
        EXPECT_EQ(viewer->topic(), HelpTopic::ReferenceChart);
    }
    EXPECT_EQ(help.viewer(), viewer) << "not gone with the dialog";
    help.showTopic(HelpTopic::About);
    EXPECT_EQ(help.viewer(), viewer);
}

}
