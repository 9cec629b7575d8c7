#pragma once

#include <QString>

#include <array>

// The entries of the difficulty list. Separators select the first entry instead.
struct DrillPreset {
    const char* text;
    int low;   // 0 for a separator
    int high;
    bool isSeparator() const { return low == 0; }
};

inline constexpr std::array<DrillPreset, 11> kDrillPresets = {{
    {"Chiave di Sol: SI - MI", 43, 53},
    {"Chiave di Sol: Sol - Sol", 41, 55},
    {"Chiave di Sol: Fa - Do", 40, 58},
    {"Chiave di Sol: Fa - Sol", 40, 62},
    {"---------------------------", 0, 0},
    {"Chiave di Fa: Sol - La", 18, 26},
    {"Chiave di Fa: Mi - Do", 16, 28},
    {"Chiave di Fa: Do - Mi", 14, 30},
    {"Chiave di Fa: Sol - Fa", 11, 31},
    {"----------------------------", 0, 0},
    {"5 Ottave Do - Si", 14, 64},
}};
