#pragma once

#include <array>

// The click bands of the range ruler, in ruler units, top of the strip first; both
// bounds belong to the band.
struct RulerBand {
    int position;
    int top;
    int bottom;
};

inline constexpr std::array<RulerBand, 46> kRulerBands = {{
    {64, 90, 180},    {63, 210, 285},   {62, 300, 360},   {61, 390, 465},   {60, 480, 540},   {59, 555, 630},
    {58, 645, 720},   {57, 735, 795},   {56, 810, 885},   {55, 900, 960},   {54, 990, 1065},  {53, 1080, 1155},
    {52, 1170, 1245}, {51, 1260, 1320}, {50, 1335, 1395}, {49, 1425, 1485}, {48, 1500, 1560}, {47, 1590, 1665},
    {46, 1680, 1755}, {45, 1770, 1830}, {44, 1845, 1920}, {43, 1935, 2025}, {42, 2040, 2100}, {41, 2130, 2205},
    {40, 2220, 2310}, {31, 2655, 2730}, {30, 2760, 2820}, {29, 2865, 2940}, {28, 2970, 3045}, {27, 3060, 3120},
    {26, 3135, 3210}, {25, 3225, 3270}, {24, 3300, 3375}, {23, 3405, 3450}, {22, 3480, 3540}, {21, 3555, 3615},
    {20, 3630, 3705}, {19, 3735, 3810}, {18, 3840, 3900}, {17, 3915, 3990}, {16, 4005, 4080}, {15, 4095, 4185},
    {14, 4200, 4290}, {13, 4305, 4395}, {12, 4425, 4530}, {11, 4545, 4635},
}};

// The staff position whose band holds yUnits, or 0 between bands and off the bands.
constexpr int rulerBandAt(int yUnits)
{
    for (const RulerBand& band : kRulerBands) {
        if (yUnits >= band.top && yUnits <= band.bottom)
            return band.position;
    }
    return 0;
}
