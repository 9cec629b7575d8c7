#pragma once

#include "midioutput.h"

#include <memory>
#include <string>
#include <vector>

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
