/*
 * Turns mouse events on a label into button-like signals. A left press or double click arms the
 * label; the matching release disarms it, emits released() and, if the pointer is still inside,
 * may emit clicked().
 */
#include "clicklabel.h"

#include <QMouseEvent>
#include <QPalette>

ClickLabel::ClickLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_second = false;
    if (m_pressed) {
        // A raised label sinks while held, like a button.
        if (frameShadow() == QFrame::Raised) {
            setFrameShadow(QFrame::Sunken);
            // Remembers who sank the frame, so a release does not raise a label that was not
            // raised before.
            m_sunk = true;
        }
        emit pressed();
    }
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    // Qt sends this event in place of the second press, so the release to come must know whether
    // to hold back clicked().
    m_second = !m_secondClickCounts;
    if (frameShadow() == QFrame::Raised) {
        setFrameShadow(QFrame::Sunken);
        m_sunk = true;
    }
    emit pressed();
    emit doubleClicked();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    const bool click = !m_second && rect().contains(event->position().toPoint());
    m_pressed = false;
    m_second = false;
    if (m_sunk) {
        setFrameShadow(QFrame::Raised);
        m_sunk = false;
    }
    QLabel::mouseReleaseEvent(event);
    emit released();
    if (click)
        emit clicked();
}
