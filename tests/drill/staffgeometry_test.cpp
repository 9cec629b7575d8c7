/*
 * Checks the vertical layout shared by the ruler and the grand staff, in strip units that grow
 * downwards while positions grow upwards. Line heights come from the ruler strokes, note heights
 * from those lines, and ledger lines from a note's distance to its staff. The last test converts
 * units to device pixels and back.
 */
#include "drill/rulerbands.h"
#include "drill/staffgeometry.h"

#include <gtest/gtest.h>

using namespace StaffGeometry;

namespace {

TEST(StaffGeometry, StaffLinesAreTheRulerStrokes)
{
    EXPECT_EQ(trebleLines(), (std::array<int, 5>{1020, 1200, 1365, 1530, 1710}));
    EXPECT_EQ(bassLines(), (std::array<int, 5>{3165, 3345, 3510, 3675, 3855}));
    EXPECT_EQ(Line1.front(), 150);
    EXPECT_EQ(Line1.back(), 4440);
}

struct HeightRow {
    int position;
    double y;
};

class PositionHeights : public ::testing::TestWithParam<HeightRow> {};

TEST_P(PositionHeights, LinesOnStrokesSpacesMidway)
{
    EXPECT_DOUBLE_EQ(positionY(GetParam().position), GetParam().y) << GetParam().position;
}

// Even positions lie on a stroke and odd ones halfway between two: 45 is (1710 + 1875) / 2 =
// 1792.5. Positions 31 and 11 have no stroke beyond them, so they lie half the neighbouring gap
// further out: 4440 + (4440 - 4230) / 2 = 4545.
INSTANTIATE_TEST_SUITE_P(GrandStaff, PositionHeights,
    ::testing::Values(HeightRow{64, 150}, HeightRow{63, 240}, HeightRow{56, 840}, HeightRow{55, 930}, HeightRow{54, 1020},
                      HeightRow{48, 1530}, HeightRow{46, 1710}, HeightRow{45, 1792.5}, HeightRow{44, 1875},
                      HeightRow{41, 2167.5}, HeightRow{40, 2265}, HeightRow{31, 2685}, HeightRow{30, 2790},
                      HeightRow{28, 3000}, HeightRow{27, 3082.5}, HeightRow{26, 3165}, HeightRow{24, 3345},
                      HeightRow{18, 3855}, HeightRow{17, 3937.5}, HeightRow{16, 4020}, HeightRow{12, 4440},
                      HeightRow{11, 4545}));

TEST(StaffGeometry, EveryNoteIsDrawnInsideItsOwnRulerBand)
{
    // Ties the two tables together: a change to the strokes or to the bands that moves a note out
    // of its band fails here.
    for (const RulerBand& band : kRulerBands) {
        EXPECT_GE(positionY(band.position), band.top) << band.position;
        EXPECT_LE(positionY(band.position), band.bottom) << band.position;
    }
}

struct LedgerRow {
    int position;
    int count;
    Side side;
};

class Ledgers : public ::testing::TestWithParam<LedgerRow> {};

TEST_P(Ledgers, CountAndSide)
{
    const LedgerRow& row = GetParam();
    EXPECT_EQ(ledgerLines(row.position), (LedgerLines{row.count, row.side})) << row.position;
    EXPECT_EQ(ledgerLineHeights(row.position).size(), size_t(row.count)) << row.position;
}

// The side is relative to the nearer staff, so 31 counts upwards from the bass and 40 downwards
// from the treble. The spaces touching a staff (17, 27, 45, 55) need no line, and a note in a
// space gets no line beyond it: 63 has four, 64 has five.
INSTANTIATE_TEST_SUITE_P(GrandStaff, Ledgers,
    ::testing::Values(LedgerRow{11, 3, Side::Below}, LedgerRow{13, 2, Side::Below}, LedgerRow{14, 2, Side::Below},
                      LedgerRow{16, 1, Side::Below}, LedgerRow{17, 0, Side::None}, LedgerRow{27, 0, Side::None},
                      LedgerRow{28, 1, Side::Above}, LedgerRow{31, 2, Side::Above}, LedgerRow{40, 3, Side::Below},
                      LedgerRow{44, 1, Side::Below}, LedgerRow{45, 0, Side::None}, LedgerRow{55, 0, Side::None},
                      LedgerRow{56, 1, Side::Above}, LedgerRow{62, 4, Side::Above}, LedgerRow{63, 4, Side::Above},
                      LedgerRow{64, 5, Side::Above}));

TEST(StaffGeometry, LedgerLinesRunFromTheStaffToTheNote)
{
    EXPECT_EQ(ledgerLineHeights(44), (std::vector<int>{1875}));
    EXPECT_EQ(ledgerLineHeights(57), (std::vector<int>{840}));
    // The order runs outwards from the staff, so the line nearest the note comes last.
    EXPECT_EQ(ledgerLineHeights(64), (std::vector<int>{840, 675, 510, 330, 150}));
    EXPECT_EQ(ledgerLineHeights(40), (std::vector<int>{1875, 2070, 2265}));
    EXPECT_EQ(ledgerLineHeights(31), (std::vector<int>{3000, 2790}));
    EXPECT_EQ(ledgerLineHeights(11), (std::vector<int>{4020, 4230, 4440}));
}

TEST(StaffGeometry, LinesSnapToWholeDevicePixels)
{
    // 400 px for 4695 units: the top treble line centre falls at 86.9 px.
    const PixelRows normal = lineRows(1020, 2, 400, 1.0);
    EXPECT_DOUBLE_EQ(normal.top, 86);
    EXPECT_DOUBLE_EQ(normal.height, 1);
    // At ratio 2 the line centre falls at 173.8 device pixels, so row 173 is filled: 86.5 in
    // logical pixels, half a pixel high.
    const PixelRows sharp = lineRows(1020, 2, 400, 2.0);
    EXPECT_DOUBLE_EQ(sharp.top, 86.5);
    EXPECT_DOUBLE_EQ(sharp.height, 0.5);
    EXPECT_EQ(toUnits(200, 939), 1000);
}

}
