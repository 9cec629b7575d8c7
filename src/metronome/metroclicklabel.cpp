/*
 * Pairs a left press with a left release inside the label to emit one click, remembering between
 * the two events whether the press counted and whether it changed the frame.
 */
#include "metroclicklabel.h"

#include <QMouseEvent>
#include <QPalette>

MetroClickLabel::MetroClickLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void MetroClickLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // A raised label sinks while held, like a button.
    if (m_pressed && frameShadow() == QFrame::Raised) {
        setFrameShadow(QFrame::Sunken);
        m_sunk = true;
    }
    QLabel::mousePressEvent(event);
}

void MetroClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (m_sunk) {
        setFrameShadow(QFrame::Raised);
        m_sunk = false;
    }
    QLabel::mouseReleaseEvent(event);
    // Emitted last, so a slot finds the frame and flags already restored.
    if (click)
        emit clicked();
}
