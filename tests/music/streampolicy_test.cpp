/*
 * Feeds StreamPolicy timed runs of messages and checks after each one whether the depth is deep
 * and whether message() reported a change. Each DepthCase is one run, replayed in order on a fresh
 * policy, so what a step expects depends on the steps before it.
 */
#include "streampolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A message: sent at `now`, meant for `time`; the depth expected after it. `stopped`: the
// output fell silent and stopped before it. `startsSound`: a note, not a program or
// controller change.
struct Step {
    double now;
    double time;
    bool deep;
    bool stopped = false;
    // When false, a message with no lead leaves the depth as it was.
    bool startsSound = true;
};

struct DepthCase {
    const char* story;
    std::vector<Step> steps;
};

class DepthTable : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthTable, DeepOnlyWhileEveryMessageComesAhead)
{
    // Handed over at least 0.08 s ahead; shallow for 5 s after anything else.
    StreamPolicy depth(0.08, 5.0);
    const DepthCase& c = GetParam();
    bool before = false;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        // The stop has to be told before the message: ticks at 3 s, two seconds after a key, go
        // deep only because of it.
        if (s.stopped)
            depth.stopped();
        EXPECT_EQ(depth.message(s.now, s.time, s.startsSound), s.deep != before) << c.story << ", message " << i;
        EXPECT_EQ(depth.deep(), s.deep) << c.story << ", message " << i;
        before = s.deep;
    }
}

// A key at 10.2 keeps the depth shallow until 15.2, so the tick at 15.19 is still shallow. A lead
// of 0.08 s is just enough; 10.579 - 10.5 = 0.079 is not.
INSTANTIATE_TEST_SUITE_P(
    Runs, DepthTable,
    ::testing::Values(
        DepthCase{"ticks handed over from the start", {{10, 10.1, true}, {10.4, 10.5, true}, {10.9, 11.0, true}}},
        DepthCase{"a message only just ahead enough, and one just short", {{10, 10.08, true}, {10.5, 10.579, false}}},
        DepthCase{"a key among the ticks, and ticks for five seconds after it",
                  {{10, 10.1, true}, {10.2, 10.2, false}, {12, 12.1, false}, {15.19, 15.29, false},
                   {15.2, 15.3, true}}},
        DepthCase{"keys only", {{1, 1, false}, {2, 2.01, false}}},
        DepthCase{"a late sender's message, meant for a moment already past", {{10, 10.1, true}, {10.5, 10.45, false}}},
        DepthCase{"ticks after a key long ago", {{1, 1, false}, {7, 7.1, true}}},
        DepthCase{"ticks that wake the stopped output two seconds after a key", {{1, 1, false}, {3, 3.1, true, true}}},
        DepthCase{"a key that wakes the stopped output, and ticks right after it",
                  {{1, 1.1, true}, {3, 3, false, true}, {3.5, 3.6, false}}},
        DepthCase{"an instrument and the effects chosen just before the ticks",
                  {{9.9, 9.9, false, false, false}, {9.9, 9.9, false, false, false}, {10, 10.1, true}}},
        DepthCase{"a controller change among the ticks",
                  {{10, 10.1, true}, {10.2, 10.2, true, false, false}, {10.4, 10.5, true}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}
