/*
 * Checks the help pages against the program they describe, and the help window against the
 * situations a student can bring about. The page tests read the HTML in the source tree, build the
 * real windows and require their captions, and the place of the key legend, to appear in the text.
 * The viewer tests cover topics, links, missing pages and the contents button. The last group
 * opens modal dialogs and sends mouse clicks through the native windows, to show that the help
 * stays usable while the main window is blocked, and that one viewer serves all topics and
 * outlives the dialogs.
 */
#include "drill/drillpanel.h"
#include "fakemidiports.h"
#include "composer/frmcomposer.h"
#include "dialogs/frmmiditest.h"
#include "dialogs/helpsystem.h"
#include "core/helptopics.h"
#include "dialogs/helpviewer.h"
#include "programrig.h"
#include "qtprint.h"
#include "drill/staffview.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Pages come from the source tree, not from an installed copy. The final slash matters, because
// page names are appended directly.
const QString kHelpFolder = QStringLiteral(PENTARO_SOURCE_DIR "/data/help/");

// Kept by hand: a topic that is not added here gets no check of its page.
const int kTopics[] = {HelpTopic::Contents,       HelpTopic::Main,     HelpTopic::NoteRecognition,
                       HelpTopic::Intervals,      HelpTopic::Chords,   HelpTopic::Metronome,
                       HelpTopic::MetronomeSetup, HelpTopic::Composer, HelpTopic::CopyFromFloppy,
                       HelpTopic::ReferenceChart, HelpTopic::MidiTest, HelpTopic::About};

// Gives an empty string both for a file that cannot be opened and for an empty one; callers assert
// that the result is not empty, so either case fails the test.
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
        // The capture stops at '#', so "page.html#part" is checked as page.html and a link within
        // the page, "#part", is skipped. The target is looked up as a file in the help folder,
        // which means a web address would fail the check.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(kHelpFolder + target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }
    // A number that belongs to no page must give an empty name, which is how a caller can tell.
    EXPECT_TRUE(HelpViewer::pageOf(4).isEmpty());
}

// A page as the student reads it: its text, with runs of white space as one space.
QString pageText(const QString& page)
{
    // Going through QTextDocument drops tags and resolves entities, and simplified() joins lines,
    // so a caption broken over two lines of HTML is still found as one string.
    QTextDocument document;
    document.setHtml(read(kHelpFolder + page));
    return document.toPlainText().simplified();
}

// What a window says on its labels, buttons, check boxes and menus, without the
// shortcut marks. Numbers and texts the window fills in as it runs are left out.
QStringList captionsOf(const QWidget& window, const QStringList& filledIn)
{
    QStringList captions;
    // Cleans a text and keeps it if it is new. The object name comes from the owner, so an action
    // is left out by its own name and not by its menu's.
    const auto take = [&](const QObject* owner, QString text) {
        text.remove(QLatin1Char('&'));
        text = text.simplified();
        // Asks for two plain letters in a row, which drops numbers, symbols and one-letter
        // captions that a page need not explain.
        static const QRegularExpression letter(QStringLiteral("[A-Za-z]{2}"));
        if (!text.contains(letter) || filledIn.contains(owner->objectName()) || captions.contains(text))
            return;
        captions << text;
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        take(label, label->text());
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        take(button, button->text());
    // findChildren also returns nested menus, so the entries of a submenu are reached through the
    // submenu itself. The action that opens it is skipped, and its title is not required on the
    // page.
    for (const QMenu* menu : window.findChildren<QMenu*>())
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && !action->menu())
                take(action, action->text());
    return captions;
}

struct WindowPage {
    const char* window;
    const char* page;
    QStringList filledIn;  // object names of captions the window sets as it runs
    QStringList alsoSays;  // what the page must say beyond the window's captions
};

class HelpPageOfWindow : public ::testing::TestWithParam<WindowPage> {};

TEST_P(HelpPageOfWindow, NamesEveryCaptionOfItsWindow)
{
    const WindowPage& c = GetParam();
    ProgramRig rig;
    FakeMidiPorts ports;
    // A port is present before start(), so the window is built with a keyboard connected.
    ports.present << QStringLiteral("Tastiera USB");
    MidiInput input(ports);
    input.start();
    rig.mm.setMidiInput(&input);
    QTemporaryDir library;
    // Declared after the rig, the MIDI input and the temporary folder, so it is destroyed before
    // them; the window is built on the rig and, for the composer, on the folder.
    std::unique_ptr<QWidget> window;
    if (std::string(c.window) == "FrmMidiTest")
        window = std::make_unique<FrmMidiTest>(rig.mm, rig.help);
    else
        window = std::make_unique<FrmComposer>(rig.mm, rig.help, nullptr, library.path());

    const QString text = pageText(QString::fromLatin1(c.page));
    ASSERT_FALSE(text.isEmpty());
    // The comparison is exact, capitals and punctuation included: rewording a caption in a window
    // means rewording its page too.
    for (const QString& caption : captionsOf(*window, c.filledIn) + c.alsoSays)
        EXPECT_TRUE(text.contains(caption)) << c.page << " does not name \"" << caption.toStdString() << "\"";
}

// Captions listed as filled in change while the window runs. "Dev. ID: " is put back by hand for
// the first page; its final space means that something must follow the colon there, since pageText
// leaves no space at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Pages, HelpPageOfWindow,
    ::testing::Values(
        WindowPage{"FrmMidiTest", "midi-test.html", {QStringLiteral("lblDevID")}, {QStringLiteral("Dev. ID: ")}},
        WindowPage{"FrmComposer",
                   "composizione.html",
                   {QStringLiteral("lblActNote"), QStringLiteral("lblInstr"), QStringLiteral("Label4"),
                    QStringLiteral("lblnn")},
                   {QStringLiteral("Ingressi MIDI"), QStringLiteral("Usa la tastiera MIDI"),
                    QStringLiteral("pentaro --export MELODIA.mel USCITA.mid"),
                    QStringLiteral("pentaro --export MELODIA.mel USCITA.musicxml")}}),
    [](const auto& info) { return std::string(info.param.window); });

// Where the automatic drill's key legend stands, as the page tells it: the side of the
// staff the legend is laid out on in the main window.
TEST(HelpPages, TheReadingPagePutsTheKeyLegendWhereItStands)
{
    ProgramRig rig;
    DrillPanel panel(rig.mm);
    // A fixed size keeps the layout, and with it the answer, independent of the screen.
    panel.resize(1000, 560);
    panel.setAutomaticMode();
    panel.show();
    const QWidget* staff = panel.findChild<StaffView*>();
    const QWidget* legend = panel.findChild<QLabel*>(QStringLiteral("lblAuto1"));
    ASSERT_TRUE(staff && legend && legend->isVisible());
    // Both boxes are mapped to the panel, because the staff and the legend may have different
    // parents and their own coordinates would not compare.
    const QRect staffBox(staff->mapTo(&panel, QPoint()), staff->size());
    const QRect legendBox(legend->mapTo(&panel, QPoint()), legend->size());
    // Tried in the order right, left, below; anything else counts as above. A staff 600 pixels
    // wide starting at 0 has right() 599, so a legend starting at 599 or beyond is to its right.
    const char* where = legendBox.left() >= staffBox.right()    ? "a destra del pentagramma"
                        : legendBox.right() <= staffBox.left()  ? "a sinistra del pentagramma"
                        : legendBox.top() >= staffBox.bottom()  ? "sotto il pentagramma"
                                                                : "sopra il pentagramma";
    const QString text = pageText(QStringLiteral("lettura.html"));
    // Takes the stretch around "legenda" up to the nearest full stop or colon on either side. The
    // page has to name the side within that stretch, and the match is on lower case.
    static const QRegularExpression sentence(QStringLiteral("[^.:]*legenda[^.:]*"));
    const QString told = sentence.match(text).captured(0);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.contains(QString::fromLatin1(where))) << told.toStdString() << " / the legend is " << where;
}

TEST(HelpViewer, OpensAtTheTopicsPage)
{
    HelpViewer viewer(kHelpFolder);
    viewer.showTopic(HelpTopic::Metronome);
    EXPECT_EQ(viewer.browser()->source().fileName(), "metronomo.html");
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("Il metronomo"));
    EXPECT_EQ(viewer.windowTitle(), "Aiuto di Pentaro");
    // Qt quits when the last window with this attribute closes, so with it set an open help would
    // hold the program up after the main window has gone.
    EXPECT_FALSE(viewer.testAttribute(Qt::WA_QuitOnClose)) << "an open help never keeps the program running";
}

TEST(HelpViewer, AMissingPageIsAClearMessageNeverABlankWindow)
{
    // The topic is a known one but its file is absent. The message must then name the file,
    // lettura.html, so the reader knows what to look for.
    QTemporaryDir empty;
    HelpViewer noFiles(empty.path() + "/");
    noFiles.showTopic(HelpTopic::Main);
    EXPECT_TRUE(noFiles.browser()->toPlainText().contains(HelpViewer::missingPageText(2)));
    EXPECT_TRUE(noFiles.browser()->toPlainText().contains("lettura.html"));

    HelpViewer viewer(kHelpFolder);
    // Here the folder is complete and the topic number is unknown, the other way to end up without
    // a page.
    viewer.showTopic(99);
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("argomento 99 non è disponibile"));
}

TEST(HelpViewer, LinksAndTheContentsButton)
{
    HelpViewer viewer(kHelpFolder);
    viewer.showTopic(HelpTopic::Main);
    // Emitting the signal stands for a click on a link, without having to find the link's place on
    // screen. topic() must follow the page, not stay at the topic first asked for.
    emit viewer.browser()->anchorClicked(QUrl(QStringLiteral("metronomo.html")));
    EXPECT_EQ(viewer.browser()->source().fileName(), "metronomo.html");
    EXPECT_EQ(viewer.topic(), HelpTopic::Metronome);
    // After a broken link the window shows a message, and the contents button still leads out of
    // it.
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
    // Sent to the native window and not to the widget, because Qt blocks input behind a modal
    // dialog at that level; an event handed straight to the widget would get past the block. The
    // window must have been shown, since its handle does not exist before.
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), pos));
}

Reach tryBoth(HelpSystem& help, QPushButton& mainButton)
{
    Reach reach;
    QScrollBar* bar = help.viewer()->browser()->verticalScrollBar();
    // Back to the top first, so that any movement shows and an earlier call cannot leave the bar
    // at its end.
    bar->setValue(bar->minimum());
    // Aims at the groove just above the lower arrow, taking the arrow to be about as tall as the
    // bar is wide. On a bar 16 wide and 200 high the click lands at (8, 180) and scrolls by a
    // page.
    clickAt(bar, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    reach.helpScrolls = bar->value() > bar->minimum();
    bool clicked = false;
    const auto connection = QObject::connect(&mainButton, &QPushButton::clicked, [&clicked] { clicked = true; });
    clickAt(&mainButton, mainButton.rect().center());
    // The slot writes to a local variable by reference, so the connection must not outlive this
    // call.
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
    // Opens one dialog, and from inside it the next, down to c.depth. It has to be a std::function
    // because it calls itself. Capturing locals by reference works since exec() does not return
    // until the dialog is accepted, which keeps the frame alive.
    std::function<void(QWidget*, int)> openFrom = [&](QWidget* owner, int level) {
        QDialog dialog(owner);
        dialog.resize(200, 120);
        // Runs as soon as the event loop of exec() is turning, when the dialog is really modal.
        QTimer::singleShot(0, &dialog, [&] {
            if (level < c.depth) {
                openFrom(&dialog, level + 1);
            } else if (!c.helpBefore) {
                help.showTopic(HelpTopic::Composer);
                help.viewer()->resize(420, 260);
            }
            // Reached after any inner dialog has closed. With depth 2 the first result is the
            // inner dialog's and the second the outer one's, so the help is also tried after one
            // of two dialogs has gone.
            inside.push_back(tryBoth(help, *mainButton));
            dialog.accept();
        });
        dialog.exec();
    };
    openFrom(&main, 1);

    // Without this an unopened dialog would leave the loop below with nothing to check, and the
    // test would pass.
    ASSERT_FALSE(inside.empty());
    for (size_t i = 0; i < inside.size(); ++i) {
        EXPECT_TRUE(inside[i].helpScrolls) << "check " << i;
        EXPECT_FALSE(inside[i].mainTakesClicks) << "check " << i << ": the main window waits for its dialog";
    }
    ASSERT_NE(help.viewer(), nullptr) << "the help outlives the dialogs";
    EXPECT_TRUE(help.viewer()->isVisible());
    // The same two clicks with no dialog open: the main button must react now, which also proves
    // that the click used above does reach it when nothing blocks it.
    const Reach after = tryBoth(help, *mainButton);
    EXPECT_TRUE(after.helpScrolls);
    EXPECT_TRUE(after.mainTakesClicks);

    // Closing the help from inside a dialog, with its own button.
    HelpViewer* viewer = help.viewer();
    QDialog dialog(&main);
    // The viewer existed before this dialog, so it must be exempt from modality for dialogs opened
    // later as well.
    QTimer::singleShot(0, &dialog, [&] {
        auto* close = viewer->findChild<QPushButton*>(QStringLiteral("cmdChiudi"));
        clickAt(close, close->rect().center());
        EXPECT_FALSE(viewer->isVisible()) << "closed by its button while a dialog is open";
        dialog.accept();
    });
    dialog.exec();
}

// The names become part of the test names, so they must consist of letters and digits.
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
        // show() returns at once, unlike exec(), so the topic can be changed while the dialog is
        // modal. The dialog is destroyed at the end of the block.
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
