/*
 * Paints a music symbol over a standard push button. The base class paints the button itself, then
 * one branch chosen by m_kind draws on top of it. Sizes and offsets come from the button's current
 * rectangle at each paint, so the symbol follows a resize without any stored geometry.
 */
#include "glyphbutton.h"

#include "resources/musicglyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

GlyphButton::GlyphButton(Kind kind, int noteIndex, QWidget* parent)
    : QPushButton(parent)
    , m_kind(kind)
    , m_noteIndex(noteIndex)
{
}

void GlyphButton::paintEvent(QPaintEvent* event)
{
    // The base class has to paint first, or its background would cover the symbol.
    QPushButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isEnabled() ? Qt::black : QColor(0x80, 0x80, 0x80);
    const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
    // The box is eight spaces high: a button of 42 pixels leaves 32 after the margins, so s is 4
    // and the pen 1.4 wide. The floor of 1.2 keeps lines visible on small buttons.
    const double s = box.height() / 8.0;   // one "space" of the drawing
    const QPointF centre = box.center();
    p.setPen(QPen(ink, std::max(1.2, s * 0.35), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(ink);
    // A small black head shows what the articulation goes with.
    auto head = [&](QPointF at) {
        QPainterPath h;
        h.addEllipse(at, s * 0.9, s * 0.62);
        // QTransform applies the last call first: the ellipse moves to the origin, turns 20
        // degrees with its right side up and moves back, so the head tilts in place.
        p.fillPath(QTransform().translate(at.x(), at.y()).rotate(-20).translate(-at.x(), -at.y()).map(h), ink);
    };
    switch (m_kind) {
    case NoteValue: {
        const QPainterPath& glyph = noteValueGlyph(m_noteIndex);
        const QRectF g = glyph.boundingRect();
        // One scale for every value, so the heads are alike; only a wide glyph shrinks.
        const double tallest = noteValueGlyph(6).boundingRect().height();
        // The whole note alone would look small: a head a third larger reads as the longest value.
        const double enlarge = m_noteIndex == 0 ? 1.35 : 1.0;
        const double scale = std::min(box.height() / tallest * enlarge, box.width() / g.width());
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.scale(scale, scale);
        t.translate(-g.center().x(), -g.center().y());
        p.fillPath(t.map(glyph), ink);
        break;
    }
    case Dot:
        head(centre + QPointF(-s * 0.8, s));
        p.drawEllipse(centre + QPointF(s * 1.3, s * 0.6), s * 0.35, s * 0.35);
        break;
    case Staccato:
        head(centre + QPointF(0, s * 1.5));
        p.drawEllipse(centre + QPointF(0, -s * 0.6), s * 0.35, s * 0.35);
        break;
    case Tenuto:
        head(centre + QPointF(0, s * 1.5));
        p.drawLine(centre + QPointF(-s * 1.1, -s * 0.6), centre + QPointF(s * 1.1, -s * 0.6));
        break;
    case Accent:
        head(centre + QPointF(0, s * 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({centre + QPointF(-s * 1.2, -s * 1.6), centre + QPointF(s * 1.2, -s * 0.9),
                                  centre + QPointF(-s * 1.2, -s * 0.2)}));
        break;
    case Tie: {
        head(centre + QPointF(-s * 1.6, s * 0.4));
        head(centre + QPointF(s * 1.6, s * 0.4));
        QPainterPath arc(centre + QPointF(-s * 1.6, -s * 0.6));
        arc.cubicTo(centre + QPointF(-s * 0.8, -s * 2.2), centre + QPointF(s * 0.8, -s * 2.2),
                    centre + QPointF(s * 1.6, -s * 0.6));
        // drawPath fills with the current brush, so without this the arc would become a solid
        // shape. The heads use fillPath and do not depend on the brush.
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        break;
    }
    case Triplet: {
        QFont f = font();
        f.setPixelSize(int(s * 4));
        f.setBold(true);
        f.setItalic(true);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("3"));
        break;
    }
    }
}
