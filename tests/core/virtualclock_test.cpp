/*
 * Checks how a virtual clock treats input that arrives during a wait that handles no events. Each
 * case schedules acts, runs events to 1.0, waits to 4.0 and then goes on in its own way. Every
 * handler logs its due time and the clock's time, so the log shows both order and delay.
 */
#include "virtualclock.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The student acts at given times while the program waits one second for events, then
// three seconds without input, then goes on.
struct HoldCase {
    const char* story;
    std::vector<double> actsAt;
    std::function<void(VirtualClock&)> goOn;
    QStringList heard;   // "act at → when it was handled"
};

// Found by GoogleTest through argument-dependent lookup; failures then print the story and not the
// raw bytes of the case.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.story; }

class WaitWithoutInput : public ::testing::TestWithParam<HoldCase> {};

TEST_P(WaitWithoutInput, InputWaitsForTheNextEventsOldestFirst)
{
    const HoldCase& c = GetParam();
    VirtualClock clock(0);
    QStringList heard;
    // Scheduled in the order given, which the first case leaves unsorted (2.5 before 1.5) to prove
    // that held input is sorted by due time.
    for (double t : c.actsAt)
        clock.at(t, [&clock, &heard, t] { heard << QStringLiteral("%1 → %2").arg(t).arg(clock.now()); });
    clock.runEventsUntil(1.0);
    clock.waitWithoutInput(4.0);
    EXPECT_DOUBLE_EQ(clock.now(), 4.0);
    // Marks the end of the wait in the log: 0.5 must stand before it, while 1.5 and 2.5 come after
    // it, handled at 4.
    heard << QStringLiteral("waited");
    c.goOn(clock);
    EXPECT_EQ(heard, c.heard) << c.story;
    EXPECT_FALSE(clock.hasPending());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitWithoutInput,
    ::testing::Values(
        HoldCase{"before the wait at once, during it at the next events, after it in time",
                 {0.5, 2.5, 1.5, 4.0, 5.0},
                 [](VirtualClock& c) { c.runEventsUntil(6.0); },
                 {"0.5 → 0.5", "waited", "1.5 → 4", "2.5 → 4", "4 → 4", "5 → 5"}},
        HoldCase{"a wait that lets no events through keeps them waiting",
                 {2.0},
                 [](VirtualClock& c) {
                     // Sleeping moves the time without running handlers, so the act due at 2 is
                     // only handled by the next call, at 4.5.
                     c.sleepUntil(4.5);
                     c.runEventsUntil(4.5);
                 },
                 {"waited", "2 → 4.5"}},
        HoldCase{"running everything left takes the held input too",
                 {1.5, 3.5},
                 [](VirtualClock& c) {
                     // Held input has to count as pending, or a caller would take the clock for
                     // idle and lose it.
                     EXPECT_TRUE(c.hasPending());
                     c.runAll();
                 },
                 {"waited", "1.5 → 4", "3.5 → 4"}}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return "Case" + std::to_string(info.index); });

}
