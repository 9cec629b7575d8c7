#include "metrolamp.h"
#include "buttoncolour.h"

#include <QPainter>
#include <QPalette>

namespace {
constexpr int kDiameter = 22;
const QColor kRim(0x40, 0x40, 0x40);
}

MetroLamp::MetroLamp(QWidget* parent)
    : QLabel(parent)
{
    setFixedSize(kDiameter, kDiameter);
    // setBackgroundColour() turns on the background fill; the fill uses this role, kept
    // transparent, so only the disc shows the colour.
    setBackgroundRole(QPalette::Base);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

QSize MetroLamp::sizeHint() const
{
    return {kDiameter, kDiameter};
}

QSize MetroLamp::minimumSizeHint() const
{
    return sizeHint();
}

void MetroLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRim, 1.2));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}
