#include "random.h"

#include <algorithm>
#include <cmath>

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
