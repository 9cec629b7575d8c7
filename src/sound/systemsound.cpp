/*
 * Routes sound requests to two back ends: the built-in synthesizer for device -1, MIDI files and
 * wave sounds, and the RtMidi ports for the other device ids. Calls for the synthesizer go through
 * synth(), which builds the engine from the stored options on first use, so those options must be
 * complete when the constructor ends. Turning an error code into text does not start the engine.
 */
#include "systemsound.h"

#include "alsadriver.h"
#include "rtmididevices.h"
#include "serverdriver.h"

SystemSound::SystemSound()
    : SystemSound(SynthEngine::Options{})
{
}

SystemSound::SystemSound(SynthEngine::Options synthOptions)
    : m_options(std::move(synthOptions))
    , m_ports(std::make_unique<RtMidiDevices>())
{
    if (m_options.outputs.empty())
        m_options.outputs = deviceOutputs();
}

std::vector<AudioDriverMaker> SystemSound::deviceOutputs(const Device& device)
{
    // The list is in order of preference, with ALSA as the fallback. The lambdas copy their
    // settings, so `device` may be a temporary, and a driver is built only when its lambda is
    // called.
    std::vector<AudioDriverMaker> outputs;
    if (!device.alsaOnly) {
        const ServerDriver::Options server{device.periodFrames, device.bufferFrames, device.serverTimeout};
        outputs.push_back([server](double rate) { return std::make_unique<ServerDriver>(rate, server); });
    }
    outputs.push_back([device](double rate) {
        return std::make_unique<AlsaDriver>(rate, device.periodFrames, device.alsaDevice);
    });
    return outputs;
}

// Defaulted here because unique_ptr needs the complete RtMidiDevices to delete it, and the header
// only forward-declares that type.
SystemSound::~SystemSound() = default;

SynthEngine& SystemSound::synth()
{
    if (!m_synth)
        m_synth = std::make_unique<SynthEngine>(m_options);
    return *m_synth;
}

QString SystemSound::problem()
{
    return synth().problem();
}

int SystemSound::count()
{
    return m_ports->count();
}

QString SystemSound::name(int deviceId)
{
    if (deviceId == -1)
        return QStringLiteral("Sintetizzatore interno (FluidSynth)");
    return m_ports->name(deviceId);
}

std::unique_ptr<MidiOutput> SystemSound::open(int deviceId, int& error)
{
    if (deviceId == -1)
        return synth().openOutput(error);
    return m_ports->open(deviceId, error);
}

QString SystemSound::errorText(int code)
{
    // Tests m_synth instead of calling synth(), which would start the engine just to word an
    // error.
    if (code == MidiError::NoAudioDevice && m_synth)
        return m_synth->outputErrorText();
    return MidiError::text(code);
}

bool SystemSound::open(const QString& path)
{
    return synth().openMidiFile(path);
}

int SystemSound::play()
{
    return synth().playMidiFile();
}

int SystemSound::close()
{
    return synth().closeMidiFile();
}

QString SystemSound::fileErrorText(int code)
{
    return SynthEngine::fileErrorText(code);
}

void SystemSound::play(const QString& path, bool useDefault)
{
    synth().playWave(path, useDefault);
}
