#pragma once

#include "sound/midiinput.h"

#include <QStringList>

#include <map>

// MIDI input sources a test plugs in and plays on; messages come in as a back end's
// reader thread would hand them over (call `send` from any thread).
class FakeMidiPorts final : public MidiInputPorts {
public:
    QStringList present;
    QStringList refuse;        // sources that fail to open
    bool announces = true;     // can tell when sources come and go
    int opens = 0;

    QStringList names() override { return present; }
    bool open(const QString& name, Receiver receive) override
    {
        ++opens;
        if (refuse.contains(name))
            return false;
        m_open[name] = std::move(receive);
        return true;
    }
    void close(const QString& name) override { m_open.erase(name); }
    bool watch(std::function<void()> changed) override
    {
        m_changed = std::move(changed);
        return announces;
    }

    bool isOpen(const QString& name) const { return m_open.count(name) != 0; }
    void send(const QString& name, quint32 packed)
    {
        if (const auto it = m_open.find(name); it != m_open.end())
            it->second(packed);
    }
    void noteOn(const QString& name, int key, int velocity) { send(name, 0x90 | quint32(key) << 8 | quint32(velocity) << 16); }
    void noteOff(const QString& name, int key) { send(name, 0x80 | quint32(key) << 8 | 64u << 16); }
    void plug(const QString& name)
    {
        present << name;
        if (m_changed)
            m_changed();
    }
    void unplug(const QString& name)
    {
        present.removeAll(name);
        if (m_changed)
            m_changed();
    }

private:
    std::map<QString, Receiver> m_open;
    std::function<void()> m_changed;
};
