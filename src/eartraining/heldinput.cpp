/*
 * Holds back clicks and keys meant for one window while the InputHold reports held(), by filtering
 * every event of the application. An event passes a chain of tests: hold active, target inside the
 * window, key not one that plays, kind worth keeping. What survives is copied into a closure given
 * to the hold, and the original is swallowed. Running the closure sends the copy to the same
 * target, provided that still exists.
 */
#include "heldinput.h"

#include "core/inputhold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// Kinds left out here, such as painting, hovering and wheel events, go through untouched.
// ShortcutOverride and MouseMove are dealt with before this test.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

// A mouse event kept by value: a copy of the event itself shares its point with the
// pointing device, so later events would move it.
struct HeldMouse {
    QEvent::Type type;
    QPointF position, scenePosition, globalPosition;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    const QPointingDevice* device;
    quint64 timestamp;

    void sendTo(QObject* target) const
    {
        QMouseEvent e(type, position, scenePosition, globalPosition, button, buttons, modifiers, device);
        e.setTimestamp(timestamp);
        // The replay passes the filter again, so it reaches the target only if held() is false by
        // then.
        QCoreApplication::sendEvent(target, &e);
    }
};

}

HeldInput::HeldInput(QWidget& window, InputHold& hold, std::function<bool(const QKeyEvent&)> plays)
    : m_window(window)
    , m_hold(hold)
    , m_plays(std::move(plays))
{
}

void HeldInput::start()
{
    QCoreApplication::instance()->installEventFilter(this);
}

void HeldInput::stop()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_hold.held())
        return false;
    // Mouse and key events reach the native window before its widgets, so both are matched. A
    // popup or child dialog is its own window() and keeps its input.
    const bool ours = watched == m_window.windowHandle()
        || (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &m_window);
    if (!ours)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        if (m_plays(*static_cast<QKeyEvent*>(event)))
            return false;
        if (type == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut fires now; the key itself waits below
            return true;
        }
    }
    // Moves without a pressed button continue, so hovering still works.
    if (type == QEvent::MouseMove)
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    if (!isInput(type))
        return false;
    // The target may be destroyed before the hold lets the input through; the QPointer then turns
    // null and the input is dropped.
    const QPointer<QObject> target(watched);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        const auto* m = static_cast<QMouseEvent*>(event);
        m_hold.admit([target, held = HeldMouse{type, m->position(), m->scenePosition(), m->globalPosition(),
                                                m->button(), m->buttons(), m->modifiers(), m->pointingDevice(),
                                                m->timestamp()}] {
            if (target)
                held.sendTo(target);
        });
    } else {
        // The caller's event dies when this filter returns, so the clone is kept; the shared
        // pointer leaves the closure copyable.
        m_hold.admit([target, key = std::shared_ptr<QEvent>(event->clone())] {
            if (target)
                QCoreApplication::sendEvent(target, key.get());
        });
    }
    return true;
}
