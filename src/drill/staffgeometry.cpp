/*
 * Derives the heights of notes and lines from the table of ruler strokes. Even positions read the
 * table directly, odd ones are worked out from neighbouring lines, and ledger lines are counted
 * from the distance to the staff. The last functions convert between units and pixels.
 */
#include "staffgeometry.h"

#include "core/pitch.h"

#include <cmath>

namespace StaffGeometry {

namespace {

// Even positions sit on the strokes, in the order of Line1.
int strokeIndexOfLine(int p)
{
    // Treble strokes take indices 0 to 12 and bass strokes follow from 13, so position 22 gives 13
    // + 4 = 17. p must be even and valid; the index is not checked.
    return StaffPosition::isTreble(p) ? (StaffPosition::TrebleHigh - p) / 2 : 13 + (30 - p) / 2;
}

double lineY(int p)
{
    return Line1[size_t(strokeIndexOfLine(p))];
}

}

std::array<int, 5> trebleLines()
{
    return {Line1[5], Line1[6], Line1[7], Line1[8], Line1[9]};
}

std::array<int, 5> bassLines()
{
    return {Line1[15], Line1[16], Line1[17], Line1[18], Line1[19]};
}

double positionY(int p)
{
    Q_ASSERT(StaffPosition::isValid(p));
    if (p % 2 == 0)
        return lineY(p);
    // Position 31 has no line above it: 2790 - (3000 - 2790) / 2 gives 2685.
    if (!StaffPosition::isValid(p + 1))
        return lineY(p - 1) - (lineY(p - 3) - lineY(p - 1)) / 2;
    // Position 11 has none below it: 4440 + (4440 - 4230) / 2 gives 4545.
    if (!StaffPosition::isValid(p - 1))
        return lineY(p + 1) + (lineY(p + 1) - lineY(p + 3)) / 2;
    return (lineY(p - 1) + lineY(p + 1)) / 2;
}

LedgerLines ledgerLines(int p)
{
    // A staff spans steps 0..8 above its bottom line; a ledger line every second step beyond.
    const int steps = StaffPosition::stepsAboveBottomLine(p);
    // Steps 9 and -1 touch the staff and need no ledger line; 10 and 11 need one, 12 needs two.
    if (steps >= 10)
        return {(steps - 8) / 2, Side::Above};
    if (steps <= -2)
        return {-steps / 2, Side::Below};
    return {};
}

std::vector<int> ledgerLineHeights(int p)
{
    const LedgerLines ledgers = ledgerLines(p);
    const int bottomLine = p - StaffPosition::stepsAboveBottomLine(p);
    std::vector<int> heights;
    for (int i = 1; i <= ledgers.count; ++i) {
        const int linePosition = ledgers.side == Side::Above ? bottomLine + 8 + 2 * i : bottomLine - 2 * i;
        heights.push_back(int(lineY(linePosition)));
    }
    return heights;
}

int toUnits(double yPx, double heightPx)
{
    return int(std::lround(yPx * kHeight / heightPx));
}

PixelRows lineRows(double yUnits, double thicknessUnits, double heightPx, qreal devicePixelRatio)
{
    const double centre = toPixels(yUnits, heightPx) * devicePixelRatio;
    const double thickness = std::max(1.0, std::round(toPixels(thicknessUnits, heightPx) * devicePixelRatio));
    const double top = std::round(centre - thickness / 2);
    return {top / devicePixelRatio, thickness / devicePixelRatio};
}

}
