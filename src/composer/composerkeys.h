#pragma once

#include "core/pckeyboard.h"
#include "core/physicalkeys.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <set>

class FunzioniMM;
struct EntryState;

// What the composer's keys act on in the window.
class ComposerKeysView {
public:
    virtual ~ComposerKeysView() = default;
    // On-screen key i (0..59) lit or put out, redrawn at once.
    virtual void HighlightKey(int i, bool on) = 0;
    // The same, redrawn with the window's next paint.
    virtual void lightKey(int i, bool on) = 0;
    // lblActNote shows the note's name; `now`: redrawn at once.
    virtual void showActiveNote(int note, bool now) = 0;
    // The ruler's cursor on this step, with its sharp sign or without.
    virtual void placeCursor(int step, bool sharp) = 0;
    virtual void focusInsertNote() = 0;
    // A click on note-symbol button i, or on attribute button i.
    virtual void clickSymbolButton(int i) = 0;
    virtual void clickAttributeButton(int i) = 0;
    // A list has the focus: the up and down arrows move its selection.
    virtual bool listHasFocus() const = 0;
    virtual bool windowActive() const = 0;
    // Runs an action now, or at the next event boundary while a note of the melody sounds.
    virtual void atBoundary(std::function<void()> action) = 0;
};

// How the composer's student chooses a pitch by playing it: the on-screen keyboard, the
// computer keyboard as a piano, the step and function keys, the ruler's cursor on the
// arrows, a MIDI keyboard. Each sounds the note on channel 1, lights its key while it
// sounds and makes it the active note, unless the tie is chosen.
class ComposerKeys {
public:
    ComposerKeys(FunzioniMM& mm, EntryState& entry, ComposerKeysView& view);
    // However the window went, no MIDI keyboard note outlives it.
    ~ComposerKeys();

    // Every activation plays Z at 48 again.
    void activated() { m_piano.KeyboardBase = 48; }
    // Every held computer key let go: the window lost the focus or closes.
    void releaseHeldKeys() { m_piano.releaseAll(); }
    // "Reset": every note of the keyboard silenced; no key is held or stepped any more.
    void silence();

    // The on-screen key i pressed or released by the mouse.
    void keyPressed(int i);
    void keyReleased(int i);
    // Double click on lblActNote or on the middle-C mark.
    void changeKeyboardBase() { m_piano.nextOctave(); }

    // From the key layer: a first press, a release.
    void physicalPressed(PhysicalKey key);
    void physicalReleased(PhysicalKey key);
    // A key-down the keyboard repeats: F5 to F9 act on each one.
    void physicalRepeated(PhysicalKey key);

    void midiNoteOn(int key, int velocity);
    void midiNoteOff(int key);
    // The window closes: the MIDI keyboard's note-offs would find it gone.
    void releaseMidiNotes();

    // Function keys of the window: 116 F5, 117 F6, 118 F7, 119 F8, 120 F9.
    void KeyStep(int code);
    void KeyStepRelease(int code);
    // The ruler's cursor a semitone up (38) or down (40), sounding the note briefly.
    void MoveCursor(const QString& state, int code);
    void AdjustCursorStep(int note, const QString& direction);
    // Lights the key of a MIDI note; lighting makes it the active note unless a tie is chosen.
    void HighlightNote(int note, bool on);

    const PcKeyboard& pcKeyboard() const { return m_piano; }

    // The cursor of the staff ruler.
    qint16 CursorNote = 60;
    qint16 CursorStep = 19;
    // The on-screen key last released by the mouse or a step key; 70 = none yet.
    qint16 LastKeyIndex = 70;

private:
    void chooseNote(int note);
    void stepToKey(int key);
    void releaseSteppedKey();

    FunzioniMM& m_mm;
    EntryState& m_entry;
    ComposerKeysView& m_view;
    PcKeyboard m_piano;
    // The on-screen key sounding from a held F5, F6 or side arrow; -1 for none.
    int m_steppedKey = -1;
    std::set<int> m_midiHeld;
};
