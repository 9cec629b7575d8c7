#include "sound/rtmididevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A port that keeps what it is written, from whichever thread writes.
struct PortLog {
    std::mutex mutex;
    std::condition_variable written;
    std::vector<std::vector<unsigned char>> messages;
    bool closed = false;

    std::vector<std::vector<unsigned char>> taken()
    {
        std::lock_guard lock(mutex);
        return messages;
    }
    // Waits for the port's own thread to have written `count` messages (a deadline far off
    // only so that a broken output fails instead of hanging).
    bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return written.wait_for(lock, std::chrono::seconds(30), [&] { return messages.size() >= count; });
    }
};

class LogWriter final : public MidiPortWriter {
public:
    explicit LogWriter(PortLog& log) : m_log(log) {}
    int write(const unsigned char* bytes, size_t size) override
    {
        {
            std::lock_guard lock(m_log.mutex);
            m_log.messages.emplace_back(bytes, bytes + size);
        }
        m_log.written.notify_all();
        return MidiError::Ok;
    }
    void closePort() override
    {
        std::lock_guard lock(m_log.mutex);
        m_log.closed = true;
    }

private:
    PortLog& m_log;
};

using Bytes = std::vector<unsigned char>;

// All notes off and all sound off on every channel, as a reset writes them.
std::vector<Bytes> resetBytes()
{
    std::vector<Bytes> out;
    for (unsigned char channel = 0; channel < 16; ++channel)
        for (unsigned char controller : {123, 120})
            out.push_back({static_cast<unsigned char>(0xB0 | channel), controller, 0});
    return out;
}

struct PortFixture : ::testing::Test {
    std::atomic<double> now{100.0};
    PortLog log;
    PortOutput out{std::make_unique<LogWriter>(log), [this] { return now.load(); }};
};

const Bytes kTickOn{0x99, 76, 127};
const Bytes kAOn{0x90, 69, 100};
const Bytes kAOff{0x90, 69, 0};

TEST_F(PortFixture, WhatIsMeantForNowOrBeforeGoesOutAtOnce)
{
    EXPECT_EQ(out.shortMessage(0x644590), MidiError::Ok);
    EXPECT_EQ(out.shortMessageAt(0x004590, 99.5), MidiError::Ok);
    EXPECT_EQ(out.shortMessage(0x10C0), MidiError::Ok);
    EXPECT_EQ(log.taken(), (std::vector<Bytes>{kAOn, kAOff, {0xC0, 0x10}}));
    EXPECT_EQ(out.held(), 0u);
}

// A message meant for later is held until its moment, and whatever is sent after it
// waits behind it, a reset or a note sent without a moment as much as one with an earlier
// moment: the port gets everything in the order it was sent.
TEST_F(PortFixture, ALaterMessageNeverOvertakesAHeldOne)
{
    std::vector<Bytes> tickThenReset{kTickOn};
    for (const Bytes& b : resetBytes())
        tickThenReset.push_back(b);
    const struct {
        const char* story;
        std::function<void(PortOutput&)> send;
        std::vector<std::pair<double, std::vector<Bytes>>> writtenBy;   // time -> all written by then
    } cases[] = {
        {"a tick, then a reset sent at once",
         [](PortOutput& o) {
             o.shortMessageAt(0x7F4C99, 100.8);
             o.reset();
         },
         {{100.0, {}}, {100.79, {}}, {100.8, tickThenReset}}},
        {"a tick, then a reset meant for before it",
         [](PortOutput& o) {
             o.shortMessageAt(0x7F4C99, 100.8);
             o.resetAt(100.5);
         },
         {{100.5, {}}, {100.8, tickThenReset}}},
        {"a tick, then a note sent at once",
         [](PortOutput& o) {
             o.shortMessageAt(0x7F4C99, 101.0);
             o.shortMessage(0x644590);
         },
         {{100.0, {}}, {101.0, {kTickOn, kAOn}}}},
        {"two held notes go out each at its moment",
         [](PortOutput& o) {
             o.shortMessageAt(0x644590, 100.2);
             o.shortMessageAt(0x004590, 100.7);
         },
         {{100.1, {}}, {100.2, {kAOn}}, {100.6, {kAOn}}, {100.7, {kAOn, kAOff}}}},
    };
    for (const auto& c : cases) {
        PortLog caseLog;
        now = 100.0;
        PortOutput o(std::make_unique<LogWriter>(caseLog), [this] { return now.load(); });
        c.send(o);
        for (const auto& [time, written] : c.writtenBy) {
            now = time;
            o.writeDue();
            EXPECT_EQ(caseLog.taken(), written) << c.story << ", by " << time;
        }
        EXPECT_EQ(o.held(), 0u) << c.story;
    }
}

TEST_F(PortFixture, ItsOwnThreadWritesAHeldMessageWhenItsMomentHasCome)
{
    out.shortMessageAt(0x7F4C99, 100.8);
    EXPECT_TRUE(log.taken().empty());
    // The moment comes; the note sent now wakes the thread, which finds both due.
    now = 100.8;
    out.shortMessage(0x644590);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.taken(), (std::vector<Bytes>{kTickOn, kAOn}));
}

TEST_F(PortFixture, ClosingEndsTheNotesItLeftSoundingAndDropsWhatWasMeantForLater)
{
    out.shortMessage(0x644590);      // A on channel 1
    out.shortMessage(0x7F3C90);      // C on channel 1, then released
    out.shortMessage(0x003C90);
    out.shortMessage(0x7F2399);      // a drum on channel 10
    out.shortMessage(0x402B80);      // a note-off of a key that was not on
    out.shortMessageAt(0x7F4C99, 105.0);
    EXPECT_EQ(out.close(), MidiError::Ok);

    std::vector<Bytes> expected{kAOn, {0x90, 60, 127}, {0x90, 60, 0}, {0x99, 35, 127}, {0x80, 43, 64},
                                kAOff, {0x99, 35, 0}};
    for (const Bytes& b : resetBytes())
        expected.push_back(b);
    EXPECT_EQ(log.taken(), expected);
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(out.shortMessage(0x644590), MidiError::InvalidHandle);
    EXPECT_EQ(out.reset(), MidiError::InvalidHandle);
    EXPECT_EQ(out.close(), MidiError::Ok);
    EXPECT_EQ(log.taken().size(), expected.size()) << "closed once";
}

TEST_F(PortFixture, AResetForgetsTheNotesItEnded)
{
    out.shortMessage(0x644590);
    out.reset();
    out.close();
    const auto written = log.taken();
    ASSERT_EQ(written.size(), 1u + 32u + 32u);
    EXPECT_EQ(written[33], resetBytes().front()) << "no note-off of its own for the A";
}

}
