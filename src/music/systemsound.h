#pragma once

#include "midioutput.h"
#include "sounds.h"
#include "synthengine.h"

#include <QString>

#include <memory>

class RtMidiDevices;

// Everything the program sounds through, as one object: device -1 and the intro and
// wave sounds go to the built-in synthesizer, devices 0..n-1 are RtMidi's ports.
// The synthesizer starts at its first use and lives as long as this object; outputs
// still open after that report an invalid handle.
class SystemSound final : public MidiDevices, public MidiFilePlayer, public WavePlayer {
public:
    SystemSound();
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
