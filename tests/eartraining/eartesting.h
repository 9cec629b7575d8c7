#pragma once

#include "sound/funzionimm.h"
#include "programrig.h"
#include "recordingsound.h"
#include "core/settings.h"
#include "virtualclock.h"

#include <gtest/gtest.h>

#include <vector>

// A short message as the tests compare it: when it was meant for, and its three bytes.
struct Sent {
    double at;
    int status;
    int key;
    int velocity;
    bool operator==(const Sent& o) const
    {
        return std::abs(at - o.at) < 1e-9 && status == o.status && key == o.key && velocity == o.velocity;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.at << ", " << std::hex << s.status << std::dec << ", " << s.key << ", " << s.velocity << "}";
}

inline Sent on(double at, int key, int velocity = 90) { return {at, 0x90, key, velocity}; }
inline Sent off(double at, int key) { return {at, 0x90, key, 0}; }

struct SoundFixture : ::testing::Test, ProgramRig {

    void openOutput()
    {
        ASSERT_TRUE(mm.MidiOpen(-1));
        sound.clear();
    }
    // Note messages of channel 1 since the last clear, by the time they were meant for.
    std::vector<Sent> sent() const
    {
        std::vector<Sent> out;
        for (const auto& e : sound.messages())
            if (e.status() == 0x90)
                out.push_back({e.stamp, e.status(), e.data1(), e.data2()});
        return out;
    }
};
