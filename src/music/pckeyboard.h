#pragma once

#include "physicalkeys.h"

#include <QtGlobal>

#include <array>

class EarKeyboard;
class FunzioniMM;

// The computer keyboard played as a piano: every press sounds KeyboardBase + the key's
// offset once, every release silences what its press started.
class PcKeyboard {
public:
    PcKeyboard(FunzioniMM& mm, EarKeyboard& keyboard);

    void press(PhysicalKey key);
    void release(PhysicalKey key);
    // Double click on the percentage or on the middle-C mark.
    void nextOctave();
    bool isHeld(PhysicalKey key) const;
    // A held key sounds this MIDI note.
    bool sounds(int note) const;

    static int velocityOf(PhysicalKey key) { return key == PhysicalKey::P ? 100 : 90; }

    qint16 KeyboardBase = 48;

private:
    bool otherKeySounds(PhysicalKey except, int note) const;

    FunzioniMM& m_mm;
    EarKeyboard& m_keyboard;
    // The note each held key started; 0 when the key is up.
    std::array<int, size_t(PhysicalKey::Count)> m_sounding{};
};
