#include "pckeyboard.h"

#include "earcontext.h"
#include "funzionimm.h"
#include "settings.h"

PcKeyboard::PcKeyboard(FunzioniMM& mm, EarKeyboard& keyboard)
    : m_mm(mm)
    , m_keyboard(keyboard)
{
}

bool PcKeyboard::isHeld(PhysicalKey key) const
{
    return key != PhysicalKey::None && m_sounding[size_t(key)] != 0;
}

void PcKeyboard::press(PhysicalKey key)
{
    const int offset = PhysicalKeys::pianoOffset(key);
    if (offset < 0 || isHeld(key))
        return;
    const int note = KeyboardBase + offset;
    m_mm.NoteOn(1, qint16(note), qint16(velocityOf(key)));
    // A note that did not sound lights no key and is not held: the error's message box has
    // taken the focus, and with it the key's release.
    if (m_mm.settings().LastMidiError != 0)
        return;
    m_keyboard.ShowKey(note, true);
    m_sounding[size_t(key)] = note;
}

bool PcKeyboard::sounds(int note) const
{
    return otherKeySounds(PhysicalKey::None, note);
}

bool PcKeyboard::otherKeySounds(PhysicalKey except, int note) const
{
    for (size_t k = 0; k < m_sounding.size(); ++k)
        if (PhysicalKey(k) != except && m_sounding[k] == note)
            return true;
    return false;
}

void PcKeyboard::release(PhysicalKey key)
{
    if (!isHeld(key))
        return;
    const int started = m_sounding[size_t(key)];
    m_mm.NoteOff(1, qint16(started));
    m_keyboard.ShowKey(started, false);
    // After an octave change the release also sends the note-off of the new base, unless
    // another held key sounds that note.
    const int atBase = KeyboardBase + PhysicalKeys::pianoOffset(key);
    if (atBase != started && !otherKeySounds(key, atBase))
        m_mm.NoteOff(1, qint16(atBase));
    m_sounding[size_t(key)] = 0;
}

void PcKeyboard::nextOctave()
{
    KeyboardBase = qint16(PhysicalKeys::nextKeyboardBase(KeyboardBase));
}
