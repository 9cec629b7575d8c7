#pragma once

#include <QtGlobal>

#include <random>

// One uniform generator for the whole program. It starts from the same state in every
// run and is never reseeded, so a run's sequence of notes can be reproduced.
class RandomGenerator {
public:
    // A value in [0, 1) with 24 significant bits, exact in single precision.
    float next();
    // Int(count * r + low) in single precision, never above low + count - 1.
    int drawInRange(int low, int high);

private:
    std::mt19937 m_engine{20260101u};
};
