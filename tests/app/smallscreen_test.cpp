/*
 * Shows the program's windows on an offscreen screen too small for them and checks that each fits,
 * that its listed controls can be reached by scrolling, and that playing keys do not move the
 * view. main describes the screen in a temporary JSON file and sets the platform and scale factor
 * before it creates QApplication, which reads them as it starts. The fixture stops a test if that
 * setup did not take effect. The composer and ear training windows have tests of their own with
 * key presses, while the dialogs share one test run over a table. Every test goes through the same
 * reachability check.
 */
#include "dialogs/frmabout.h"
#include "composer/frmcomposer.h"
#include "metronome/frmconfmetro.h"
#include "library/frmcopyfroma.h"
#include "eartraining/frminto.h"
#include "dialogs/frmmiditest.h"
#include "dialogs/frmoptions.h"
#include "dialogs/helpviewer.h"
#include "resources/pianokeyboard.h"
#include "programrig.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The windows on a small screen at scale factor 2: 800x600 pixels, 400x300 to the program.
namespace {

// Physical pixels, as main writes them into the screen description. Qt reports sizes divided by
// the scale factor, so the tests see 800 / 2 = 400 by 600 / 2 = 300.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// Climbs from the control's parent and stops at the window, so the nearest enclosing area wins.
// Null means that the control is not inside a scroll area and must already be in view.
QScrollArea* scrollAreaAround(QWidget* control)
{
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

// Gives width, height, x and y for failure messages, for example "400x300+0+0".
std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// Handling one event can post others, such as a layout followed by a repaint, so a single pass may
// leave the geometry out of date.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The window within the screen's available area, and each control, once scrolled to,
// whole on the screen and not cut by anything around it.
void expectFitsWithEveryControlReachable(QWidget* window, const std::vector<const char*>& controls)
{
    // All rectangles here are in logical units, the same as the widgets' own sizes. The frame
    // geometry includes the title bar and borders.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->objectName().toStdString() << ": " << text(window->frameGeometry()) << " on " << text(available);
    for (const char* name : controls) {
        QWidget* control = window->findChild<QWidget*>(QLatin1String(name));
        // A failed ASSERT leaves only this helper: the remaining controls are skipped, but the
        // calling test goes on.
        ASSERT_NE(control, nullptr) << name;
        ASSERT_TRUE(control->isVisibleTo(window)) << name;
        QScrollArea* area = scrollAreaAround(control);
        if (area) {
            // Zero margins ask for no more scrolling than the control itself needs. The events are
            // then processed so that the positions read below are the new ones.
            area->ensureWidgetVisible(control, 0, 0);
            settle();
        }
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_TRUE(available.contains(onScreen)) << name << " at " << text(onScreen) << " on " << text(available);
        EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(onScreen)) << name;
        // The visible region is clipped by the parents, so a control half under the viewport's
        // edge gives a smaller rectangle than its own.
        EXPECT_EQ(control->visibleRegion().boundingRect(), control->rect()) << name;
    }
}

std::pair<int, int> scrolled(QScrollArea* area)
{
    return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
}

// Keys the windows use themselves, sent as the keyboard would, to the widget with the focus.
void sendKeys(std::initializer_list<Qt::Key> keys)
{
    for (Qt::Key k : keys) {
        // Looked up again for each key, because the key before may have moved the focus. A key
        // press that the widget ignores is passed on to its parents, and that is how it could
        // reach a scroll area and move the view.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
}

int noteOns(const RecordingSound& sound, int key)
{
    // The low four bits of the status are the channel, so 0x93 counts as a note-on just like 0x90.
    // A note-on with velocity 0 means note-off and is left out.
    int count = 0;
    for (const SoundEvent& e : sound.messages())
        if ((e.status() & 0xF0) == 0x90 && e.data1() == key && e.data2() > 0)
            ++count;
    return count;
}

struct SmallScreen : ::testing::Test, ProgramRig {
    void SetUp() override
    {
        // Fails at once if the configuration from main was not picked up, since on a larger screen
        // the fit checks would prove nothing.
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(kScreenWidth / 2, kScreenHeight / 2));
        ASSERT_TRUE(mm.MidiOpen(-1));
        // Note counts in a test start from here, without anything sent while MIDI was being
        // opened.
        sound.clear();
    }
    template <typename W> void showActive(W& window)
    {
        window.show();
        window.activateWindow();
        // sendKeys needs a focus widget, and there is none until the window is active. The wait is
        // bounded, so a window that never activates cannot hang the test.
        for (int i = 0; i < 5 && !window.isActiveWindow(); ++i)
            QApplication::processEvents();
        settle();
    }
};

TEST_F(SmallScreen, ComposerFitsTheScreenAndScrollsToEveryCorner)
{
    // Declared before the window, so the folder is removed only after the window is destroyed.
    QTemporaryDir library;
    FrmComposer window(mm, help, nullptr, library.path());
    showActive(window);
    expectFitsWithEveryControlReachable(&window, {"Slider1", "cmdSimbNote0", "chekLoop", "cmdCm", "cmdReset", "lblIDs1"});

    // Scrolled, the keys still reach the window and never move the view: the arrows move
    // the ruler's cursor, also from a range box, and the piano keys play.
    QScrollArea* area = scrollAreaAround(window.findChild<QWidget*>(QStringLiteral("lblIDs1")));
    ASSERT_NE(area, nullptr);
    // Halfway along, a scroll in either direction would show; at the top, a stray Up would change
    // nothing.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    // Taken before the focus moves, so a scroll caused by the focus change itself would be caught
    // too.
    const auto before = scrolled(area);
    window.findChild<QLineEdit*>(QStringLiteral("lblNini"))->setFocus();
    const qint16 cursor = window.keys().CursorNote;
    // Two steps up and one down leave the cursor one higher; Left and Space must not change it.
    sendKeys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Space});
    EXPECT_EQ(window.keys().CursorNote, cursor + 1);
    EXPECT_EQ(scrolled(area), before);
    window.findChild<QWidget*>(QStringLiteral("cmdInsNota"))->setFocus();
    sendKeys({Qt::Key_Z, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Right, Qt::Key_Space});
    // Z plays note 48. Exactly one note-on also shows that none of the other keys played it again.
    EXPECT_EQ(noteOns(sound, 48), 1);
    EXPECT_EQ(scrolled(area), before);
    window.close();
}

TEST_F(SmallScreen, EarTrainingFitsTheScreenWithEachPanelAndScrollsToEveryCorner)
{
    // One window for every opening, as the program keeps it; each opening shows its panels.
    FrmInto window(mm, help);
    const struct {
        int mode;
        bool interval, chord, instrument;
        std::vector<const char*> controls;
    } openings[] = {
        {3, false, false, false, {"txtResatte", "lblPerc", "Label6", "cmdEsci"}},
        {5, true, false, true, {"CmdIntStart", "LblSemi0", "lblModo", "InstrS", "cmdOk", "cmdEsci"}},
        {7, false, true, false, {"TipoAcc0", "lblVt", "lblPerc"}},
    };
    for (const auto& o : openings) {
        SCOPED_TRACE(o.mode);
        // The window already exists when these are set, so it has to take them up when it is
        // shown.
        settings.EarTrainingMode = o.mode;
        settings.RequestIntervalDrill = o.interval;
        settings.RequestChordDrill = o.chord;
        showActive(window);
        if (o.instrument) {
            window.findChild<QAction*>(QStringLiteral("mnuSs"))->trigger();
            settle();
        }
        expectFitsWithEveryControlReachable(&window, o.controls);
        // Showing a window that is already visible does nothing, so it is closed to make the next
        // round a real opening.
        window.close();
        settle();
    }

    // The keyboard keeps the focus, Space presses nothing, the arrows do not move the view,
    // and the computer keys play.
    settings.EarTrainingMode = 3;
    showActive(window);
    QScrollArea* area = scrollAreaAround(window.keyboard());
    ASSERT_NE(area, nullptr);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    const auto before = scrolled(area);
    window.keyboard()->setFocus();
    // Z comes last, so it also proves that the keys before it left the focus where notes can be
    // played.
    sendKeys({Qt::Key_Space, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Z});
    EXPECT_EQ(QApplication::focusWidget(), window.keyboard());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(scrolled(area), before);
    EXPECT_EQ(noteOns(sound, 48), 1);
    window.close();
}

// The dialog is built by a function because the rig it needs exists only while a test runs. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(ProgramRig&)> make;
    std::vector<const char*> controls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DialogCase.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

// SmallScreen already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SmallScreenDialogs : public SmallScreen, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(SmallScreenDialogs, FitTheScreenWithEveryControlReachable)
{
    std::unique_ptr<QWidget> dialog = GetParam().make(*this);
    dialog->show();
    settle();
    expectFitsWithEveryControlReachable(dialog.get(), GetParam().controls);
    dialog->close();
}

INSTANTIATE_TEST_SUITE_P(
    All, SmallScreenDialogs,
    ::testing::Values(
        DialogCase{"ReferenceChart", [](ProgramRig& r) { return std::make_unique<FrmOptions>(r.help); },
                   {"cmdSel0", "cmdSel2", "cmdOK"}},
        DialogCase{"MidiTest", [](ProgramRig& r) { return std::make_unique<FrmMidiTest>(r.mm, r.help); },
                   {"Label1", "chkMidiIn", "cmdTest", "cmdChiudi"}},
        DialogCase{"Version", [](ProgramRig& r) { return std::make_unique<FrmAbout>(r.help); },
                   {"lblTitle", "cmdOk"}},
        DialogCase{"Help",
                   [](ProgramRig&) {
                       auto viewer = std::make_unique<HelpViewer>(QStringLiteral(PENTARO_SOURCE_DIR "/data/help/"));
                       viewer->showTopic(2);
                       return viewer;
                   },
                   {"cmdIndice", "cmdChiudi"}},
        DialogCase{"MetronomeConfiguration",
                   [](ProgramRig& r) { return std::make_unique<FrmConfMetro>(r.settings, r.mm); },
                   {"InstrA", "seqPreset", "InstrC", "cmdOk"}},
        DialogCase{"CopyFromDiskette",
                   [](ProgramRig& r) {
                       return std::make_unique<frmCopyFromA>(r.settings, r.messages, QString(), [] {});
                   },
                   {"cmdCartella", "cmdChiudi"}}),
    [](const auto& info) { return std::string(info.param.name); });

}

int main(int argc, char** argv)
{
    // Outlives the application object, which is declared later and so destroyed first.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    // The device pixel ratio stays 1 here, as the doubling comes from QT_SCALE_FACTOR alone.
    file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(kScreenWidth)
                   .arg(kScreenHeight)
                   .toUtf8());
    // Closing flushes the text to disk before the platform plugin reads it.
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    // Sends the standard locations to test folders, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
