#include "chartstaff.h"

#include "resources/musicglyphs.h"

#include <QPainter>

#include <array>

namespace {
// F C G D A E B and B E A D G C F on the treble staff (E4 = 0).
constexpr std::array<int, 7> kTrebleSharps = {8, 5, 9, 6, 3, 7, 4};
constexpr std::array<int, 7> kTrebleFlats = {4, 7, 3, 6, 2, 5, 1};
constexpr char32_t kSharp = 0x266F;
constexpr char32_t kFlat = 0x266D;

// The font's accidentals are drawn for text: its sharp is wider, its flat shorter than
// engravers draw them in a key signature.
constexpr double kSharpScale = 0.75;
constexpr double kFlatScale = 1.0;

QPainterPath scaled(const QPainterPath& path, double factor)
{
    return QTransform::fromScale(factor, factor).map(path);
}

// Boolean path operations flatten curves with a fixed tolerance: build a hundred times larger.
QPainterPath unitedLarge(const QList<QPainterPath>& parts, const QPainterPath& cut = {})
{
    const QTransform up = QTransform::fromScale(100, 100);
    QPainterPath all;
    for (const QPainterPath& part : parts)
        all = all.united(up.map(part));
    if (!cut.isEmpty())
        all = all.subtracted(up.map(cut));
    return QTransform::fromScale(0.01, 0.01).map(all);
}

// Stand-ins with an engraver's proportions, for a missing music font.
QPainterPath drawnSharp()
{
    QPainterPath stems;
    stems.addRect(QRectF(0.28, -1.45, 0.1, 2.9));
    stems.addRect(QRectF(0.72, -1.6, 0.1, 2.9));
    QPainterPath beams;
    for (double centre : {-0.45, 0.45}) {
        beams.addPolygon(QPolygonF({QPointF(0, centre + 0.35), QPointF(1.1, centre + 0.05),
                                    QPointF(1.1, centre - 0.35), QPointF(0, centre - 0.05)}));
        beams.closeSubpath();
    }
    return unitedLarge({stems, beams});
}

QPainterPath drawnFlat()
{
    QPainterPath stem;
    stem.addRect(QRectF(0, -1.9, 0.12, 2.45));
    QPainterPath bowl(QPointF(0.06, -0.25));
    bowl.cubicTo(0.45, -0.6, 0.95, -0.45, 0.85, -0.05);
    bowl.cubicTo(0.75, 0.25, 0.35, 0.4, 0.06, 0.55);
    bowl.closeSubpath();
    QPainterPath counter(QPointF(0.1, -0.05));
    counter.cubicTo(0.35, -0.3, 0.62, -0.3, 0.6, -0.05);
    counter.cubicTo(0.58, 0.15, 0.35, 0.3, 0.1, 0.4);
    counter.closeSubpath();
    return unitedLarge({stem, bowl}, counter);
}
}

ChartStaff::ChartStaff(QPainter& painter, double left, double right, double top, double space)
    : m_painter(painter)
    , m_left(left)
    , m_right(right)
    , m_top(top)
    , m_space(space)
{
}

int ChartStaff::sharpStep(Clef clef, int index)
{
    return kTrebleSharps[size_t(index)] - (clef == Clef::Bass ? 2 : 0);
}

int ChartStaff::flatStep(Clef clef, int index)
{
    return kTrebleFlats[size_t(index)] - (clef == Clef::Bass ? 2 : 0);
}

void ChartStaff::drawLines() const
{
    m_painter.save();
    m_painter.setPen(QPen(Qt::black, std::max(1.0, m_space * 0.1)));
    for (int line = 0; line < 5; ++line)
        m_painter.drawLine(QPointF(m_left, y(2 * line)), QPointF(m_right, y(2 * line)));
    m_painter.restore();
}

double ChartStaff::drawClef(Clef clef, double x) const
{
    const MusicGlyphs& glyphs = musicGlyphs();
    const QPainterPath& path = clef == Clef::Treble ? glyphs.gClef : glyphs.fClef;
    // The clef outlines are measured from the line they name: G4 (step 2) or F3 (step 6).
    drawGlyph(path, x, y(clef == Clef::Treble ? 2 : 6));
    return x + glyphWidth(path);
}

void ChartStaff::drawGlyph(const QPainterPath& glyph, double x, double yAt, Anchor anchor) const
{
    const QRectF box = glyph.boundingRect();
    double shift = 0;
    switch (anchor) {
    case Anchor::Baseline:
        break;
    case Anchor::Top:
        shift = -box.top();
        break;
    case Anchor::Bottom:
        shift = -box.bottom();
        break;
    case Anchor::Centre:
        shift = -box.center().y();
        break;
    }
    QTransform place;
    place.translate(x, yAt + shift * m_space);
    place.scale(m_space, m_space);
    m_painter.fillPath(place.map(glyph), Qt::black);
}

double ChartStaff::drawKeySignature(Clef clef, int count, double x) const
{
    const bool sharps = count > 0;
    QPainterPath glyph = musicSymbol(sharps ? kSharp : kFlat);
    glyph = glyph.isEmpty() ? (sharps ? drawnSharp() : drawnFlat()) : scaled(glyph, sharps ? kSharpScale : kFlatScale);
    const QRectF box = glyph.boundingRect();
    const double advance = box.width() * m_space + m_space * 0.3;
    for (int i = 0; i < std::abs(count); ++i) {
        const int step = sharps ? sharpStep(clef, i) : flatStep(clef, i);
        if (sharps) {
            drawGlyph(glyph, x, y(step), Anchor::Centre);
        } else {
            // A flat's bowl, not its stem, sits on the line or space: the bowl fills the
            // lowest half space of the glyph's height.
            drawGlyph(glyph, x, y(step) + m_space * 0.5, Anchor::Bottom);
        }
        x += advance;
    }
    return x;
}

void ChartStaff::drawLedgerLines(double x, double width, int step) const
{
    m_painter.save();
    m_painter.setPen(QPen(Qt::black, std::max(1.0, m_space * 0.12)));
    const double extra = m_space * 0.35;
    for (int s = -2; s >= step; s -= 2)
        m_painter.drawLine(QPointF(x - extra, y(s)), QPointF(x + width + extra, y(s)));
    for (int s = 10; s <= step; s += 2)
        m_painter.drawLine(QPointF(x - extra, y(s)), QPointF(x + width + extra, y(s)));
    m_painter.restore();
}

void ChartStaff::drawWholeNote(double x, int step) const
{
    const QPainterPath& note = noteValueGlyph(0);
    drawLedgerLines(x, glyphWidth(note), step);
    drawGlyph(note, x, y(step), Anchor::Centre);
}
