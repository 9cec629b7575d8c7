#include "metrolamp.h"
#include "resources/buttoncolour.h"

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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MetroLamp::setColour(const QColor& colour, Paint when)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    if (when == Paint::Now)
        repaint();
    else
        update();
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
    QPainter(this).drawPixmap(0, 0, face(m_colour));
}

QPixmap MetroLamp::face(const QColor& colour)
{
    const qreal scale = devicePixelRatioF();
    if (!m_faces.empty() && m_faces.front().second.devicePixelRatio() != scale)
        m_faces.clear();
    for (const auto& [rgba, pixmap] : m_faces)
        if (rgba == colour.rgba())
            return pixmap;
    QPixmap pixmap(size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    // What shows under the lamp, from the window down: each ancestor's own painting
    // (the group box draws a panel darker than the window), none of their children. Only
    // the window's background is asked for; the others fill theirs if they do on screen.
    std::vector<QWidget*> under;
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        under.push_back(w);
    for (auto w = under.rbegin(); w != under.rend(); ++w) {
        (*w)->render(&pixmap, QPoint(), QRegion(QRect(mapTo(*w, QPoint(0, 0)), size())),
                     (*w)->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRim, 1.2));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.end();
    // A lamp shows a few colours; a panel whose colours keep changing starts over.
    if (m_faces.size() >= 4)
        m_faces.clear();
    m_faces.emplace_back(colour.rgba(), pixmap);
    return pixmap;
}

void MetroLamp::moveEvent(QMoveEvent* event)
{
    m_faces.clear();
    QLabel::moveEvent(event);
}

void MetroLamp::resizeEvent(QResizeEvent* event)
{
    m_faces.clear();
    QLabel::resizeEvent(event);
}

void MetroLamp::changeEvent(QEvent* event)
{
    // The lamp's own colour picks its face; the rest changes what lies under it.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::ParentChange)
        m_faces.clear();
    QLabel::changeEvent(event);
}
