#pragma once

#include "audiodriver.h"
#include "idledetector.h"
#include "midioutput.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class StampScheduler;
class Synthesizer;
struct WaveSound;

// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, plus the intro
// player and the wave voice, all rendered into one audio output.
//
// Every MIDI message is stamped with the frame that plays at its send time plus one
// constant latency and goes through FluidSynth's sequencer, which this engine advances
// once per 64-frame block; so a message sounds at a fixed delay after it was sent,
// never quantised to the audio period. Which frame plays when comes from a smoothed
// estimate: on the sound server, of when each frame is heard (so the buffer's fill
// and size do not matter); elsewhere, of when each period renders.
//
// A second after the last sound has died away the engine stops rendering: on the sound
// server the stream corks, elsewhere the blocks stay silent without synthesis. The next
// message starts it again at once.
//
// It plays on the first of the back ends it is given that starts: the program's are the
// sound server, else ALSA (SystemSound::deviceOutputs()); the tests' and benchmarks' render
// offline or into memory.
class SynthEngine final : private AudioSource {
public:
    struct Options {
        double sampleRate = 48000.0;
        int latencyFrames = 0;   // 0: the back end's: a margin for jitter, plus one period or the server's buffer
        QStringList soundFonts;  // empty: standardSoundFonts()
        // Each message is stamped with its frame when the audio thread comes near it, from
        // the clock estimate of that moment, not when it is sent. Always so on the sound
        // server, whose estimate is still settling when a message handed over early wakes it.
        bool stampAtRender = false;
        // Monotonic seconds of the sending threads. Default: std::chrono::steady_clock, as
        // SystemClock; on a back end that keeps its own time (offline), the rendered frames
        // divided by the rate.
        std::function<double()> clock;
        // The back ends to play on, tried in turn until one starts; none: no audio output.
        std::vector<AudioDriverMaker> outputs;
    };

    // Codes of the intro player; texts from fileErrorText().
    enum FileError { FileNotOpen = 1, FileCannotPlay = 2 };

    explicit SynthEngine(Options options);
    ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // "pentaro.sf2" in the user's data folder, then the system's General MIDI SoundFonts.
    static QStringList standardSoundFonts();
    // Empty when a SoundFont is loaded; otherwise an Italian text for the user.
    QString problem() const;
    QString soundFont() const;
    bool hasSoundFont() const { return !soundFont().isEmpty(); }

    // Opens the audio output if it is not open yet.
    bool startOutput();
    bool hasOutput() const { return m_driver != nullptr; }
    // The back end it plays on; null without one.
    AudioDriver* driver() const { return m_driver.get(); }
    QString driverName() const { return m_driver ? m_driver->name() : QString(); }
    QString outputErrorText() const;
    double sampleRate() const { return m_rate; }
    int periodFrames() const { return m_period; }
    int latencyFrames() const;
    // Sound server: the buffer the server granted, in frames; 0 otherwise.
    int bufferFrames() const { return m_driver ? m_driver->bufferFrames() : 0; }
    unsigned long underruns() const { return m_driver ? m_driver->underruns() : 0; }
    // The audio thread runs with a real-time priority (the system granted it).
    bool realtimeAudio() const { return m_driver && m_driver->realtime(); }
    // Rendering stopped for silence (the stream corked); the next message starts it.
    bool isIdle() const;

    // A MIDI output on this synthesizer; null with MidiError::NoAudioDevice when there is
    // no audio output.
    std::unique_ptr<MidiOutput> openOutput(int& error);
    // Stamped at now + latency.
    int send(quint32 packed);
    // As if sent at `time` (seconds of the clock): lets callers schedule ahead.
    int sendAt(quint32 packed, double time);
    // All notes off and sound off on every channel, stamped like a message.
    void silence();
    void silenceAt(double time);
    void allNotesOff();

    bool openMidiFile(const QString& path);
    int playMidiFile();
    int closeMidiFile();
    static QString fileErrorText(int code);

    // A new sound cuts the one playing. Unplayable file: the chime, or silence.
    void playWave(const QString& path, bool useDefault);

    qint64 renderedFrames() const { return m_rendered.load(); }
    // Messages that arrived after their frame had rendered (a too small latency).
    quint64 lateMessages() const;
    // When `frame` rendered (or will), on the engine's clock.
    double frameTime(qint64 frame) const;

private:
    struct Link;
    class Output;

    // AudioSource
    bool render(int frames, float* left, float* right, double time) override;
    void restartedAtWrite() override;
    void stopped() override;
    double now() const override { return m_clock(); }

    // How long before its moment a timed message should come.
    double handOverLead() const;
    bool wakeLocked();
    void sleepLocked();
    bool quietLocked() const;
    void resumeOutput();
    void applyDepth();
    bool dispatch(qint64 blockStart, qint64& blocks);
    qint64 nextOnsetBefore(qint64 limit) const;

    Options m_options;
    const double m_rate;
    int m_period = 512;
    std::function<double()> m_clock;

    std::unique_ptr<Synthesizer> m_synth;          // rendering and the intro under m_renderMutex
    std::unique_ptr<StampScheduler> m_scheduler;   // under m_eventMutex
    std::unique_ptr<AudioDriver> m_driver;
    std::shared_ptr<Link> m_link;

    // Held for a whole render; also guards what FluidSynth does not lock itself (the
    // synth's timer list touched by creating and deleting a MIDI file player).
    std::mutex m_renderMutex;
    qint64 m_position = 0;          // next frame to render

    // The scheduler, the clock estimate and the wave hand-over (the waves are mixed under
    // m_renderMutex).
    mutable std::mutex m_eventMutex;
    std::shared_ptr<const WaveSound> m_lastWave;
    std::shared_ptr<const WaveSound> m_chime;
    IdleDetector m_idle;
    bool m_asleep = false;          // nothing to render until the next message

    std::atomic<qint64> m_rendered{0};
};
