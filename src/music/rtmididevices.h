#pragma once

#include "midiinput.h"
#include "midioutput.h"

#include <memory>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// External MIDI output ports through RtMidi: the ALSA sequencer's, then JACK's. A back
// end that is missing (no /dev/snd/seq, no JACK server) simply contributes no port.
class RtMidiDevices final : public MidiDevices {
public:
    RtMidiDevices();
    ~RtMidiDevices() override;

    // Lists the ports again.
    int count() override;
    QString name(int deviceId) override;
    std::unique_ptr<MidiOutput> open(int deviceId, int& error) override;

    // A port offered as an output: not the program's own input ports, or what it plays
    // would come back to it as if from a keyboard.
    static bool isListed(const QString& name);

private:
    struct Port {
        int api;
        unsigned index;
        std::string name;
    };
    struct Probe;
    void refresh();

    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<Port> m_ports;
    bool m_listed = false;
};

// The system's MIDI input sources through RtMidi, ALSA sequencer and JACK alike, leaving
// out the sequencer's echo port and the program's own ports (they would play back into
// the program what it sends). New sources are announced by the ALSA sequencer.
class RtMidiInputPorts final : public MidiInputPorts {
public:
    RtMidiInputPorts();
    ~RtMidiInputPorts() override;

    QStringList names() override;
    bool open(const QString& name, Receiver receive) override;
    void close(const QString& name) override;
    bool watch(std::function<void()> changed) override;

    // A source the program listens to: not its own ports, not the echo port.
    static bool isListened(const QString& name);
    // Asking for a JACK server that is not there costs milliseconds: looking again for
    // one is spaced out this much.
    static constexpr int JackRetryMs = 30000;

private:
    struct Probe;
    struct Open;
    class Announcements;
    struct Port {
        int api;
        unsigned index;
        std::string name;
    };
    std::vector<Port> list();

    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<std::unique_ptr<Open>> m_open;
    std::unique_ptr<Announcements> m_announcements;
};
