#include "random.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>

std::uint32_t RandomGenerator::runSeed()
{
    bool given = false;
    const uint seed = qEnvironmentVariable(SeedVariable).trimmed().toUInt(&given, 10);
    if (given)
        return seed;
    if (!qEnvironmentVariableIsEmpty(SeedVariable))
        qWarning("%s is not a number from 0 to 4294967295: the questions start from the clock", SeedVariable);
    // The clock alone would do for a student; the entropy keeps two starts in the same
    // tick apart, and the clock covers a system whose entropy source is a fixed sequence.
    const auto now = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::uint32_t entropy = 0;
    try {
        std::random_device device;
        entropy = device();
    } catch (const std::exception&) {
    }
    return std::uint32_t(now) ^ std::uint32_t(now >> 32) ^ entropy;
}

float RandomGenerator::next()
{
    return float(m_engine() >> 8) / 16777216.0f;
}

int RandomGenerator::drawInRange(int low, int high)
{
    const float value = float(high - low + 1) * next() + float(low);
    // Single-precision rounding can land exactly on high + 1 for r just below 1.
    return std::min(int(std::floor(value)), high);
}
