/*
 * Checks the height of each key signature accidental in both clefs against fixed lists, in the
 * order the accidentals are added.
 */
#include "dialogs/chartstaff.h"

#include <gtest/gtest.h>

namespace {

// Steps above the bottom line: treble E4 = 0, bass G2 = 0.
TEST(KeySignaturePlaces, SharpsAndFlatsStandWhereEngraversPutThem)
{
    using C = ChartStaff::Clef;
    std::vector<int> trebleSharps, trebleFlats, bassSharps, bassFlats;
    // The index is the accidental's place in the signature: sharp 0 is F, flat 0 is B.
    for (int i = 0; i < 7; ++i) {
        trebleSharps.push_back(ChartStaff::sharpStep(C::Treble, i));
        trebleFlats.push_back(ChartStaff::flatStep(C::Treble, i));
        bassSharps.push_back(ChartStaff::sharpStep(C::Bass, i));
        bassFlats.push_back(ChartStaff::flatStep(C::Bass, i));
    }
    EXPECT_EQ(trebleSharps, (std::vector<int>{8, 5, 9, 6, 3, 7, 4})) << "F5 C5 G5 D5 A4 E5 B4";
    EXPECT_EQ(trebleFlats, (std::vector<int>{4, 7, 3, 6, 2, 5, 1})) << "B4 E5 A4 D5 G4 C5 F4";
    EXPECT_EQ(bassSharps, (std::vector<int>{6, 3, 7, 4, 1, 5, 2})) << "F3 C3 G3 D3 A2 E3 B2";
    // Steps may be negative: F2 lies one below G2, the bottom line, hence -1.
    EXPECT_EQ(bassFlats, (std::vector<int>{2, 5, 1, 4, 0, 3, -1})) << "B2 E3 A2 D3 G2 C3 F2";
}

}
