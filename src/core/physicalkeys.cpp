/*
 * Maps key events to positions on the board, whatever the layout prints there, and keeps track of
 * which positions are down. The free functions identify a key and give its piano offset.
 * PhysicalKeyState, while active, watches the application's events, passes those in scope through
 * identify() and emits pressed and released once per real stroke. A release that may be half of an
 * auto-repeat waits for a short timer, and a press arriving meanwhile cancels it. Losing the focus
 * releases everything, since the real key-up may then go to another window.
 */
#include "physicalkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace PhysicalKeys {

// X11 and xkb key codes are the evdev code plus 8. Z arrives as 52, gives 44, and kRows[44] is Z.
PhysicalKey fromScanCode(quint32 code)
{
    using K = PhysicalKey;
    // Codes below 8 would wrap around in the unsigned subtraction.
    if (code < 8)
        return K::None;
    // evdev codes, by rows of the board.
    static constexpr K kRows[] = {
        K::None,   K::Escape, K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5, K::Digit6,
        K::Digit7, K::Digit8, K::Digit9, K::Digit0, K::Minus,  K::Equal,  K::Backspace, K::None,
        K::Q, K::W, K::E, K::R, K::T, K::Y, K::U, K::I, K::O, K::P, K::BracketLeft, K::BracketRight,
        K::None, K::None,
        K::A, K::S, K::D, K::F, K::G, K::H, K::J, K::K, K::L, K::Semicolon, K::Quote, K::None, K::None,
        K::Backslash,
        K::Z, K::X, K::C, K::V, K::B, K::N, K::M, K::Comma, K::Period, K::Slash,
    };
    // The index into kRows is the evdev code itself, so the None entries are placeholders that
    // must stay: they keep the later keys in place.
    const quint32 evdev = code - 8;
    if (evdev < std::size(kRows))
        return kRows[evdev];
    switch (evdev) {
    case 59: return K::F1;
    case 60: return K::F2;
    case 61: return K::F3;
    case 62: return K::F4;
    case 63: return K::F5;
    case 64: return K::F6;
    case 65: return K::F7;
    case 66: return K::F8;
    case 67: return K::F9;
    case 68: return K::F10;
    case 87: return K::F11;
    case 88: return K::F12;
    case 79: return K::Numpad1;
    case 80: return K::Numpad2;
    case 81: return K::Numpad3;
    case 103: return K::Up;
    case 105: return K::Left;
    case 106: return K::Right;
    case 108: return K::Down;
    default: return K::None;
    }
}

// Works back from the character to the position, so it depends on the layout, unlike
// fromScanCode().
PhysicalKey fromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    using K = PhysicalKey;
    // The keypad is settled first, so its digits never count as the top row. With Num Lock off the
    // same keys report End, Down and PageDown.
    if (modifiers & Qt::KeypadModifier) {
        switch (key) {
        case Qt::Key_1:
        case Qt::Key_End: return K::Numpad1;
        case Qt::Key_2:
        case Qt::Key_Down: return K::Numpad2;
        case Qt::Key_3:
        case Qt::Key_PageDown: return K::Numpad3;
        default: return K::None;
        }
    }
    // This and the next two ranges need PhysicalKey to list its digits from 0, its letters from A
    // and its function keys from F1 without gaps. Key_3 gives Digit0 + 3.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return K(int(K::Digit0) + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return K(int(K::A) + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return K(int(K::F1) + (key - Qt::Key_F1));
    switch (key) {
    // What an Italian board prints on the keys right of the letters and digits...
    case Qt::Key_Apostrophe: return K::Minus;
    case Qt::Key_Igrave: return K::Equal;
    case Qt::Key_Egrave: return K::BracketLeft;
    case Qt::Key_Plus: return K::BracketRight;
    case Qt::Key_Ograve: return K::Semicolon;
    case Qt::Key_Agrave: return K::Quote;
    case Qt::Key_Ugrave: return K::Backslash;
    case Qt::Key_Minus: return K::Slash;
    // ...and what only other layouts print there.
    case Qt::Key_Equal: return K::Equal;
    case Qt::Key_BracketLeft: return K::BracketLeft;
    case Qt::Key_BracketRight: return K::BracketRight;
    case Qt::Key_Semicolon: return K::Semicolon;
    case Qt::Key_Backslash: return K::Backslash;
    case Qt::Key_Slash: return K::Slash;
    case Qt::Key_Comma: return K::Comma;
    case Qt::Key_Period: return K::Period;
    case Qt::Key_Backspace: return K::Backspace;
    case Qt::Key_Escape: return K::Escape;
    case Qt::Key_Left: return K::Left;
    case Qt::Key_Right: return K::Right;
    case Qt::Key_Up: return K::Up;
    case Qt::Key_Down: return K::Down;
    default: return K::None;
    }
}

// Semitones above the note of Z, in two overlapping rows: Z to Slash gives 0 to 16, Q to Backspace
// 12 to 32. Comma and Q therefore both give 12, which is note 60 at base 48. Other keys give -1,
// which must be tested before adding the base.
int pianoOffset(PhysicalKey key)
{
    using K = PhysicalKey;
    switch (key) {
    case K::Z: return 0;
    case K::S: return 1;
    case K::X: return 2;
    case K::D: return 3;
    case K::C: return 4;
    case K::V: return 5;
    case K::G: return 6;
    case K::B: return 7;
    case K::H: return 8;
    case K::N: return 9;
    case K::J: return 10;
    case K::M: return 11;
    case K::Comma: return 12;
    case K::L: return 13;
    case K::Period: return 14;
    case K::Semicolon: return 15;
    case K::Slash: return 16;
    case K::Q: return 12;
    case K::Digit2: return 13;
    case K::W: return 14;
    case K::Digit3: return 15;
    case K::E: return 16;
    case K::R: return 17;
    case K::Digit5: return 18;
    case K::T: return 19;
    case K::Digit6: return 20;
    case K::Y: return 21;
    case K::Digit7: return 22;
    case K::U: return 23;
    case K::I: return 24;
    case K::Digit9: return 25;
    case K::O: return 26;
    case K::Digit0: return 27;
    case K::P: return 28;
    case K::BracketLeft: return 29;
    case K::Equal: return 30;
    case K::BracketRight: return 31;
    case K::Backspace: return 32;
    default: return -1;
    }
}

// Every key listed here also has an offset in pianoOffset(); the other piano keys give false.
bool isPianoEventKey(PhysicalKey key)
{
    using K = PhysicalKey;
    switch (key) {
    case K::Comma:
    case K::L:
    case K::Period:
    case K::Semicolon:
    case K::Slash:
    case K::BracketLeft:
    case K::Equal:
    case K::BracketRight:
    case K::Backspace: return true;
    default: return false;
    }
}

int nextKeyboardBase(int base)
{
    switch (base) {
    case 36: return 48;
    case 48: return 60;
    case 60: return 36;
    // A base outside the cycle stays as it is.
    default: return base;
    }
}

PhysicalKey identify(const QKeyEvent& event)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // A scan code that maps to None is final and does not fall back to the character. Only events
    // without a scan code, such as synthetic ones, go on to fromQtKey().
    if (event.nativeScanCode() != 0)
        return fromScanCode(event.nativeScanCode());
#endif
    return fromQtKey(event.key(), event.modifiers());
}

}

PhysicalKeyState::PhysicalKeyState(QObject* parent)
    : QObject(parent)
    , m_grace(new QTimer(this))
{
    m_grace->setSingleShot(true);
    m_grace->setTimerType(Qt::PreciseTimer);
    connect(m_grace, &QTimer::timeout, this, &PhysicalKeyState::commitPendingReleases);
}

PhysicalKeyState::~PhysicalKeyState()
{
    // Needs the application object to be alive still, so an active tracker must be destroyed
    // before it.
    if (m_active)
        QCoreApplication::instance()->removeEventFilter(this);
}

void PhysicalKeyState::setScope(QWidget* window)
{
    // With no window set, key events count wherever they go in the application.
    m_scope = window;
}

void PhysicalKeyState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Runs both ways: switching on starts with no key down, switching off leaves no listener with
    // a key it believes held.
    releaseAll();
    if (active)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

// Stays true while a release is pending, until the timer confirms it.
bool PhysicalKeyState::isDown(PhysicalKey key) const
{
    return key != PhysicalKey::None && m_keys[size_t(key)].down;
}

bool PhysicalKeyState::hasPendingRelease() const
{
    for (const State& s : m_keys)
        if (s.releasePending)
            return true;
    return false;
}

// Returns true only when this event made a signal go out; a release put off for the timer returns
// false.
bool PhysicalKeyState::handleKeyEvent(const QKeyEvent& event)
{
    const PhysicalKey key = PhysicalKeys::identify(event);
    if (key == PhysicalKey::None || event.isAutoRepeat())
        return false;
    State& s = m_keys[size_t(key)];
    if (event.type() == QEvent::KeyPress) {
        // Ctrl+S and the like are commands, not notes.
        if (!s.down && (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (s.releasePending) {
            // The release just before was half of a repeat: the key never went up.
            s.releasePending = false;
            // The timer runs on, as another key may be waiting for it; for this key it will find
            // nothing pending.
            return false;
        }
        // Also catches the same press seen again on its way up the parents.
        if (s.down)
            return false;
        s.down = true;
        s.pressedAt = event.timestamp();
        emit pressed(key);
        return true;
    }
    if (event.type() != QEvent::KeyRelease || !s.down || s.releasePending)
        return false;
    // Only a key held for at least kRepeatSuspectMs can be repeating, so a quick tap is released
    // without delay. A press stamped 0 gives no duration to judge by, and its release goes out at
    // once too.
    if (event.timestamp() >= s.pressedAt + kRepeatSuspectMs && s.pressedAt != 0) {
        s.releasePending = true;
        // One timer serves all keys: a later suspect release restarts it, and all pending ones are
        // then committed together.
        m_grace->start(kReleaseGraceMs);
        return false;
    }
    release(key);
    return true;
}

void PhysicalKeyState::release(PhysicalKey key)
{
    State& s = m_keys[size_t(key)];
    // Cleared before the signal, so a listener that asks isDown() or causes another releaseAll()
    // finds the key already up.
    s = State{};
    emit released(key);
}

void PhysicalKeyState::commitPendingReleases()
{
    m_grace->stop();
    for (int k = 0; k < int(PhysicalKey::Count); ++k)
        if (m_keys[size_t(k)].releasePending)
            release(PhysicalKey(k));
}

// Covers pending releases as well, because those keys still count as down. allReleased goes out
// even when no key was held.
void PhysicalKeyState::releaseAll()
{
    m_grace->stop();
    for (int k = 0; k < int(PhysicalKey::Count); ++k)
        if (m_keys[size_t(k)].down)
            release(PhysicalKey(k));
    emit allReleased();
}

bool PhysicalKeyState::inScope(QObject* watched) const
{
    if (!m_scope)
        return true;
    const auto* widget = qobject_cast<QWidget*>(watched);
    // window() is the top-level widget, so a dialog opened over the scope window is out of scope.
    return widget && widget->window() == m_scope;
}

bool PhysicalKeyState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key event travels up the parents when nobody takes it; seeing it twice is harmless.
        if (inScope(watched))
            handleKeyEvent(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::ApplicationDeactivate:
        releaseAll();
        break;
    case QEvent::WindowDeactivate:
        // Qt also sends this event to child widgets; with a scope set, only the window's own copy
        // counts.
        if (!m_scope || watched == m_scope.data())
            releaseAll();
        break;
    case QEvent::Hide:
    case QEvent::Close:
        if (m_scope && watched == m_scope.data())
            releaseAll();
        break;
    default:
        break;
    }
    // Nothing is swallowed: the widgets still get their keys.
    return false;
}
