#pragma once

#include "physicalkeys.h"

#include <QtGlobal>

#include <array>
#include <functional>

// The computer keyboard played as a piano: every press sounds KeyboardBase + the key's
// offset once, every release silences what its press started. The windows that play it
// differ in a few details, given by their rules; the notes go out through their hooks.
class PcKeyboard {
public:
    struct Rules {
        // P sounds at this velocity, every other key at 90.
        int velocityOfP = 90;
        // After an octave change a release also sends the note-off of the new base, unless
        // another held key sounds that note.
        bool releaseAtNewBase = false;
    };
    static constexpr Rules kEarTraining{100, true};
    static constexpr Rules kComposer{90, false};

    struct Hooks {
        // Sounds the note on channel 1; false when it did not sound.
        std::function<bool(int note, int velocity)> noteOn;
        std::function<void(int note)> noteOff;
        // Lights the note's key on screen, or puts it out.
        std::function<void(int note, bool lit)> show;
    };

    PcKeyboard(const Rules& rules, Hooks hooks);

    void press(PhysicalKey key);
    void release(PhysicalKey key);
    // Every held key let go, as its release would.
    void releaseAll();
    // The held keys forgotten without a sound: their notes have been silenced already.
    void forgetAll();
    // Double click on the window's octave control: 36 -> 48 -> 60 -> 36.
    void nextOctave();
    bool isHeld(PhysicalKey key) const;
    // A held key sounds this MIDI note.
    bool sounds(int note) const;
    int velocityOf(PhysicalKey key) const { return key == PhysicalKey::P ? m_rules.velocityOfP : 90; }

    // The note of the key Z: 36, 48 or 60.
    qint16 KeyboardBase = 48;

private:
    Rules m_rules;
    Hooks m_hooks;
    // The note each held key started; 0 when the key is up.
    std::array<int, size_t(PhysicalKey::Count)> m_sounding{};
};
