/*
 * Checks StreamPolicy, which decides from the times it is given how large an audio stream's buffer
 * and requests should be. Two tables of stories are replayed, each story against a fresh policy,
 * so a row depends on the rows before it in its story. DepthTable feeds messages and checks when
 * the output is deep; StreamStories feeds starts, pauses, under-runs and writes and checks the
 * sizes asked for. The times come from the tables, in seconds, not from a real clock.
 */
#include "sound/streampolicy.h"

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
    // The two flags come last and have defaults, so a row that needs neither ends after deep;
    // giving startsSound means giving stopped too.
    bool stopped = false;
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
    StreamPolicy depth(48000, 288, 64);
    const DepthCase& c = GetParam();
    bool before = false;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        // Stopping ends the shallow hold but is not where a change is reported: when a key wakes
        // an output that was deep, it is message() that must report the turn to shallow.
        if (s.stopped)
            depth.stopped();
        // The answer is whether the depth changed, so it is compared with the depth after the
        // previous message, which is shallow before the first.
        EXPECT_EQ(depth.message(s.now, s.time, s.startsSound), s.deep != before) << c.story << ", message " << i;
        EXPECT_EQ(depth.deep(), s.deep) << c.story << ", message " << i;
        before = s.deep;
    }
}

// A key at 10.2 with no lead starts the hold, which ends at 15.2: a tick at 15.19 leaves the
// output shallow, one at 15.2 makes it deep, and the ticks between do not extend the hold. A lead
// of 0.079 s is too short. Messages that start no sound neither start the hold nor end the deep
// state. The stories contain spaces and commas, which test names may not, so the index names each
// case.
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

// What happens to the stream at `at` (seconds), what the policy answers, and the buffer
// and request sizes it then asks for.
struct Event {
    enum Kind { Start, Resume, Underrun, Write, Deep, Trusted };
    Kind kind;
    double at;
    bool answer;   // Underrun: grows; Write: shrinks; Deep: changes; Trusted: the reports are
    int buffer;
    int request;
    int deepFrames = 0;   // Deep
};

struct StreamCase {
    const char* story;
    std::vector<Event> events;
};

class StreamStories : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamStories, TheBufferFollowsTheUnderRuns)
{
    // A 6 ms buffer in requests of 64 frames at 48 kHz; the deep buffer is 80 ms.
    StreamPolicy policy(48000, 288, 64);
    const StreamCase& c = GetParam();
    for (size_t i = 0; i < c.events.size(); ++i) {
        const Event& e = c.events[i];
        bool answer = false;
        switch (e.kind) {
        case Event::Start:
            policy.started(e.at);
            // started() and resumed() are not asked for an answer; copying the expected one makes
            // that comparison hold and leaves the sizes as the real check.
            answer = e.answer;
            break;
        case Event::Resume:
            policy.resumed(e.at);
            answer = e.answer;
            break;
        case Event::Underrun:
            answer = policy.underrun(e.at);
            break;
        case Event::Write:
            answer = policy.written(e.at);
            break;
        case Event::Deep:
            // Zero frames leaves the deep buffer for the ordinary one, at whatever size under-runs
            // have given it meanwhile.
            answer = policy.setDeep(e.deepFrames);
            break;
        case Event::Trusted:
            answer = policy.reportsTrusted(e.at);
            break;
        }
        EXPECT_EQ(answer, e.answer) << c.story << ", event " << i;
        EXPECT_EQ(policy.size().bufferFrames, e.buffer) << c.story << ", event " << i;
        EXPECT_EQ(policy.size().requestFrames, e.request) << c.story << ", event " << i;
    }
}

// Growing multiplies by 1.5 up to 720 frames, 15 ms at 48 kHz: 288, 432, 648, then 720 instead of
// 972. Ordinary requests are two ninths of the buffer, so 432 gives 96. Shrinking needs more than
// 30 s since the last under-run or step: after an under-run at 4, a write at 34 changes nothing
// and one at 34.1 does. An under-run at full size still restarts that wait. One during the deep
// buffer grows the ordinary size underneath, so leaving deep at 6 gives 432, not 288.
INSTANTIATE_TEST_SUITE_P(
    Runs, StreamStories,
    ::testing::Values(
        StreamCase{"an under-run while the stream settles after it starts passes; the second grows the buffer",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Underrun, 1.0, false, 288, 64},
                    {Event::Underrun, 1.5, true, 432, 96}}},
        StreamCase{"an under-run once the stream has settled grows the buffer at once",
                   {{Event::Start, 0, false, 288, 64}, {Event::Underrun, 2.5, true, 432, 96}}},
        StreamCase{"each under-run grows the buffer by half, up to 15 ms",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Underrun, 3, true, 432, 96},
                    {Event::Underrun, 4, true, 648, 144},
                    {Event::Underrun, 5, true, 720, 160},
                    {Event::Underrun, 6, false, 720, 160}}},
        StreamCase{"30 s without an under-run shrinks a step, the next 30 s another",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Underrun, 3, true, 432, 96},
                    {Event::Underrun, 4, true, 648, 144},
                    {Event::Write, 34, false, 648, 144},
                    {Event::Write, 34.1, true, 432, 96},
                    {Event::Write, 64, false, 432, 96},
                    {Event::Write, 64.2, true, 288, 64},
                    {Event::Write, 200, false, 288, 64}}},
        StreamCase{"an under-run at the full size holds off the shrinking",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Underrun, 3, true, 432, 96},
                    {Event::Underrun, 4, true, 648, 144},
                    {Event::Underrun, 5, true, 720, 160},
                    {Event::Underrun, 20, false, 720, 160},
                    {Event::Write, 40, false, 720, 160},
                    {Event::Write, 50.1, true, 648, 144}}},
        StreamCase{"after a pause the first under-run passes again, the second grows",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Underrun, 10, true, 432, 96},
                    {Event::Resume, 100, false, 432, 96},
                    {Event::Underrun, 101, false, 432, 96},
                    {Event::Underrun, 102, true, 648, 144}}},
        StreamCase{"the server's reports are doubted for a second after an under-run",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Trusted, 0.5, true, 288, 64},
                    {Event::Underrun, 1.0, false, 288, 64},
                    {Event::Trusted, 1.9, false, 288, 64},
                    {Event::Trusted, 2.0, true, 288, 64}}},
        StreamCase{"an under-run before a pause says nothing of the reports after it",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Underrun, 10, true, 432, 96},
                    {Event::Resume, 10.2, false, 432, 96},
                    {Event::Trusted, 10.3, true, 432, 96}}},
        StreamCase{"the deep buffer is asked in requests of nearly half of it, and a grown one comes back after",
                   {{Event::Start, 0, false, 288, 64},
                    {Event::Deep, 1, true, 3840, 1728, 3840},
                    {Event::Deep, 2, false, 3840, 1728, 3840},
                    {Event::Underrun, 5, true, 3840, 1728},
                    {Event::Deep, 6, true, 432, 96, 0}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(StreamPolicy, TheDeepBufferAndItsLead)
{
    const StreamPolicy policy(48000, 288, 64);
    // 80 ms at 48000 frames a second: 0.08 * 48000 = 3840.
    EXPECT_EQ(policy.deepFrames(), 3840);
    // A tick handed over this far ahead counts as handed over.
    StreamPolicy depth(48000, 288, 64);
    // A lead of exactly the limit counts as ahead; the constant is used so that the test follows
    // it if it changes.
    EXPECT_TRUE(depth.message(10, 10 + StreamPolicy::HandOverLead, true));
    EXPECT_TRUE(depth.deep());
}

}
