#pragma once

#include "idledetector.h"
#include "midioutput.h"

#include <fluidsynth/types.h>

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PulseOutput;
class StampScheduler;
class StreamPolicy;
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
class SynthEngine {
public:
    enum class Mode {
        Device,       // the desktop's sound server (PulseAudio or PipeWire), else ALSA
        Offline,      // no output: the caller renders with renderFrames()
        MemorySink,   // a thread renders into memory at the real rate, see takeCaptured()
    };

    struct Options {
        Mode mode = Mode::Device;
        double sampleRate = 48000.0;
        int periodFrames = 0;    // 0: the driver's own choice; sound server: the request size
        int latencyFrames = 0;   // 0: a margin for jitter, plus one period (ALSA) or the buffer (server)
        int bufferFrames = 0;    // sound server: the whole output buffer; 0: 6 ms
        double serverTimeout = 1.5;   // seconds the sound server has to get the stream ready
        bool alsaOnly = false;        // Device: no sound server, straight to ALSA
        QString alsaDevice;           // empty: ALSA's default device
        QStringList soundFonts;  // empty: standardSoundFonts()
        // Each message is stamped with its frame when the audio thread comes near it, from
        // the clock estimate of that moment, not when it is sent. Always so on the sound
        // server, whose estimate is still settling when a message handed over early wakes it.
        bool stampAtRender = false;
        // Monotonic seconds of the sending threads. Default: std::chrono::steady_clock, as
        // SystemClock; Offline: the rendered frames divided by the rate.
        std::function<double()> clock;
    };

    // Codes of the intro player; texts from fileErrorText().
    enum FileError { FileNotOpen = 1, FileCannotPlay = 2 };

    SynthEngine();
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

    // Device mode: opens the audio output if it is not open yet.
    bool startOutput();
    bool hasOutput() const;
    QString driverName() const { return m_driverName; }
    QString outputErrorText() const;
    double sampleRate() const { return m_rate; }
    int periodFrames() const { return m_period; }
    int latencyFrames() const;
    // Sound server: the buffer the server granted, in frames; 0 otherwise.
    int bufferFrames() const;
    unsigned long underruns() const;
    // The audio thread runs with a real-time priority (the system granted it).
    bool realtimeAudio() const;
    // Rendering stopped for silence (the stream corked); the next message starts it.
    bool isIdle() const;

    // A MIDI output on this synthesizer; null with MidiError::NoAudioDevice when Device
    // mode has no audio output.
    std::unique_ptr<MidiOutput> openOutput(int& error);
    // Stamped at now + latency.
    int send(quint32 packed);
    // As if sent at `time` (seconds of the clock): lets callers schedule ahead.
    int sendAt(quint32 packed, double time);
    // How long before its moment a timed message should be sent: longer on the sound
    // server, whose stream keeps a deep buffer while every message comes that early.
    double handOverLead() const;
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

    // Offline: renders the next frames (the buffers are overwritten).
    void renderFrames(int frames, float* left, float* right);
    qint64 renderedFrames() const { return m_rendered.load(); }
    // Messages that arrived after their frame had rendered (a too small latency).
    quint64 lateMessages() const;
    // MemorySink: the mono output rendered since the last call.
    std::vector<float> takeCaptured();
    // When `frame` rendered (or will), on the engine's clock.
    double frameTime(qint64 frame) const;

private:
    struct Link;
    class Output;

    static int audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
    bool render(int frames, float* left, float* right, double time);
    bool renderToServer(int frames, float* left, float* right, double ahead, bool first);
    void serverStopped();
    bool wakeLocked();
    void sleepLocked();
    bool quietLocked() const;
    void resumeOutput();
    bool startServerOutput();
    bool dispatch(qint64 blockStart, qint64& blocks);
    qint64 nextOnsetBefore(qint64 limit) const;
    void applyDepth();
    void memorySinkLoop();
    bool outputReady() const;

    Options m_options;
    const double m_rate;
    int m_period = 512;
    std::function<double()> m_clock;
    QString m_driverName;
    bool m_serverHung = false;   // the sound server accepted and then did not answer

    fluid_settings_t* m_settings = nullptr;   // of the ALSA driver
    fluid_audio_driver_t* m_driver = nullptr;
    std::unique_ptr<PulseOutput> m_pulse;
    std::unique_ptr<Synthesizer> m_synth;          // rendering and the intro under m_renderMutex
    std::unique_ptr<StampScheduler> m_scheduler;   // under m_eventMutex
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
    std::unique_ptr<StreamPolicy> m_stream;   // the sound server's; its senders' half

    std::atomic<qint64> m_rendered{0};

    std::thread m_sinkThread;
    std::mutex m_sinkMutex;
    std::condition_variable m_sinkWake;
    bool m_stopSink = false;
    std::vector<float> m_captured;
};
