/*
 * Tests a gate for input that runs an input at once when nothing holds it, and otherwise keeps it
 * waiting and replays it oldest first. Each story is a script run on a fresh Rig, whose inputs
 * write their names into one record as they run, so the record shows order and timing together.
 * The stories cover nested holds, holds begun by an input during the replay, and inputs that carry
 * a kind by which they can be looked up or dropped. After each script nothing may be waiting and
 * no hold may be left.
 */
#include "core/inputhold.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

// A story told to one hold: `heard` is what ran, in order, and marks the script set down
// between its steps.
struct Rig {
    InputHold hold;
    std::vector<std::string> heard;

    // The name is recorded before `then` runs, so whatever an input sets off appears after it. The
    // returned function keeps a pointer to this Rig, which must therefore stay in place until the
    // input has run or been dropped.
    InputHold::Input input(const std::string& name, std::function<void()> then = {})
    {
        return [this, name, then] {
            heard.push_back(name);
            if (then)
                then();
        };
    }
    void admit(const std::string& name, std::function<void()> then = {}) { hold.admit(input(name, then)); }
    // The bar in front keeps marks apart from input names in the one record they share.
    void mark(const std::string& what) { heard.push_back("| " + what); }
};

struct Story {
    const char* story;
    std::function<void(Rig&)> script;
    std::vector<std::string> heard;
};

class InputHoldStories : public ::testing::TestWithParam<Story> {};

TEST_P(InputHoldStories, InputComesInTheOrderTheStudentGaveIt)
{
    const Story& s = GetParam();
    Rig rig;
    s.script(rig);
    EXPECT_EQ(rig.heard, s.heard) << s.story;
    // Each script has to end the holds it begins; one left over, or an input never let through,
    // fails here even when the record matches.
    EXPECT_TRUE(rig.hold.empty()) << s.story;
    EXPECT_FALSE(rig.hold.held()) << s.story;
}

constexpr int kStop = 1;

INSTANTIATE_TEST_SUITE_P(
    Table, InputHoldStories,
    ::testing::Values(
        Story{"before any hold, input goes through at once",
              [](Rig& r) {
                  r.admit("a");
                  // The mark comes after "a" in the record, which proves that "a" ran inside
                  // admit() and not at the release.
                  r.mark("hold");
                  r.hold.hold();
                  r.hold.release();
              },
              {"a", "| hold"}},
        Story{"during a hold, input waits for its end",
              [](Rig& r) {
                  r.hold.hold();
                  r.admit("a");
                  r.mark("end");
                  r.hold.release();
              },
              {"| end", "a"}},
        Story{"after a hold, input goes through at once",
              [](Rig& r) {
                  r.hold.hold();
                  r.hold.release();
                  r.admit("a");
              },
              {"a"}},
        Story{"held input comes oldest first",
              [](Rig& r) {
                  r.hold.hold();
                  r.admit("a");
                  r.admit("b");
                  r.admit("c");
                  r.hold.release();
              },
              {"a", "b", "c"}},
        Story{"holds in a row: each lets its own input through at its end",
              [](Rig& r) {
                  r.hold.hold();
                  r.admit("a");
                  r.hold.release();
                  r.mark("second");
                  r.hold.hold();
                  r.admit("b");
                  r.mark("end");
                  r.hold.release();
              },
              {"a", "| second", "| end", "b"}},
        Story{"nested holds: only the outermost end lets input through",
              [](Rig& r) {
                  r.hold.hold();
                  r.admit("a");
                  r.hold.hold();
                  r.admit("b");
                  // Two holds are on, so this release leaves one and both inputs go on waiting.
                  // The mark placed before the last release proves that nothing ran here.
                  r.hold.release();
                  r.mark("inner ended");
                  r.hold.release();
              },
              {"| inner ended", "a", "b"}},
        Story{"a hold ending while replaying lets the older input through, then its own",
              [](Rig& r) {
                  r.hold.hold();
                  // "a" plays a sequence of its own, during which "c" comes.
                  r.admit("a", [&r] {
                      // "b" is still waiting from the outer hold when "a" takes its own, so "c"
                      // queues behind it. The release inside "a" then runs "b" and "c" before it
                      // returns, which is why the mark comes last.
                      r.hold.hold();
                      r.admit("c");
                      r.hold.release();
                      r.mark("a's hold ended");
                  });
                  r.admit("b");
                  r.hold.release();
              },
              {"a", "b", "c", "| a's hold ended"}},
        Story{"holds in a row while replaying keep the order the input came in",
              [](Rig& r) {
                  r.hold.hold();
                  // While "a" runs, "c" joins the waiting "b". The release in "a" runs "b", which
                  // adds "d" behind "c"; then "c" runs and adds "e" behind "d". Each new input
                  // goes to the back of one queue, which gives a, b, c, d, e.
                  r.admit("a", [&r] {
                      r.hold.hold();
                      r.admit("c", [&r] {
                          r.hold.hold();
                          r.admit("e");
                          r.hold.release();
                      });
                      r.hold.release();
                  });
                  r.admit("b", [&r] {
                      r.hold.hold();
                      r.admit("d");
                      r.hold.release();
                  });
                  r.hold.release();
              },
              {"a", "b", "c", "d", "e"}},
        Story{"while replaying, input that nothing holds goes through at once",
              [](Rig& r) {
                  r.hold.hold();
                  // The hold has already ended when the replay starts, so "now" runs in the middle
                  // of "a", ahead of "b", which is still waiting its turn.
                  r.admit("a", [&r] { r.admit("now"); });
                  r.admit("b");
                  r.hold.release();
              },
              {"a", "now", "b"}},
        Story{"a replayed input that begins a hold and keeps it stops the replay until its end",
              [](Rig& r) {
                  r.hold.hold();
                  // "a" begins a hold and returns without ending it. The replay must look again
                  // after each input, or "b" would run while held; the script's second release
                  // ends this hold.
                  r.admit("a", [&r] { r.hold.hold(); });
                  r.admit("b");
                  r.hold.release();
                  r.mark("still held");
                  r.hold.release();
              },
              {"a", "| still held", "b"}},
        Story{"a lifted hold leaves its input for the letting-through",
              [](Rig& r) {
                  r.hold.hold();
                  r.admit("a");
                  // lift() ends the hold but runs nothing, and letThrough() runs what waited.
                  // Between the two a new input goes straight through, so "b" overtakes the older
                  // "a".
                  r.hold.lift();
                  r.mark("redrawn");
                  r.admit("b");   // nothing holds now: at once
                  r.hold.letThrough();
              },
              {"| redrawn", "b", "a"}},
        Story{"one input of a kind waits however often it comes",
              [](Rig& r) {
                  r.hold.hold();
                  // The first round finds no input of this kind waiting and admits "stop"; the
                  // second finds one and admits nothing. The caller makes this check itself
                  // through waits().
                  for (const char* name : {"stop", "second stop"})
                      if (!r.hold.waits(kStop))
                          r.hold.admit(r.input(name), kStop);
                  r.admit("a");
                  r.hold.release();
              },
              {"stop", "a"}},
        Story{"input of a kind dropped before the end never comes",
              [](Rig& r) {
                  r.hold.hold();
                  r.admit("a");
                  r.hold.admit(r.input("stop"), kStop);
                  r.admit("b");
                  // Takes out the waiting input of this kind and leaves the others, which were
                  // admitted without a kind, in their order.
                  r.hold.drop(kStop);
                  r.hold.release();
              },
              {"a", "b"}}),
    [](const ::testing::TestParamInfo<Story>& info) {
        // Builds the test name from the story. Googletest does not accept spaces or punctuation
        // there, so "a's hold" becomes "a_s_hold". Two stories whose names come out the same would
        // clash. The cast is needed because isalnum() is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.story; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}
