#pragma once

#include <QtGlobal>

#include <cstdint>
#include <random>

// One uniform generator for the whole program. Built with no seed it starts from the same
// state every time, so a test's sequence of notes can be reproduced; the program starts it
// from runSeed(), so each run asks other questions. It is never reseeded within a run.
class RandomGenerator {
public:
    static constexpr std::uint32_t FixedSeed = 20260101u;
    // PENTARO_SEED=<number> in the environment fixes a run's start, to repeat one.
    static constexpr const char* SeedVariable = "PENTARO_SEED";

    RandomGenerator() = default;
    explicit RandomGenerator(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    // The start of a run of the program: PENTARO_SEED when it holds a number (0 to
    // 4294967295), otherwise the system's entropy mixed with the clock.
    static std::uint32_t runSeed();

    // A value in [0, 1) with 24 significant bits, exact in single precision.
    float next();
    // Int(count * r + low) in single precision, never above low + count - 1.
    int drawInRange(int low, int high);

private:
    std::mt19937 m_engine{FixedSeed};
};
