#include "pckeyboard.h"

#include <algorithm>

PcKeyboard::PcKeyboard(const Rules& rules, Hooks hooks)
    : m_rules(rules)
    , m_hooks(std::move(hooks))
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
    // A note that did not sound lights nothing and is not held: the error's message box has
    // taken the focus, and with it the key's release.
    if (!m_hooks.noteOn(note, velocityOf(key)))
        return;
    m_sounding[size_t(key)] = note;
    m_hooks.show(note, true);
}

bool PcKeyboard::sounds(int note) const
{
    return note != 0 && std::find(m_sounding.begin(), m_sounding.end(), note) != m_sounding.end();
}

void PcKeyboard::release(PhysicalKey key)
{
    if (!isHeld(key))
        return;
    const int started = m_sounding[size_t(key)];
    // Up before its note-off: a note-off that fails opens a message box, and the window
    // that loses the focus to it lets go of its keys again.
    m_sounding[size_t(key)] = 0;
    m_hooks.noteOff(started);
    m_hooks.show(started, false);
    if (!m_rules.releaseAtNewBase)
        return;
    const int atBase = KeyboardBase + PhysicalKeys::pianoOffset(key);
    if (atBase != started && !sounds(atBase))
        m_hooks.noteOff(atBase);
}

void PcKeyboard::releaseAll()
{
    for (size_t k = 0; k < m_sounding.size(); ++k)
        release(PhysicalKey(k));
}

void PcKeyboard::forgetAll()
{
    m_sounding.fill(0);
}

void PcKeyboard::nextOctave()
{
    KeyboardBase = qint16(PhysicalKeys::nextKeyboardBase(KeyboardBase));
}
