#pragma once

// One machine-readable line per figure, read by scripts/bench.sh into its table:
//   BENCH <name> <value> <unit> <goal> <PASS|FAIL|->
// The goal is "<=x", ">=x" or "-" (a figure with no goal).

#include <cstdio>
#include <fstream>
#include <string>

enum class Goal { AtMost, AtLeast, None };

inline bool benchFigure(std::string name, double value, const char* unit, Goal goal = Goal::None, double limit = 0)
{
    for (char& c : name)
        if (c == ' ')
            c = '_';
    std::erase(name, ',');
    const bool pass = goal == Goal::None || (goal == Goal::AtMost ? value <= limit : value >= limit);
    if (goal == Goal::None)
        std::printf("BENCH %s %.4g %s - -\n", name.c_str(), value, unit);
    else
        std::printf("BENCH %s %.4g %s %s%g %s\n", name.c_str(), value, unit, goal == Goal::AtMost ? "<=" : ">=", limit,
                    pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

// Resident memory of this process in MB.
inline double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
