#include "metrolamp.h"
#include "buttoncolour.h"

#include <QEvent>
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
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    const qreal scale = devicePixelRatioF();
    if (m_backdrop.isNull() && parentWidget()) {
        m_backdrop = QPixmap(size() * scale);
        m_backdrop.setDevicePixelRatio(scale);
        m_backdrop.fill(parentWidget()->palette().color(parentWidget()->backgroundRole()));
        parentWidget()->render(&m_backdrop, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    }
    QPainter painter(this);
    if (!m_backdrop.isNull())
        painter.drawPixmap(0, 0, m_backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRim, 1.2));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void MetroLamp::moveEvent(QMoveEvent* event)
{
    m_backdrop = QPixmap();
    QLabel::moveEvent(event);
}

void MetroLamp::resizeEvent(QResizeEvent* event)
{
    m_backdrop = QPixmap();
    QLabel::resizeEvent(event);
}

void MetroLamp::changeEvent(QEvent* event)
{
    // The lamp's own colour is painted over the backdrop; the rest changes what lies under it.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::ParentChange)
        m_backdrop = QPixmap();
    QLabel::changeEvent(event);
}
