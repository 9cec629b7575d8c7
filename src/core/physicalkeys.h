#pragma once

#include <QObject>
#include <QPointer>

#include <array>

class QKeyEvent;
class QTimer;
class QWidget;

// A key by its place on the board, named after what a US layout prints there; an Italian
// board has ò on Semicolon, è on BracketLeft, + on BracketRight, ì on Equal and - on Slash.
enum class PhysicalKey {
    None = -1,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Minus, Equal, BracketLeft, BracketRight, Semicolon, Quote, Backslash, Comma, Period, Slash,
    Backspace, Escape,
    Numpad1, Numpad2, Numpad3,
    Left, Right, Up, Down,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

namespace PhysicalKeys {
// The X11 and Wayland key code (evdev code + 8), the same key on every layout.
PhysicalKey fromScanCode(quint32 code);
// For platforms that give no scan code (and synthesized events): the key Qt reports,
// read as an Italian board would produce it.
PhysicalKey fromQtKey(int key, Qt::KeyboardModifiers modifiers);
PhysicalKey identify(const QKeyEvent& event);

// The computer keyboard as a piano keyboard (laid out for an Italian board): the semitones
// above the note of Z, or -1. Z to the minus key play the lower octave and a third, Q to
// the plus key with the digit row the upper two octaves, Backspace the top note (+32).
int pianoOffset(PhysicalKey key);
// Keys a window reads as key events rather than as the polled rows.
bool isPianoEventKey(PhysicalKey key);
// The note of Z moves 36 -> 48 -> 60 -> 36; any other value stays.
int nextKeyboardBase(int base);
}

// Which physical keys are down, fed by key press and release events. Auto-repeat changes
// nothing, also where the window system reports a repeat as a release followed a few
// milliseconds later by a press; every key is released when the window loses the focus,
// hides or closes, so nothing stays down behind the student's back.
class PhysicalKeyState : public QObject {
    Q_OBJECT
public:
    // A release of a key held this long may be the first half of a repeat: it is held back
    // this many milliseconds, and a press of the same key meanwhile cancels both.
    static constexpr int kRepeatSuspectMs = 150;
    static constexpr int kReleaseGraceMs = 10;

    explicit PhysicalKeyState(QObject* parent = nullptr);
    ~PhysicalKeyState() override;

    // Only key events for widgets of this window count (null: every window).
    void setScope(QWidget* window);
    // Listens on the application while active.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    bool isDown(PhysicalKey key) const;
    // Returns true when the event changed a key (a press or a release, not a repeat).
    bool handleKeyEvent(const QKeyEvent& event);
    // Acts on releases held back as possible repeats.
    void commitPendingReleases();
    bool hasPendingRelease() const;
    void releaseAll();

signals:
    void pressed(PhysicalKey key);
    void released(PhysicalKey key);
    void allReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State {
        bool down = false;
        bool releasePending = false;
        quint64 pressedAt = 0;
    };
    bool inScope(QObject* watched) const;
    void release(PhysicalKey key);

    std::array<State, size_t(PhysicalKey::Count)> m_keys{};
    QPointer<QWidget> m_scope;
    QTimer* m_grace;
    bool m_active = false;
};
