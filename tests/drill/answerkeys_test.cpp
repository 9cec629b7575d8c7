/*
 * Checks how key events become answer keys and how the set of pressed keys is tracked. Events are
 * built by hand with both a Qt key and a scan code, since the two may disagree. The first test
 * looks at the mapping alone; the second sends events to an ordinary widget and follows presses,
 * releases, auto-repeat and the active switch.
 */
#include "drill/answerkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QKeyEvent keyEvent(QEvent::Type type, int qtKey, quint32 scanCode, Qt::KeyboardModifiers modifiers = {},
                   bool autoRepeat = false)
{
    // The two zeros are the native virtual key and native modifiers, so the mapping has the scan
    // code and the Qt key to go by.
    return QKeyEvent(type, qtKey, modifiers, scanCode, 0, 0, QString(), autoRepeat);
}

// A real desktop reports the physical key; the Qt key follows the layout and Num Lock.
TEST(AnswerKeys, PhysicalKeyDecidesWhateverTheLayoutSays)
{
    // A scan code other than 0 settles the matter: Key_D with code 26 gives -1, and Key_E with
    // code 40 gives D. With code 0 the Qt key is used, and the keypad modifier separates the
    // keypad's End (Keypad1) from keys of the main block.
    const struct {
        const char* story;
        int qtKey;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } cases[] = {
        {"D", Qt::Key_D, 40, {}, AnswerKeys::D},
        {"F", Qt::Key_F, 41, {}, AnswerKeys::F},
        {"G", Qt::Key_G, 42, {}, AnswerKeys::G},
        {"H", Qt::Key_H, 43, {}, AnswerKeys::H},
        {"keypad 1", Qt::Key_1, 87, Qt::KeypadModifier, AnswerKeys::Keypad1},
        {"keypad 2 with Num Lock off", Qt::Key_Down, 88, Qt::KeypadModifier, AnswerKeys::Keypad2},
        {"keypad 3 with Num Lock off", Qt::Key_PageDown, 89, Qt::KeypadModifier, AnswerKeys::Keypad3},
        {"Escape", Qt::Key_Escape, 9, {}, AnswerKeys::Escape},
        {"the D position under another layout", Qt::Key_E, 40, {}, AnswerKeys::D},
        {"a D elsewhere on another layout", Qt::Key_D, 26, {}, -1},
        {"the top-row 1 is not the keypad's", Qt::Key_1, 10, {}, -1},
        {"no scan code: the Qt key", Qt::Key_G, 0, {}, AnswerKeys::G},
        {"no scan code, keypad", Qt::Key_End, 0, Qt::KeypadModifier, AnswerKeys::Keypad1},
        {"no scan code, top-row 2", Qt::Key_2, 0, {}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnswerKeys::keyOf(keyEvent(QEvent::KeyPress, c.qtKey, c.scanCode, c.modifiers)), c.expected)
            << c.story;
}

TEST(AnswerKeys, ScanCodeEventsPressAndReleaseAndAutoRepeatChangesNothing)
{
    // The widget is never introduced to AnswerKeys, so the object has to see key events wherever
    // in the application they go.
    QWidget target;
    AnswerKeys keys;
    keys.setActive(true);
    auto send = [&](QEvent::Type type, int qtKey, quint32 scanCode, bool autoRepeat = false) {
        QKeyEvent e = keyEvent(type, qtKey, scanCode, {}, autoRepeat);
        QApplication::sendEvent(&target, &e);
    };
    send(QEvent::KeyPress, Qt::Key_E, 40);
    EXPECT_TRUE(keys.isDown(AnswerKeys::D));
    EXPECT_TRUE(keys.hasNews());
    // Clears the news of the first press; otherwise the check after the auto-repeat pair would see
    // that one.
    keys.endPass();
    // A held key arrives as pairs of release and press marked as auto-repeat. Taking that release
    // as real would make a held key look let go.
    send(QEvent::KeyRelease, Qt::Key_E, 40, true);
    send(QEvent::KeyPress, Qt::Key_E, 40, true);
    EXPECT_FALSE(keys.hasNews()) << "auto-repeat";
    send(QEvent::KeyRelease, Qt::Key_E, 40);
    EXPECT_FALSE(keys.isDown(AnswerKeys::D));
    send(QEvent::KeyPress, Qt::Key_Home, 87);
    EXPECT_TRUE(keys.isDown(AnswerKeys::Keypad1));
    keys.setActive(false);
    send(QEvent::KeyPress, Qt::Key_H, 43);
    EXPECT_FALSE(keys.isDown(AnswerKeys::H)) << "listens only while active";
}

}
