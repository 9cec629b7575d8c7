/*
 * Checks the two ways of changing a playback range: numbers typed in a box and arrows held down.
 * Both act on a Range through the fields it hands out, so the tests read the outcome from the
 * Range itself. Typed numbers count from 1 while the stored indices count from 0. The arrow tests
 * run on a virtual clock, which makes the moment of each step exact.
 */
#include "library/playrange.h"
#include "virtualclock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Range {
    qint16 Nini = 0, Nfine = 0, IndiceNotaPP = -1, Nt = 0;
    bool StepMode = false;
    // The fields refer back to this object, and the lambda captures its address, so a Range must
    // stay where it is while they are in use.
    PlayRangeFields fields() { return {Nini, Nfine, IndiceNotaPP, StepMode, [this] { return int(Nt); }}; }
};

struct BoxCase {
    const char* story;
    bool endBox;
    const char* text;
    qint16 Nini, Nfine, Nt;
    bool taken;
    qint16 NiniAfter, NfineAfter;
    bool stepModeAfter;   // step mode was on before
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.story; }

class RangeBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RangeBox, TakesOnlyTheAllowedNumbers)
{
    const BoxCase& c = GetParam();
    // The cursor starts at 7, a value that no case expects as a start, so a cursor left alone can
    // be told from one that was moved.
    Range r{c.Nini, c.Nfine, 7, c.Nt, true};
    PlayRangeFields f = r.fields();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(c.endBox ? RangeBoxes::validateEnd(text, f) : RangeBoxes::validateStart(text, f), c.taken);
    EXPECT_EQ(r.Nini, c.NiniAfter);
    EXPECT_EQ(r.Nfine, c.NfineAfter);
    EXPECT_EQ(r.StepMode, c.stepModeAfter);
    // Leaving step mode from the start box puts the cursor on the start.
    EXPECT_EQ(r.IndiceNotaPP, !c.endBox && !c.stepModeAfter ? r.Nini : 7);
}

// A taken number n is stored as n - 1: "6" becomes index 5. Rounding comes before the range check,
// so "2,5" becomes 2 and then index 1, and "3,5" becomes 4 and then index 3. A refused number
// still ends step mode, whereas text that is no number leaves it on. "32767,5" rounds to 32768,
// one more than a qint16 holds.
INSTANTIATE_TEST_SUITE_P(Boxes, RangeBox, ::testing::Values(
    BoxCase{"start 1", false, "1", 2, 5, 8, true, 0, 5, false},
    BoxCase{"start Nfine + 1: a single event", false, "6", 2, 5, 8, true, 5, 5, false},
    BoxCase{"start 0 is refused, and leaves step mode", false, "0", 2, 5, 8, false, 2, 5, false},
    BoxCase{"start above Nfine + 1", false, "7", 2, 5, 8, false, 2, 5, false},
    BoxCase{"start empty changes nothing", false, "", 2, 5, 8, false, 2, 5, true},
    BoxCase{"start a letter changes nothing", false, "a", 2, 5, 8, false, 2, 5, true},
    BoxCase{"start 2,5: halves go to the even number", false, "2,5", 0, 5, 8, true, 1, 5, false},
    BoxCase{"start 3,5 rounds up to 4", false, "3,5", 0, 5, 8, true, 3, 5, false},
    BoxCase{"start 1.4 with a point", false, " 1.4 ", 3, 5, 8, true, 0, 5, false},
    BoxCase{"start beyond the 16-bit range", false, "40000", 2, 5, 8, false, 2, 5, false},
    BoxCase{"end Nt", true, "8", 2, 5, 8, true, 2, 7, false},
    BoxCase{"end Nini + 1: a single event", true, "3", 2, 5, 8, true, 2, 2, false},
    BoxCase{"end at Nini is refused", true, "2", 2, 5, 8, false, 2, 5, false},
    BoxCase{"end above Nt", true, "9", 2, 5, 8, false, 2, 5, false},
    BoxCase{"end a letter", true, "x", 2, 5, 8, false, 2, 5, true},
    BoxCase{"end 32767.5 overflows", true, "32767,5", 2, 5, 8, false, 2, 5, false},
    BoxCase{"end -1", true, "-1", 2, 5, 8, false, 2, 5, false}));

struct Arrows : ::testing::Test {
    VirtualClock clock;
    Range r{2, 5, -1, 10, false};
    std::vector<std::pair<double, int>> shown;
    // Declared last because it is built from the clock and the range above, and its callback fills
    // the list.
    RangeArrows arrows{clock, r.fields(), [this](int k) { shown.push_back({clock.now(), k}); }};

    void hold(int arrow, double seconds)
    {
        // The release is scheduled first because press() returns only when the hold is over.
        clock.at(clock.now() + seconds, [this] { arrows.release(); });
        arrows.press(arrow);
    }
};

TEST_F(Arrows, FirstStepAfterATenthThenEveryFifth)
{
    // Steps fall at 0.1, 0.3 and 0.5 s; the next would be due at 0.7, after the release. Three
    // steps take the end from 5 to 8.
    hold(3, 0.55);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NEAR(shown[0].first, 0.1, 1e-9);
    EXPECT_NEAR(shown[1].first, 0.3, 1e-9);
    EXPECT_NEAR(shown[2].first, 0.5, 1e-9);
    EXPECT_EQ(r.Nfine, 8);
    EXPECT_FALSE(arrows.MouseD());
    EXPECT_DOUBLE_EQ(clock.now(), 0.55);   // the release ends the wait at once
}

TEST_F(Arrows, AQuickClickChangesNothing)
{
    hold(0, 0.05);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(r.Nini, 2);
}

TEST_F(Arrows, StopAtTheirLimitsKeepingTwoEvents)
{
    // Arrow 3 raises the end, 0 lowers the start, 1 raises the start and 2 lowers the end. Each
    // hold lasts longer than the way to the limit needs: two seconds allow ten steps, and the end
    // has four to go.
    hold(3, 2.0);
    EXPECT_EQ(r.Nfine, 9);   // Nt - 1
    hold(0, 2.0);
    EXPECT_EQ(r.Nini, 0);
    hold(1, 10.0);
    EXPECT_EQ(r.Nini, 8);    // Nfine - 1
    hold(2, 2.0);
    EXPECT_EQ(r.Nfine, 9);   // Nini + 1
    EXPECT_FALSE(r.StepMode);
}

TEST_F(Arrows, EmptyMelodyDoesNotMove)
{
    // Assigned in place, so the arrows, which were built on this same object, see the empty
    // melody.
    r = Range{0, 0, -1, 0, false};
    hold(3, 1.0);
    hold(1, 1.0);
    EXPECT_TRUE(shown.empty());
}

}
