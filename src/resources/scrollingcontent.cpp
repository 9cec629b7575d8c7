#include "scrollingcontent.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

QScreen* screenOf(const QWidget* window)
{
    if (const QWindow* handle = window->windowHandle(); handle && handle->screen())
        return handle->screen();
    // Not shown yet: a dialog comes up on its parent's screen.
    if (const QWidget* parent = window->parentWidget())
        return parent->screen();
    return window->screen();
}

// Once a window is on the screen its frame is known, none included (a window manager may
// leave dialogs bare); before that, its parent's frame is the best guess.
QMargins frameOf(const QWidget* window)
{
    if (const QWindow* handle = window->windowHandle(); handle && handle->isExposed())
        return handle->frameMargins();
    if (const QWidget* parent = window->parentWidget()) {
        if (const QWindow* handle = parent->window()->windowHandle(); handle && handle->isExposed())
            return handle->frameMargins();
    }
    return {};
}

// `wanted`, within the room, with the scroll bars that a cut in one direction brings.
QSize withinRoom(QSize wanted, QSize room, int barWidth, int barHeight)
{
    bool vertical = false;
    bool horizontal = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (!vertical && wanted.height() > room.height()) {
            vertical = true;
            wanted.rwidth() += barWidth;
        }
        if (!horizontal && wanted.width() > room.width()) {
            horizontal = true;
            wanted.rheight() += barHeight;
        }
    }
    return wanted.boundedTo(room);
}

}

ScrollingContent::ScrollingContent(QWidget* parent, Sizing sizing)
    : QScrollArea(parent)
    , m_sizing(sizing)
{
    setObjectName(QStringLiteral("scrollingContent"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
}

ScrollingContent* ScrollingContent::install(QWidget* window, QWidget* content, Sizing sizing)
{
    auto* area = new ScrollingContent(window, sizing);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area);
    if (sizing == Sizing::Fixed)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    // The area watches its content from here on.
    area->setWidget(content);
    window->installEventFilter(area);
    return area;
}

ScrollingContent* ScrollingContent::install(QWidget* window, QLayout* controls, Sizing sizing)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->setLayout(controls);
    const QStyle* style = window->style();
    controls->setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, window),
                                 style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, window),
                                 style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, window),
                                 style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, window));
    return install(window, content, sizing);
}

QSize ScrollingContent::screenRoom() const
{
    const QWidget* w = window();
    const QScreen* screen = screenOf(w);
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QMargins frame = frameOf(w);
    return screen->availableGeometry().size().shrunkBy(frame);
}

QSize ScrollingContent::room() const
{
    QSize room = screenRoom();
    if (const QLayout* layout = window()->layout(); layout && layout->menuBar())
        room.rheight() -= layout->menuBar()->sizeHint().height();
    return room.expandedTo(QSize(0, 0));
}

QSize ScrollingContent::contentSize() const
{
    const QWidget* content = widget();
    // A canvas of fixed size has no layout to give a hint.
    return content->sizeHint().expandedTo(content->minimumSize()).boundedTo(content->maximumSize());
}

QSize ScrollingContent::sizeHint() const
{
    if (m_sizing == Sizing::Free || !widget())
        return QScrollArea::sizeHint();
    return withinRoom(contentSize(), room(), verticalScrollBar()->sizeHint().width(),
                      horizontalScrollBar()->sizeHint().height());
}

QSize ScrollingContent::minimumSizeHint() const
{
    if (m_sizing == Sizing::Free || !widget())
        return QScrollArea::minimumSizeHint();
    if (m_sizing == Sizing::Fixed)
        return sizeHint();
    const QWidget* content = widget();
    return withinRoom(content->minimumSizeHint().expandedTo(content->minimumSize()), room(),
                      verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
}

void ScrollingContent::refit()
{
    if (m_sizing == Sizing::Free || m_refitting)
        return;
    m_refitting = true;
    QWidget* w = window();
    const QSize before = w->size();
    updateGeometry();
    if (QLayout* layout = w->layout()) {
        layout->invalidate();
        layout->activate();
    }
    if (m_sizing == Sizing::Resizable) {
        const QSize most = screenRoom();
        if (w->width() > most.width() || w->height() > most.height())
            w->resize(w->size().boundedTo(most));
    }
    // A window that grew stays on the screen; one the student moved stays where it is.
    if (w->isVisible() && (w->size() != before || m_placing))
        keepOnScreen();
    m_refitting = false;
}

void ScrollingContent::keepOnScreen()
{
    QWidget* w = window();
    const QScreen* screen = screenOf(w);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = w->frameGeometry();
    QPoint to = frame.topLeft();
    if (frame.right() > available.right())
        to.rx() -= frame.right() - available.right();
    if (frame.bottom() > available.bottom())
        to.ry() -= frame.bottom() - available.bottom();
    to.rx() = std::max(to.x(), available.left());
    to.ry() = std::max(to.y(), available.top());
    if (to != frame.topLeft())
        w->move(to);
}

bool ScrollingContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget()) {
        // Content of fixed size that grows or shrinks (a panel shown or hidden) takes the
        // window with it; content that follows the window only changes its minimum.
        if (m_sizing == Sizing::Fixed && event->type() == QEvent::Resize)
            refit();
        else if (m_sizing == Sizing::Resizable && event->type() == QEvent::LayoutRequest)
            updateGeometry();
    } else if (watched == window() && event->type() == QEvent::Show && !event->spontaneous()) {
        // Before the dialog places itself, so it places the size it will have; once more
        // when the window is first on the screen and its frame known.
        refit();
        m_placing = true;
        if (QWindow* handle = window()->windowHandle(); handle && handle != m_handle) {
            m_handle = handle;
            handle->installEventFilter(this);
            connect(handle, &QWindow::screenChanged, this, &ScrollingContent::refit);
        }
    } else if (watched == m_handle && event->type() == QEvent::Expose && m_placing && m_handle->isExposed()) {
        refit();
        m_placing = false;
    }
    return QScrollArea::eventFilter(watched, event);
}

// A scroll area moves its view on the arrows and the page keys; here they go on to the window.
void ScrollingContent::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}
