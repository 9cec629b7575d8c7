#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

// The one vertical geometry shared by the grand staff and the range ruler, in units of
// 1/1440 inch from the top of the ruler strip. Both widgets map kHeight units to their
// height, so ruler strokes and staff lines meet the same pixel rows at every scale.
namespace StaffGeometry {

constexpr int kHeight = 4695;
constexpr int kRulerWidth = 255;
constexpr int kStrokeLeft = 15;
constexpr int kStrokeRight = 250;
constexpr int kStrokeThickness = 2;

// The ruler's strokes, top first: five ledger lines above the treble staff, the treble
// staff, three ledger lines below it, two above the bass staff, the bass staff, three
// ledger lines below it. They are the heights of the even positions 64..40 and 30..12.
constexpr std::array<int, 23> Line1 = {150,  330,  510,  675,  840,  1020, 1200, 1365, 1530, 1710, 1875, 2070,
                                       2265, 2790, 3000, 3165, 3345, 3510, 3675, 3855, 4020, 4230, 4440};

constexpr int kTrebleTop = 1020;
constexpr int kTrebleBottom = 1710;
constexpr int kBassTop = 3165;
constexpr int kBassBottom = 3855;
// A staff is four spaces high; its lines are not quite evenly spaced.
constexpr double kSpace = (kTrebleBottom - kTrebleTop) / 4.0;

// The five lines of each staff, top line first.
std::array<int, 5> trebleLines();
std::array<int, 5> bassLines();

// Height of a position's note centre: on its line, midway between lines for a space,
// half a spacing past the last line for the outermost spaces. Valid positions only.
double positionY(int p);

enum class Side { None, Above, Below };
struct LedgerLines {
    int count = 0;
    Side side = Side::None;
    bool operator==(const LedgerLines&) const = default;
};
// The ledger lines between the position's own staff and its note, through the note if
// it sits on one.
LedgerLines ledgerLines(int p);
// Their heights, nearest the staff first.
std::vector<int> ledgerLineHeights(int p);

// Units to widget pixels when kHeight units span heightPx.
inline double toPixels(double units, double heightPx) { return units * heightPx / kHeight; }
// A pixel height back to whole units.
int toUnits(double yPx, double heightPx);

// A horizontal line of the given thickness at yUnits, snapped to whole device pixels
// and at least one device pixel thick; in logical pixels.
struct PixelRows {
    double top = 0;
    double height = 0;
};
PixelRows lineRows(double yUnits, double thicknessUnits, double heightPx, qreal devicePixelRatio);

}
