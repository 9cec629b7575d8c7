/*
 * Checks how key events become physical keys and how held keys are tracked. The first tests pass
 * scan codes or Qt key values to the static PhysicalKeys functions and compare the key or piano
 * offset that comes back. The later ones push events through PhysicalKeyState, by handleKeyEvent
 * or by Qt's delivery to widgets, and count its pressed and released signals with spies. Event
 * times matter there: a release that may belong to an auto-repeat is held until a press cancels it
 * or it is committed.
 */
#include "core/physicalkeys.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using K = PhysicalKey;

// Builds an event as a window system with native codes would deliver it. Time and repeat flag are
// parameters because the state tests depend on both.
std::unique_ptr<QKeyEvent> scanEvent(QEvent::Type type, quint32 scanCode, int qtKey = Qt::Key_unknown,
                                     quint64 time = 0, bool repeat = false)
{
    // The two zeros are the native virtual key and native modifiers, so the scan code is the one
    // native value that identifies the key.
    auto e = std::make_unique<QKeyEvent>(type, qtKey, Qt::NoModifier, scanCode, 0, 0, QString(), repeat);
    // The constructor takes no time, so it is set afterwards; without it hold times could not be
    // staged.
    e->setTimestamp(time);
    return e;
}

// This constructor leaves the native scan code at 0, which the scan table reads as None, so
// identification has to fall back on the Qt key. The timestamp stays 0 too.
std::unique_ptr<QKeyEvent> qtEvent(QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return std::make_unique<QKeyEvent>(type, qtKey, mods);
}

// One row of the scan code table: the native code and the key it must name.
struct ScanCase {
    quint32 code;
    K key;
};

TEST(PhysicalKeys, ScanCodesNameTheKeyWhateverTheLayoutPrints)
{
    // X11/Wayland codes; the Italian board's ò, è, +, ì and - sit where the US board has ; [ ] = /.
    const ScanCase cases[] = {
        {52, K::Z},         {39, K::S},          {40, K::D},         {43, K::H},          {24, K::Q},
        {11, K::Digit2},    {19, K::Digit0},     {33, K::P},         {46, K::L},          {59, K::Comma},
        {60, K::Period},    {47, K::Semicolon},  {61, K::Slash},     {34, K::BracketLeft}, {35, K::BracketRight},
        {21, K::Equal},     {22, K::Backspace},  {9, K::Escape},     {87, K::Numpad1},    {89, K::Numpad3},
        {113, K::Left},     {114, K::Right},     {111, K::Up},       {116, K::Down},      {71, K::F5},
        {75, K::F9},        {0, K::None},        {7, K::None},       {250, K::None},
    };
    // The last rows also hold 0, 7 and 250: codes outside the table must give None and not a
    // neighbouring key.
    for (const ScanCase& c : cases)
        EXPECT_EQ(PhysicalKeys::fromScanCode(c.code), c.key) << c.code;
    // A scan code wins over what the layout says the key is.
    EXPECT_EQ(PhysicalKeys::identify(*scanEvent(QEvent::KeyPress, 52, Qt::Key_W)), K::Z);
}

// Modifiers belong to the row because Qt::Key_1 alone cannot tell the digit row from the keypad;
// KeypadModifier decides.
struct QtCase {
    int qtKey;
    Qt::KeyboardModifiers mods;
    K key;
};

TEST(PhysicalKeys, QtKeysReadAsAnItalianBoardWithoutScanCodes)
{
    // Italian and US symbols of one place lead to the same key: Key_Ograve and Key_Semicolon both
    // give Semicolon. Keypad 3 arrives as PageDown when Num Lock is off, and still has to read as
    // Numpad3.
    const QtCase cases[] = {
        {Qt::Key_Z, {}, K::Z},                 {Qt::Key_2, {}, K::Digit2},           {Qt::Key_Ograve, {}, K::Semicolon},
        {Qt::Key_Egrave, {}, K::BracketLeft},  {Qt::Key_Plus, {}, K::BracketRight},   {Qt::Key_Igrave, {}, K::Equal},
        {Qt::Key_Minus, {}, K::Slash},         {Qt::Key_Comma, {}, K::Comma},        {Qt::Key_Period, {}, K::Period},
        {Qt::Key_Backspace, {}, K::Backspace}, {Qt::Key_Semicolon, {}, K::Semicolon}, {Qt::Key_BracketLeft, {}, K::BracketLeft},
        {Qt::Key_1, Qt::KeypadModifier, K::Numpad1}, {Qt::Key_PageDown, Qt::KeypadModifier, K::Numpad3},
        {Qt::Key_F6, {}, K::F6},               {Qt::Key_Space, {}, K::None},
    };
    for (const QtCase& c : cases)
        EXPECT_EQ(PhysicalKeys::identify(*qtEvent(QEvent::KeyPress, c.qtKey, c.mods)), c.key) << c.qtKey;
}

TEST(PhysicalKeys, PianoRowsCoverThirtyThreeNotes)
{
    // A set, because the two rows overlap and some notes can be played from two keys; it counts
    // notes, not keys.
    std::set<int> offsets;
    int eventKeys = 0;
    // Walks the enumerators by number, which relies on them running without gaps from 0 up to
    // Count.
    for (int k = 0; k < int(K::Count); ++k) {
        const int offset = PhysicalKeys::pianoOffset(K(k));
        // Keys that play no note report a negative offset, as A does with -1 below, and must not
        // count as notes.
        if (offset >= 0)
            offsets.insert(offset);
        eventKeys += PhysicalKeys::isPianoEventKey(K(k));
    }
    EXPECT_EQ(offsets.size(), 33u);
    // With negatives left out, 33 different values whose largest is 32 can only be 0 to 32 without
    // a gap.
    EXPECT_EQ(*offsets.rbegin(), 32);
    EXPECT_EQ(eventKeys, 9);
    // The second octave from either row; the Italian ò, è, ì, + by their places.
    EXPECT_EQ(PhysicalKeys::pianoOffset(K::Q), PhysicalKeys::pianoOffset(K::Comma));
    EXPECT_EQ(PhysicalKeys::pianoOffset(PhysicalKeys::fromScanCode(47)), 15);  // ò
    EXPECT_EQ(PhysicalKeys::pianoOffset(PhysicalKeys::fromScanCode(61)), 16);  // -
    EXPECT_EQ(PhysicalKeys::pianoOffset(PhysicalKeys::fromScanCode(34)), 29);  // è
    EXPECT_EQ(PhysicalKeys::pianoOffset(PhysicalKeys::fromScanCode(21)), 30);  // ì
    EXPECT_EQ(PhysicalKeys::pianoOffset(PhysicalKeys::fromScanCode(35)), 31);  // +
    EXPECT_EQ(PhysicalKeys::pianoOffset(K::A), -1);
    // The base moves up an octave at a time and wraps: 36, 48, 60, then 36 again. A base outside
    // that cycle, such as 50, comes back unchanged.
    EXPECT_EQ(PhysicalKeys::nextKeyboardBase(36), 48);
    EXPECT_EQ(PhysicalKeys::nextKeyboardBase(48), 60);
    EXPECT_EQ(PhysicalKeys::nextKeyboardBase(60), 36);
    EXPECT_EQ(PhysicalKeys::nextKeyboardBase(50), 50);
}

// The spies are declared after keys because their initializers connect to it; members are built in
// this order and destroyed in reverse.
class KeyStateFixture : public ::testing::Test {
protected:
    // Passes handleKeyEvent's answer on: in the checks below it is true for a press or release
    // that takes effect and false for one that is ignored.
    bool feed(const std::unique_ptr<QKeyEvent>& e) { return keys.handleKeyEvent(*e); }
    PhysicalKeyState keys;
    QSignalSpy pressed{&keys, &PhysicalKeyState::pressed};
    QSignalSpy released{&keys, &PhysicalKeyState::released};
};

TEST_F(KeyStateFixture, OnePressOneReleaseWhateverTheRepeats)
{
    EXPECT_TRUE(feed(scanEvent(QEvent::KeyPress, 52, Qt::Key_Z, 1000)));
    EXPECT_TRUE(keys.isDown(K::Z));
    // Repeats flagged as such, and a second press with no release between.
    EXPECT_FALSE(feed(scanEvent(QEvent::KeyRelease, 52, Qt::Key_Z, 1500, true)));
    // A flagged repeat is refused in both directions; taking the release before it would have
    // ended the note in the middle of a hold.
    EXPECT_FALSE(feed(scanEvent(QEvent::KeyPress, 52, Qt::Key_Z, 1500, true)));
    EXPECT_FALSE(feed(scanEvent(QEvent::KeyPress, 52, Qt::Key_Z, 1530)));
    EXPECT_TRUE(keys.isDown(K::Z));
    // Only 100 after the accepted press at 1000, so it lands at once and is not held back as a
    // possible repeat.
    EXPECT_TRUE(feed(scanEvent(QEvent::KeyRelease, 52, Qt::Key_Z, 1100)));
    EXPECT_FALSE(keys.isDown(K::Z));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(feed(scanEvent(QEvent::KeyRelease, 52, Qt::Key_Z, 1200)));  // already up
}

TEST_F(KeyStateFixture, RepeatReportedAsReleaseThenPressKeepsTheKeyDown)
{
    // Given a key held past the repeat delay
    feed(scanEvent(QEvent::KeyPress, 33, Qt::Key_P, 1000));
    // When the window system reports repeats as unflagged release/press pairs
    for (quint64 t = 1600; t < 1800; t += 33) {
        // Runs seven times, for t from 1600 to 1798. Each release comes 600 or more after the
        // press at 1000, so it is held back and not signalled.
        feed(scanEvent(QEvent::KeyRelease, 33, Qt::Key_P, t));
        // The press 2 later cancels the held release, and since the key never went up it must not
        // signal a second press.
        feed(scanEvent(QEvent::KeyPress, 33, Qt::Key_P, t + 2));
    }
    // Then the key stayed down all along
    EXPECT_TRUE(keys.isDown(K::P));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 0);

    // and a real release after a long hold lands once its grace is over.
    feed(scanEvent(QEvent::KeyRelease, 33, Qt::Key_P, 2000));
    // No press follows this release, so it is still waiting: the key counts as held until the
    // release is committed.
    EXPECT_TRUE(keys.hasPendingRelease());
    EXPECT_EQ(released.count(), 0);
    // Commits directly, so the test needs neither an event loop nor real waiting.
    keys.commitPendingReleases();
    EXPECT_FALSE(keys.isDown(K::P));
    // Must stop here on failure, as the next line indexes the first recorded signal.
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(0).value<K>(), K::P);
}

TEST_F(KeyStateFixture, ShortTapsReleaseAtOnceAndQtKeysWorkAlike)
{
    // Events from qtEvent carry time 0, so press and release are no time apart and count as a
    // short tap.
    feed(qtEvent(QEvent::KeyPress, Qt::Key_Egrave));
    feed(qtEvent(QEvent::KeyPress, Qt::Key_Backspace));
    EXPECT_TRUE(keys.isDown(K::BracketLeft));
    EXPECT_TRUE(keys.isDown(K::Backspace));
    feed(qtEvent(QEvent::KeyRelease, Qt::Key_Egrave));
    EXPECT_FALSE(keys.isDown(K::BracketLeft));
    EXPECT_TRUE(keys.isDown(K::Backspace));
    EXPECT_FALSE(keys.hasPendingRelease());
    // Space maps to None, and a key without a place is turned down.
    EXPECT_FALSE(feed(qtEvent(QEvent::KeyPress, Qt::Key_Space)));
}

TEST_F(KeyStateFixture, AShortcutIsNoKeyPress)
{
    // Each modifier alone is enough to make the press a shortcut, so S must not go down.
    for (auto mods : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        EXPECT_FALSE(feed(qtEvent(QEvent::KeyPress, Qt::Key_S, mods))) << int(mods);
    EXPECT_FALSE(keys.isDown(K::S));
    // A key already held stays held when Ctrl joins it, and its release still counts.
    feed(qtEvent(QEvent::KeyPress, Qt::Key_Z));
    EXPECT_FALSE(feed(qtEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier)));
    // Modifiers are judged on presses only. Refusing this release because of Ctrl would leave Z
    // stuck down.
    EXPECT_TRUE(feed(qtEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier)));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
}

TEST_F(KeyStateFixture, FocusLossReleasesEveryKeyOfItsWindow)
{
    QWidget window;
    QWidget child(&window);
    QWidget other;
    // The scope limits which widgets' keys count; from setActive on, events sent to the window or
    // its children are seen without going through feed.
    keys.setScope(&window);
    keys.setActive(true);
    QTest::keyPress(&child, Qt::Key_Z);
    QTest::keyPress(&child, Qt::Key_Z);        // seen again (another press event): still one
    QTest::keyPress(&other, Qt::Key_X);        // another window's keys do not count
    EXPECT_TRUE(keys.isDown(K::Z));
    EXPECT_FALSE(keys.isDown(K::X));
    // Handed in directly, since QTest::keyPress would not carry the scan code and time wanted
    // here.
    feed(scanEvent(QEvent::KeyPress, 34, Qt::Key_Egrave, 5000));
    feed(scanEvent(QEvent::KeyRelease, 34, Qt::Key_Egrave, 5400));  // held back as a possible repeat

    QEvent deactivate(QEvent::WindowDeactivate);
    // The window was never shown, so the deactivation is sent by hand; sendEvent returns after it
    // has been handled.
    QCoreApplication::sendEvent(&window, &deactivate);
    EXPECT_FALSE(keys.isDown(K::Z));
    EXPECT_FALSE(keys.isDown(K::BracketLeft));
    EXPECT_FALSE(keys.hasPendingRelease());
    // One release for Z and one for the bracket key: the held-back release is delivered once, not
    // dropped and not doubled.
    EXPECT_EQ(released.count(), 2);

    QTest::keyPress(&child, Qt::Key_M);
    // Hiding the window must end held keys as well, even without a deactivate event from the test;
    // M brings the count to three.
    window.show();
    window.hide();
    EXPECT_FALSE(keys.isDown(K::M));
    EXPECT_EQ(released.count(), 3);

    // Once inactive, the same child that worked above no longer moves any key.
    keys.setActive(false);
    QTest::keyPress(&child, Qt::Key_Z);
    EXPECT_FALSE(keys.isDown(K::Z));
}

}
