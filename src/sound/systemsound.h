#pragma once

#include "midioutput.h"
#include "sounds.h"
#include "synthengine.h"

#include <QString>

#include <memory>
#include <vector>

class RtMidiDevices;

// Everything the program sounds through, as one object: device -1 and the intro and
// wave sounds go to the built-in synthesizer, devices 0..n-1 are RtMidi's ports.
// The synthesizer starts at its first use and lives as long as this object; outputs
// still open after that report an invalid handle.
class SystemSound final : public MidiDevices, public MidiFilePlayer, public WavePlayer {
public:
    // How the synthesizer plays on this computer.
    struct Device {
        int periodFrames = 0;         // the sound server's requests, ALSA's periods; 0: each one's own
        int bufferFrames = 0;         // the sound server's whole buffer; 0: 6 ms
        double serverTimeout = 1.5;   // seconds the sound server has to get the stream ready
        bool alsaOnly = false;        // no sound server, straight to ALSA
        QString alsaDevice;           // empty: ALSA's default device
    };
    // The desktop's sound server (PulseAudio or PipeWire), else ALSA.
    static std::vector<AudioDriverMaker> deviceOutputs(const Device& device);
    static std::vector<AudioDriverMaker> deviceOutputs() { return deviceOutputs(Device()); }

    SystemSound();
    // Options without outputs play on deviceOutputs().
    explicit SystemSound(SynthEngine::Options synthOptions);
    ~SystemSound() override;

    // The SoundFont problem to tell the user once at start-up; empty when all is well.
    QString problem();
    SynthEngine& synth();

    // MidiDevices
    int count() override;
    QString name(int deviceId) override;
    std::unique_ptr<MidiOutput> open(int deviceId, int& error) override;
    QString errorText(int code) override;

    // MidiFilePlayer
    bool open(const QString& path) override;
    int play() override;
    int close() override;
    QString fileErrorText(int code) override;

    // WavePlayer
    void play(const QString& path, bool useDefault) override;

private:
    SynthEngine::Options m_options;
    std::unique_ptr<SynthEngine> m_synth;
    std::unique_ptr<RtMidiDevices> m_ports;
};
