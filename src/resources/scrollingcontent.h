#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWindow>

class QLayout;

// A window's controls in a scroll area. Where the screen has room the window looks and
// sizes as it would without it; on a smaller screen, or at a large scale factor, the window
// stays within the screen's available area and its controls scroll. Keys pass through to
// the window untouched (the arrows and Space belong to its controls), and the area itself
// never takes the focus.
class ScrollingContent final : public QScrollArea {
    Q_OBJECT
public:
    enum class Sizing {
        Free,       // the window sizes itself; only the scrolling is wanted (a main window)
        Fixed,      // the window takes the size of its content, as far as the screen allows
        Resizable,  // the student sizes the window, down to its content's minimum or the screen
    };

    explicit ScrollingContent(QWidget* parent = nullptr, Sizing sizing = Sizing::Free);

    // Makes this area, under the window's menu bar if it gets one, the whole of `window`
    // and puts `content` in it: a widget, or the window's controls with their layout, which
    // keeps the margins the window's own layout would have had.
    static ScrollingContent* install(QWidget* window, QWidget* content, Sizing sizing);
    static ScrollingContent* install(QWidget* window, QLayout* controls, Sizing sizing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The most the window's screen leaves for this area, frame and menu bar taken off.
    QSize room() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize contentSize() const;
    // The window's size again, after the content or the screen changed.
    void refit();
    void keepOnScreen();
    QSize screenRoom() const;

    Sizing m_sizing;
    bool m_refitting = false;
    bool m_placing = false;   // shown, not yet on the screen: the frame may still change
    QPointer<QWindow> m_handle;
};
