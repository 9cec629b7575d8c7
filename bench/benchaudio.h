#pragma once

#include "benchtiming.h"

// What the benchmarks that listen to the built-in synthesizer share: the system clock and
// CPU readings, a device list that dates the notes it passes on, the synthesizer's memory
// sink and its capture, and the onset finder.

#include "sound/audiodriver.h"
#include "core/messageservice.h"
#include "sound/midioutput.h"
#include "sound/sounds.h"
#include "sound/synthengine.h"

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

double steadySeconds();

// Device -1 is the synthesizer; every message `dated` picks is timed on its way, with
// the moment it was meant for.
class DatedSynth final : public MidiDevices, public MidiFilePlayer, public WavePlayer {
public:
    DatedSynth(SynthEngine& synth, std::function<bool(quint32)> dated) : m_synth(synth), m_dated(std::move(dated)) {}

    std::vector<double> sent;     // system clock at the send
    std::vector<double> stamps;   // the moment it was meant for (the send when none)
    std::function<void()> onDated;

    int count() override { return 0; }
    QString name(int) override { return QStringLiteral("sintetizzatore interno"); }
    std::unique_ptr<MidiOutput> open(int, int& error) override;
    bool open(const QString&) override { return false; }
    int play() override { return 0; }
    int close() override { return 0; }
    QString fileErrorText(int) override { return {}; }
    void play(const QString&, bool) override {}

private:
    class Output;
    SynthEngine& m_synth;
    std::function<bool(quint32)> m_dated;
};

// The synthesizer's output in memory: a thread renders each period at the real rate, at
// its own moment on the sink's exact clock however late the thread woke to render it, and
// keeps the mono mix.
class MemorySink final : public AudioDriver {
public:
    MemorySink(double rate, int periodFrames);
    ~MemorySink() override;

    Start start(AudioSource& source) override;
    int periodFrames() const override { return m_period; }
    int latencyFrames() const override { return periodLatency(m_period, m_rate); }

    // The mono output rendered since the last call.
    std::vector<float> takeCaptured();

private:
    void loop();

    const double m_rate;
    const int m_period;
    AudioSource* m_source = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<float> m_captured;
};

// A synthesizer at `rate` that renders into a memory sink; periodFrames 0: 512 frames.
SynthEngine::Options memorySink(double rate, int periodFrames = 0);
MemorySink& memorySinkOf(SynthEngine& synth);

// Drains the synthesizer's memory sink often, so its buffer never grows large enough
// for a reallocation to hold up the rendering thread.
class Capture {
public:
    // Each block drained, the frame it starts at and when its end rendered (the
    // synthesizer's clock estimate); on the capture's thread.
    using BlockSink = std::function<void(const std::vector<float>& block, qint64 first, double endTime)>;

    Capture(SynthEngine& synth, double rate);
    // Hands every block to `sink` and keeps nothing: for runs too long to hold.
    Capture(SynthEngine& synth, double rate, BlockSink sink);
    ~Capture();

    // Everything rendered so far, from frame 0.
    std::vector<float>& finish();

    // When `frame` rendered, as the synthesizer's clock estimate had it at the time;
    // a late estimate would carry its small rate error back over the whole run.
    double timeOf(qint64 frame) const;

private:
    void loop();
    void append();

    struct Date {
        qint64 frame;
        double time;
    };

    SynthEngine& m_synth;
    MemorySink& m_memory;
    const double m_rate;
    const BlockSink m_sink;
    qint64 m_frames = 0;
    std::vector<float> m_audio;
    std::vector<Date> m_dates;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

class CountingMessages final : public MessageService {
public:
    void inform(const QString&, const QString&) override { ++count; }
    bool ask(const QString&, const QString&) override { return ++count, false; }
    int count = 0;
};

struct OnsetOptions {
    double rate = 48000.0;
    // A stroke starts where the level first reaches this share of the loudest one...
    double share = 0.05;
    // ...after at least this long below it...
    double quietBefore = 0.05;
    // ...and never closer than this to the stroke before (its tail can dip and rise).
    double minSpacing = 0.25;
};

// Finds strokes in audio fed piece by piece: a stroke that starts at the end of one
// piece and goes on in the next is found once, at its first frame.
class OnsetScanner {
public:
    // `threshold`: the level a stroke reaches (the options' share of the loudest one).
    OnsetScanner(const OnsetOptions& options, float threshold);
    // Appends the frames, counted from the first ever fed, of the strokes among these.
    void feed(const float* audio, size_t frames, std::vector<qint64>& onsets);

private:
    const float m_threshold;
    const qint64 m_quietFrames;
    const qint64 m_spacing;
    qint64 m_quiet;
    qint64 m_frame = 0;
    qint64 m_last = -1;
};

// Frame of every stroke. Strokes of one sound at one level meet the threshold at the same
// point of their attack.
std::vector<qint64> findOnsets(const std::vector<float>& audio, const OnsetOptions& options);

struct Stats {
    double mean = 0, maxAbs = 0, stddev = 0;
};
Stats stats(const std::vector<double>& v);

// The least-squares line y = offset + slope * x.
struct Line {
    double offset = 0, slope = 0;
    double at(double x) const { return offset + slope * x; }
};
Line fitLine(const std::vector<double>& x, const std::vector<double>& y);

bool soundFontInstalled();
