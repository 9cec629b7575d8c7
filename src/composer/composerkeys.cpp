#include "composerkeys.h"

#include "core/clock.h"
#include "sound/funzionimm.h"
#include "melodymodel.h"
#include "core/pitch.h"
#include "core/settings.h"

namespace {

constexpr int kLowNote = 36;
constexpr int kHighNote = 95;

bool isBlack(int note)
{
    return naturalNumberOfKey(note) == 0;
}

}

ComposerKeys::ComposerKeys(FunzioniMM& mm, EntryState& entry, ComposerKeysView& view)
    : m_mm(mm)
    , m_entry(entry)
    , m_view(view)
    , m_piano(PcKeyboard::kComposer,
              {.noteOn =
                   [this](int note, int velocity) {
                       m_mm.NoteOn(1, qint16(note), qint16(velocity));
                       return m_mm.settings().LastMidiError == 0;
                   },
               .noteOff = [this](int note) { m_mm.NoteOff(1, qint16(note)); },
               .show = [this](int note, bool lit) { HighlightNote(note, lit); }})
{
}

ComposerKeys::~ComposerKeys()
{
    for (const int key : m_midiHeld)
        m_mm.NoteOff(1, qint16(key));
}

void ComposerKeys::silence()
{
    for (int note = kLowNote; note <= kHighNote; ++note)
        m_mm.NoteOff(1, qint16(note));
    m_piano.forgetAll();
    m_steppedKey = -1;
}

void ComposerKeys::chooseNote(int note)
{
    if (m_entry.SelectedAttribute == EntryState::Tie)
        return;
    m_entry.ActiveNote = qint16(note);
    m_view.showActiveNote(note, false);
}

void ComposerKeys::HighlightNote(int note, bool on)
{
    if (note >= kLowNote && note <= kHighNote)
        m_view.lightKey(note - kLowNote, on);
    if (on)
        chooseNote(note);
}

void ComposerKeys::keyPressed(int i)
{
    m_view.HighlightKey(i, true);
    m_mm.NoteOn(1, qint16(kLowNote + i), 90);
    chooseNote(kLowNote + i);
}

void ComposerKeys::keyReleased(int i)
{
    m_view.HighlightKey(i, false);
    m_mm.NoteOff(1, qint16(kLowNote + i));
    LastKeyIndex = qint16(i);
}

void ComposerKeys::KeyStep(int code)
{
    switch (code) {
    case 116:
        if (LastKeyIndex == 70)
            LastKeyIndex = 24;
        if (LastKeyIndex <= 0)
            return;
        stepToKey(LastKeyIndex - 1);
        return;
    case 117:
        if (LastKeyIndex == 70)
            LastKeyIndex = 23;
        if (LastKeyIndex >= 59)
            return;
        stepToKey(LastKeyIndex + 1);
        return;
    case 118:
        m_view.clickSymbolButton((m_entry.SelectedSymbol + 6) % 7);
        return;
    case 119:
        m_view.clickSymbolButton((m_entry.SelectedSymbol + 1) % 7);
        return;
    case 120:
        m_view.clickAttributeButton(0);
        return;
    default:
        return;
    }
}

void ComposerKeys::stepToKey(int key)
{
    // A held step key walks along the keyboard, each key letting go of the one before, so
    // the auto-repeat leaves no note sounding behind it.
    releaseSteppedKey();
    keyPressed(key);
    LastKeyIndex = qint16(key);
    m_steppedKey = key;
}

void ComposerKeys::releaseSteppedKey()
{
    if (m_steppedKey < 0)
        return;
    m_view.HighlightKey(m_steppedKey, false);
    m_mm.NoteOff(1, qint16(kLowNote + m_steppedKey));
    m_steppedKey = -1;
}

void ComposerKeys::KeyStepRelease(int code)
{
    if ((code != 116 && code != 117) || LastKeyIndex < 0 || LastKeyIndex > 59)
        return;
    if (m_steppedKey != LastKeyIndex)
        releaseSteppedKey();
    m_steppedKey = -1;
    keyReleased(LastKeyIndex);
}

void ComposerKeys::MoveCursor(const QString& state, int code)
{
    if (state != u"Premuta")
        return;
    if (code == 38) {
        ++CursorNote;
        if (CursorNote == 96) {
            CursorNote = 36;
            CursorStep = 34;
        }
        AdjustCursorStep(CursorNote, QStringLiteral("su"));
    } else if (code == 40) {
        --CursorNote;
        if (CursorNote == 35) {
            CursorNote = 95;
            CursorStep = -2;
        }
        AdjustCursorStep(CursorNote, QStringLiteral("giu"));
    } else {
        return;
    }
    m_view.placeCursor(CursorStep, isBlack(CursorNote));
    m_view.focusInsertNote();
    m_entry.ActiveNote = CursorNote;
    m_view.showActiveNote(CursorNote, true);
    const qint16 note = m_entry.ActiveNote;
    m_view.HighlightKey(note - kLowNote, true);
    m_mm.NoteOn(1, note, 100);
    // A short blocking note, as on an instrument's tuning key: nothing else runs meanwhile.
    m_mm.clock().sleepUntil(m_mm.clock().now() + 0.15);
    m_mm.NoteOff(1, note);
    m_view.HighlightKey(note - kLowNote, false);
}

void ComposerKeys::AdjustCursorStep(int note, const QString& direction)
{
    if (direction == u"su" && !isBlack(note)) {
        --CursorStep;
    } else if (direction == u"giu" && note >= 37 && note <= 95) {
        switch (note % 12) {
        case 1: case 3: case 4: case 6: case 8: case 10: case 11:
            ++CursorStep;
            break;
        default:
            break;
        }
    }
}

void ComposerKeys::physicalPressed(PhysicalKey key)
{
    using K = PhysicalKey;
    switch (key) {
    case K::Right:
    case K::Left:
        KeyStep(key == K::Right ? 117 : 116);
        m_view.focusInsertNote();
        return;
    case K::Up:
    case K::Down:
        if (m_view.listHasFocus())
            return;
        // The ruler's note holds the window: during a note of the melody it waits for the
        // note's end, as it would stretch the note.
        m_view.atBoundary([this, key] { MoveCursor(QStringLiteral("Premuta"), key == K::Up ? 38 : 40); });
        return;
    case K::F5: case K::F6: case K::F7: case K::F8: case K::F9:
        KeyStep(116 + int(key) - int(K::F5));
        return;
    default:
        break;
    }
    m_piano.press(key);
}

void ComposerKeys::physicalReleased(PhysicalKey key)
{
    using K = PhysicalKey;
    switch (key) {
    case K::Right: case K::F6:
        KeyStepRelease(117);
        return;
    case K::Left: case K::F5:
        KeyStepRelease(116);
        return;
    case K::Up:
        MoveCursor(QStringLiteral("Rilasciata"), 38);
        return;
    case K::Down:
        MoveCursor(QStringLiteral("Rilasciata"), 40);
        return;
    default:
        break;
    }
    m_piano.release(key);
}

void ComposerKeys::physicalRepeated(PhysicalKey key)
{
    if (key >= PhysicalKey::F5 && key <= PhysicalKey::F9)
        KeyStep(116 + int(key) - int(PhysicalKey::F5));
}

// A MIDI keyboard plays like the computer keys: it sounds at its own velocity and, within
// the five octaves, chooses the active note.
void ComposerKeys::midiNoteOn(int key, int velocity)
{
    if (!m_view.windowActive())
        return;
    m_mm.NoteOn(1, qint16(key), qint16(velocity));
    m_midiHeld.insert(key);
    if (key >= kLowNote && key <= kHighNote)
        HighlightNote(key, true);
}

void ComposerKeys::midiNoteOff(int key)
{
    if (!m_midiHeld.erase(key))
        return;
    m_mm.NoteOff(1, qint16(key));
    if (key >= kLowNote && key <= kHighNote)
        HighlightNote(key, false);
}

void ComposerKeys::releaseMidiNotes()
{
    while (!m_midiHeld.empty())
        midiNoteOff(*m_midiHeld.begin());
}
