#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Note index 0..59 = C2..B6; its MIDI key is index + 36.
inline int midiKeyOfIndex(int noteIndex) { return noteIndex + 36; }

// "Do", "Do#", ... "Si" by key mod 12; sharps only.
QString chromaticName(int midiKey);
// The natural name's number 1 (Do) .. 7 (Si) of a white key; 0 for a black key.
int naturalNumberOfKey(int midiKey);

enum class NamingStyle { Italian, Letters };

// Natural-note names, numbered 1 (Do) to 7 (Si) wherever an answer is a number.
QString naturalName(int nameNumber, NamingStyle style);      // "DO" .. "SI" or "C" .. "B"
QString naturalNameMixed(int nameNumber);                      // "Do" .. "Si"

// The grand staff of the note-reading drill: positions 11..31 on the bass staff and
// 40..64 on the treble staff, one diatonic step apart.
namespace StaffPosition {
constexpr int BassLow = 11;
constexpr int BassHigh = 31;
constexpr int TrebleLow = 40;
constexpr int TrebleHigh = 64;

bool isValid(int p);
bool isTreble(int p);
int nameNumber(int p);                 // 1..7
int midiKey(int p);                    // 31..95
std::optional<int> noteIndex(int p);   // none for G1, A1, B1 (11..13)
// Diatonic steps above the bottom line of the position's own staff (E4 treble, G2 bass).
int stepsAboveBottomLine(int p);
}
