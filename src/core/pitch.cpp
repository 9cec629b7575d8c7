/*
 * Turns MIDI keys and staff positions into note names, numbers and keys by modular arithmetic on
 * small tables. Staff positions are first reduced to diatonic steps above C2, from which octave
 * and semitone follow; the functions hold no state.
 */
#include "pitch.h"

#include <array>

namespace {
constexpr std::array<const char*, 12> kChromatic = {"Do", "Do#", "Re", "Re#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si"};
constexpr std::array<const char*, 7> kItalian = {"DO", "RE", "MI", "FA", "SOL", "LA", "SI"};
constexpr std::array<const char*, 7> kMixed = {"Do", "Re", "Mi", "Fa", "Sol", "La", "Si"};
constexpr std::array<const char*, 7> kLetters = {"C", "D", "E", "F", "G", "A", "B"};
constexpr std::array<int, 7> kSemitones = {0, 2, 4, 5, 7, 9, 11};

// Bass position 14 is C2, treble position 44 is C4; diatonic step d above C2 has
// octave d / 7 and name d % 7.
int diatonicAboveC2(int p)
{
    return StaffPosition::isTreble(p) ? p - 44 + 14 : p - 14;
}
}

QString chromaticName(int midiKey)
{
    // The second modulo keeps a negative key inside the table: -1 gives 11, "Si".
    return QString::fromLatin1(kChromatic[size_t(((midiKey % 12) + 12) % 12)]);
}

int naturalNumberOfKey(int midiKey)
{
    static constexpr int kNumbers[12] = {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7};
    return kNumbers[((midiKey % 12) + 12) % 12];
}

QString naturalName(int nameNumber, NamingStyle style)
{
    if (nameNumber < 1 || nameNumber > 7)
        return {};
    const auto& names = style == NamingStyle::Italian ? kItalian : kLetters;
    return QString::fromLatin1(names[size_t(nameNumber - 1)]);
}

QString naturalNameMixed(int nameNumber)
{
    if (nameNumber < 1 || nameNumber > 7)
        return {};
    return QString::fromLatin1(kMixed[size_t(nameNumber - 1)]);
}

namespace StaffPosition {

bool isValid(int p)
{
    return (p >= BassLow && p <= BassHigh) || (p >= TrebleLow && p <= TrebleHigh);
}

bool isTreble(int p)
{
    return p >= TrebleLow;
}

int nameNumber(int p)
{
    // The treble offset puts Do at 44 (42 % 7 = 0), as 14 does in the bass.
    return isTreble(p) ? ((p - 2) % 7) + 1 : (p % 7) + 1;
}

int midiKey(int p)
{
    const int d = diatonicAboveC2(p);
    // Division truncates towards zero, so steps below C2 need their octave set by hand. Position
    // 11 gives d = -3, octave -1, step 4: 36 - 12 + 7 = 31.
    const int octave = d >= 0 ? d / 7 : -1;
    const int step = ((d % 7) + 7) % 7;
    return 36 + 12 * octave + kSemitones[size_t(step)];
}

std::optional<int> noteIndex(int p)
{
    const int key = midiKey(p);
    if (key < 36)
        return std::nullopt;
    return key - 36;
}

int stepsAboveBottomLine(int p)
{
    return isTreble(p) ? p - 46 : p - 18;
}

}
