/*
 * Checks the lookup from a height on the ruler strip to a staff position, where 0 means that no
 * band was hit. The click table probes band edges and gaps, while the last test walks kRulerBands
 * itself and holds the table against the lookup.
 */
#include "core/pitch.h"
#include "drill/rulerbands.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The lookup must stay usable in constant expressions; a wrong result here stops the build.
static_assert(rulerBandAt(1935) == 43 && rulerBandAt(960) == 55);

struct ClickRow {
    int y;
    int position;
};

class RulerBands : public ::testing::TestWithParam<ClickRow> {};

TEST_P(RulerBands, BoundsIncludedGapsPickNothing)
{
    EXPECT_EQ(rulerBandAt(GetParam().y), GetParam().position) << GetParam().y;
}

// Edges are paired with the neighbour outside: 285 still gives 63, 286 gives 0. The wide gap from
// 2311 to 2654 separates positions 40 and 31.
INSTANTIATE_TEST_SUITE_P(Strip, RulerBands,
    ::testing::Values(ClickRow{0, 0}, ClickRow{89, 0}, ClickRow{90, 64}, ClickRow{180, 64}, ClickRow{181, 0},
                      ClickRow{209, 0}, ClickRow{210, 63}, ClickRow{285, 63}, ClickRow{286, 0}, ClickRow{299, 0},
                      ClickRow{300, 62}, ClickRow{900, 55}, ClickRow{1830, 45}, ClickRow{1831, 0}, ClickRow{1844, 0},
                      ClickRow{1845, 44}, ClickRow{1935, 43}, ClickRow{2025, 43}, ClickRow{2310, 40},
                      ClickRow{2311, 0}, ClickRow{2500, 0}, ClickRow{2654, 0}, ClickRow{2655, 31}, ClickRow{2730, 31},
                      ClickRow{3225, 25}, ClickRow{3270, 25}, ClickRow{3271, 0}, ClickRow{3299, 0}, ClickRow{3300, 24},
                      ClickRow{4530, 12}, ClickRow{4544, 0}, ClickRow{4545, 11}, ClickRow{4635, 11},
                      ClickRow{4636, 0}, ClickRow{4694, 0}));

TEST(RulerBands, EveryPositionHasOneBandAndItsCentrePicksIt)
{
    std::set<int> seen;
    for (const RulerBand& band : kRulerBands) {
        EXPECT_TRUE(StaffPosition::isValid(band.position)) << band.position;
        EXPECT_TRUE(seen.insert(band.position).second) << band.position;
        EXPECT_EQ(rulerBandAt((band.top + band.bottom) / 2), band.position);
    }
    // 21 positions from 11 to 31 plus 25 from 40 to 64.
    EXPECT_EQ(seen.size(), 46u);
}

}
