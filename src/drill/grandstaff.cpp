/*
 * Draws the two staves and the whole notes of the positions held in a bit set. Showing or clearing
 * positions only changes the set and asks for a repaint; paintEvent then rebuilds the picture from
 * it. Layout is reckoned in ruler units and scaled by the widget's height alone, so extra width
 * moves the right end of the staves and the middle of the notes but enlarges nothing. Staff and
 * ledger lines snap to whole device pixels, while clefs, brace and heads are filled as antialiased
 * paths.
 */
#include "grandstaff.h"

#include "core/pitch.h"
#include "staffgeometry.h"

#include <QPainter>

#include <cmath>

using namespace StaffGeometry;

namespace {

constexpr double kLineThickness = 16;
constexpr double kBraceLeft = 40;
constexpr double kBraceWidth = 150;
constexpr double kBarlineX = 235;
constexpr double kRightMargin = 60;
constexpr double kClefX = kBarlineX + 0.55 * kSpace;
constexpr double kNoteAreaLeft = 1000;
constexpr double kNoteAreaRightMargin = 200;
constexpr double kHeadHeight = 1.04 * kSpace;
constexpr double kHeadWidth = 1.62 * kHeadHeight;
constexpr double kLedgerOverhang = 0.32 * kSpace;
// Far enough apart that neighbouring ledger lines keep a clear gap; five notes fit.
constexpr double kNoteStep = kHeadWidth + 2 * kLedgerOverhang + 0.5 * kSpace;

QPainterPath wholeNoteHead(QPointF centre)
{
    QPainterPath head;
    // Under the odd-even rule the inner ellipse becomes a hole, so a line drawn earlier stays
    // visible through the head.
    head.setFillRule(Qt::OddEvenFill);
    head.addEllipse(centre, kHeadWidth / 2, kHeadHeight / 2);
    // The counter leans left at the top, leaving the weight at upper right and lower left.
    QPainterPath counter;
    counter.addEllipse(QPointF(0, 0), 0.23 * kHeadHeight, 0.40 * kHeadHeight);
    // The counter is built around the origin because the rotation turns about it; points are
    // rotated first and then moved to the centre, the reverse of the call order.
    QTransform lean;
    lean.translate(centre.x(), centre.y());
    lean.rotate(-20);
    head.addPath(lean.map(counter));
    return head;
}

}

GrandStaff::GrandStaff(QWidget* parent)
    : QWidget(parent)
    , m_glyphs(musicGlyphs())
{
    setObjectName(QStringLiteral("Img"));
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GrandStaff::showPosition(int p)
{
    // The validity test has to come first: a negative p would become a huge index, and test()
    // throws beyond the set's 65 bits.
    if (!StaffPosition::isValid(p) || m_shown.test(size_t(p)))
        return;
    m_shown.set(size_t(p));
    update();
}

void GrandStaff::clear()
{
    if (m_shown.none())
        return;
    m_shown.reset();
    update();
}

QList<int> GrandStaff::visiblePositions() const
{
    QList<int> positions;
    for (int p = 0; p < int(m_shown.size()); ++p) {
        if (m_shown.test(size_t(p)))
            positions.append(p);
    }
    return positions;
}

bool GrandStaff::isShown(int p) const
{
    return StaffPosition::isValid(p) && m_shown.test(size_t(p));
}

QRectF GrandStaff::noteHeadRect(int p) const
{
    if (!isShown(p))
        return {};
    const double scale = pixelsPerUnit();
    const QRectF units(noteX(p) - kHeadWidth / 2, positionY(p) - kHeadHeight / 2, kHeadWidth, kHeadHeight);
    return {units.topLeft() * scale, units.size() * scale};
}

void GrandStaff::setGlyphs(const MusicGlyphs& glyphs)
{
    m_glyphs = glyphs;
    update();
}

QSize GrandStaff::sizeHint() const
{
    // The width follows from the height so that kWidthUnits just fit: 3600 * 400 / 4695 is 306.7,
    // hence 307 pixels.
    return {int(std::lround(kWidthUnits * 400.0 / kHeight)), 400};
}

QSize GrandStaff::minimumSizeHint() const
{
    return {int(std::lround(kWidthUnits * 240.0 / kHeight)), 240};
}

double GrandStaff::pixelsPerUnit() const
{
    return height() / double(kHeight);
}

// Shown notes stand left to right from low to high around the middle of the note area.
double GrandStaff::noteX(int p) const
{
    const QList<int> shown = visiblePositions();
    const double right = width() / pixelsPerUnit() - kNoteAreaRightMargin;
    const double centre = (kNoteAreaLeft + right) / 2;
    // The step shrinks when the notes need more than the area: six notes in 2400 units get 400
    // each.
    const double step = std::min(kNoteStep, (right - kNoteAreaLeft) / std::max<qsizetype>(1, shown.size()));
    // Offsets are symmetrical about the centre: -1, 0 and 1 steps for three notes, -0.5 and 0.5
    // for two. p must be shown, or indexOf yields -1 and the result means nothing.
    return centre + (shown.indexOf(p) - (shown.size() - 1) / 2.0) * step;
}

void GrandStaff::drawLine(QPainter& painter, double yUnits, double xFromUnits, double xToUnits) const
{
    const double scale = pixelsPerUnit();
    const PixelRows rows = lineRows(yUnits, kLineThickness, height(), devicePixelRatioF());
    painter.fillRect(QRectF(QPointF(std::round(xFromUnits * scale), rows.top), QPointF(std::round(xToUnits * scale), rows.top + rows.height)),
                     Qt::black);
}

void GrandStaff::drawBarline(QPainter& painter, double xUnits) const
{
    const double scale = pixelsPerUnit();
    const qreal dpr = devicePixelRatioF();
    const double thickness = std::max(1.0, std::round(kLineThickness * scale * dpr)) / dpr;
    // Taking both ends from the pixel rows of the outermost lines makes the barline end flush with
    // them after rounding.
    const PixelRows top = lineRows(kTrebleTop, kLineThickness, height(), dpr);
    const PixelRows bottom = lineRows(kBassBottom, kLineThickness, height(), dpr);
    const double left = std::round(xUnits * scale * dpr - thickness * dpr / 2) / dpr;
    painter.fillRect(QRectF(QPointF(left, top.top), QPointF(left + thickness, bottom.top + bottom.height)), Qt::black);
}

void GrandStaff::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    const double scale = pixelsPerUnit();
    const double staffRight = width() / scale - kRightMargin;
    for (int y : trebleLines())
        drawLine(painter, y, kBarlineX, staffRight);
    for (int y : bassLines())
        drawLine(painter, y, kBarlineX, staffRight);
    drawBarline(painter, kBarlineX);
    drawBarline(painter, staffRight);

    painter.save();
    painter.scale(scale, scale);
    QTransform brace;
    brace.translate(kBraceLeft, kTrebleTop);
    // One unit of the outline becomes 150 units across and 3855 - 1020 = 2835 down.
    brace.scale(kBraceWidth, kBassBottom - kTrebleTop);
    painter.fillPath(brace.map(m_glyphs.brace), Qt::black);
    QTransform clef;
    // Lines are listed from the top, so index 3 is the G line, second from the bottom; index 1
    // below is the bass staff's F line.
    clef.translate(kClefX, trebleLines()[3]);
    clef.scale(kSpace, kSpace);
    painter.fillPath(clef.map(m_glyphs.gClef), Qt::black);
    // Without the reset the next translation would be added to, and scaled by, the treble clef's
    // transform.
    clef.reset();
    clef.translate(kClefX, bassLines()[1]);
    clef.scale(kSpace, kSpace);
    painter.fillPath(clef.map(m_glyphs.fClef), Qt::black);
    // drawLine converts to pixels itself, so the painter must be unscaled again before the ledger
    // lines.
    painter.restore();

    for (int p : visiblePositions()) {
        const double x = noteX(p);
        for (int y : ledgerLineHeights(p))
            drawLine(painter, y, x - kHeadWidth / 2 - kLedgerOverhang, x + kHeadWidth / 2 + kLedgerOverhang);
        painter.save();
        painter.scale(scale, scale);
        painter.fillPath(wholeNoteHead(QPointF(x, positionY(p))), Qt::black);
        painter.restore();
    }
}
