/*
 * Paints the strokes of Line1 down the strip and turns a press into clicked() with its height in
 * ruler units; both scale by the widget's own height, so strokes and presses use the same units.
 */
#include "regolo.h"

#include "staffgeometry.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace StaffGeometry;

Regolo::Regolo(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Regolo"));
    setToolTip(QStringLiteral("Clicca per scegliere l'intervallo"));
    // Holds because paintEvent() first fills the whole rectangle with an opaque colour; Qt erases
    // nothing beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Regolo::sizeHint() const
{
    return {int(std::lround(kRulerWidth * 400.0 / kHeight)), 400};
}

void Regolo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xE0, 0xFF, 0xFF));
    const double xScale = width() / double(kRulerWidth);
    const double left = std::round(kStrokeLeft * xScale);
    const double right = std::round(kStrokeRight * xScale);
    for (int y : Line1) {
        const PixelRows rows = lineRows(y, kStrokeThickness, height(), devicePixelRatioF());
        painter.fillRect(QRectF(QPointF(left, rows.top), QPointF(right, rows.top + rows.height)), Qt::black);
    }
}

void Regolo::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Qt sends the second press of a double-click here too, marked with this flag, before the
    // double-click event itself.
    if (event->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
        return;
    emit clicked(toUnits(event->position().y(), height()));
}

void Regolo::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
