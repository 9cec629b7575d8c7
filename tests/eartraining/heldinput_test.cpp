/*
 * Checks that input sent to a window waits during a hold and arrives afterwards, unless it may go
 * on at once. The widgets of a rig write what they receive to one shared log, which the table
 * cases compare twice: before the waiting input is let through and after. Catching takes both
 * hold() on the InputHold and start() on the HeldInput; the last tests cover one without the
 * other, and a target deleted in between.
 */
#include "eartraining/heldinput.h"
#include "core/inputhold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A widget that notes the input it gets, with the position of each mouse event.
class Noting final : public QWidget {
public:
    explicit Noting(QStringList& log, QWidget* parent = nullptr) : QWidget(parent), m_log(log) {}

protected:
    void mousePressEvent(QMouseEvent* e) override { note("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { note("release", e); }
    void mouseMoveEvent(QMouseEvent* e) override { note("move", e); }
    void keyPressEvent(QKeyEvent* e) override { m_log << QStringLiteral("key %1").arg(e->text()); }

private:
    // Positions are relative to the receiving widget, and arg() prints a whole double without
    // decimals, hence "press 10,20". The event stays accepted, so it does not propagate to the
    // parent and get noted twice.
    void note(const char* what, const QMouseEvent* e)
    {
        m_log << QStringLiteral("%1 %2,%3").arg(what).arg(e->position().x()).arg(e->position().y());
    }
    QStringList& m_log;
};

// Members are destroyed in reverse order, which matters here: held goes before the window and hold
// it was given, child before window, which would otherwise delete it as its own, and the log last.
struct Rig {
    QStringList log;
    Noting window{log};
    Noting child{log, &window};
    Noting other{log};
    InputHold hold;
    // The key "a" plays, as a piano key would.
    HeldInput held{window, hold, [](const QKeyEvent& k) { return k.key() == Qt::Key_A; }};

    Rig()
    {
        window.resize(200, 100);
        child.setGeometry(0, 0, 100, 100);
        // Without tracking, Qt delivers moves only while a button is down, and the moves expected
        // in the window-system case would be missing.
        child.setMouseTracking(true);
        // Showing also creates the native window that clickAt() needs; until then windowHandle()
        // is null.
        window.show();
        other.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Through the window system, which hands the event to the window first.
    void clickAt(QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); }
};

struct HeldCase {
    const char* story;
    std::function<void(Rig&)> during;
    QStringList meanwhile;   // what arrived while held
    QStringList afterwards;  // what arrived once let through
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.story; }

class Caught : public ::testing::TestWithParam<HeldCase> {};

TEST_P(Caught, InputArrivesAfterTheHoldUnlessItPlays)
{
    const HeldCase& c = GetParam();
    Rig rig;
    rig.hold.hold();
    rig.held.start();
    c.during(rig);
    rig.held.stop();
    // The log must still lack the waiting input after this call; only letThrough() may deliver it.
    rig.hold.lift();
    EXPECT_EQ(rig.log, c.meanwhile) << c.story;
    rig.log.clear();
    rig.hold.letThrough();
    EXPECT_EQ(rig.log, c.afterwards) << c.story;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Caught,
    ::testing::Values(
        HeldCase{"a click waits, and comes where it was made",
                 [](Rig& r) { QTest::mouseClick(&r.child, Qt::LeftButton, {}, {10, 20}); },
                 {},
                 {"press 10,20", "release 10,20"}},
        HeldCase{"clicks through the window system keep their own places, oldest first",
                 [](Rig& r) {
                     r.clickAt({30, 40});
                     r.clickAt({70, 80});
                 },
                 {"move 30,40", "move 70,80"},   // the pointer goes there first
                 {"press 30,40", "release 30,40", "press 70,80", "release 70,80"}},
        HeldCase{"a key that plays goes on at once; any other waits",
                 [](Rig& r) {
                     // B is sent before A, yet "key a" is logged first: a key that plays overtakes
                     // those waiting.
                     QTest::keyClick(&r.child, Qt::Key_B);
                     QTest::keyClick(&r.child, Qt::Key_A);
                 },
                 {"key a"},
                 {"key b"}},
        HeldCase{"a drag's moves are dropped; a move with no button goes on",
                 [](Rig& r) {
                     // A move has no button() of its own; buttons() is what tells this drag from
                     // the hover below.
                     QMouseEvent drag(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton,
                                      Qt::NoModifier);
                     QApplication::sendEvent(&r.child, &drag);
                     QMouseEvent hover(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton,
                                       Qt::NoModifier);
                     QApplication::sendEvent(&r.child, &hover);
                 },
                 {"move 6,6"},
                 {}},
        HeldCase{"another window's input is not held",
                 [](Rig& r) { QTest::mouseClick(&r.other, Qt::LeftButton, {}, {1, 2}); },
                 {"press 1,2", "release 1,2"},
                 {}}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return "Case" + std::to_string(info.index); });

TEST(HeldInput, CatchesNothingOnceStoppedNorWhileNothingHolds)
{
    Rig rig;
    rig.held.start();
    QTest::mouseClick(&rig.child, Qt::LeftButton, {}, {3, 4});   // nothing holds
    rig.hold.hold();
    rig.held.stop();
    QTest::mouseClick(&rig.child, Qt::LeftButton, {}, {5, 6});   // held, but not caught
    rig.hold.release();
    EXPECT_EQ(rig.log, (QStringList{"press 3,4", "release 3,4", "press 5,6", "release 5,6"}));
    EXPECT_TRUE(rig.hold.empty());
}

TEST(HeldInput, AHeldClickAimedAtAWidgetGoneMeanwhileIsDropped)
{
    Rig rig;
    auto* doomed = new Noting(rig.log, &rig.window);
    doomed->setGeometry(100, 0, 100, 100);
    // A child made after its parent was shown stays hidden until shown itself.
    doomed->show();
    rig.hold.hold();
    rig.held.start();
    QTest::mouseClick(doomed, Qt::LeftButton, {}, {1, 1});
    rig.held.stop();
    delete doomed;
    rig.hold.release();
    // The window shares this log, so an empty one also proves the click was not handed to the
    // parent instead.
    EXPECT_TRUE(rig.log.isEmpty());
}

}
