#pragma once

// Records what the desktop's sound server plays, through the default sink's monitor, and
// dates every recorded frame with the recorder's own latency reports. Needs a PulseAudio
// or PipeWire server.

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct pa_simple;

constexpr int kServerRate = 48000;
constexpr int kChunk = 48;   // 1 ms reads

struct Recorder {
    pa_simple* stream = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<double> offsets;   // capture time of frame 0, one estimate per read
    std::vector<double> dated;     // the same, smoothed, one per read

    bool start();
    void run();
    void finish();
    // Reads come late, never early, and the sink's clock need not be the system's: the
    // median of the estimates around each read dates its frames. A stretch the monitor
    // did not deliver (the sink stood still) steps the estimates up; the least estimate of
    // the reads ahead finds the steps, and the medians stay on their side.
    void date();
    double timeOf(size_t frame) const;
    // The first frame recorded at `time` or later.
    qint64 frameAt(double time) const;
};

// A silent stream of our own keeps the sink running while the engine's stream is corked:
// an idle sink feeds its monitor in irregular bursts that no latency report dates well.
struct KeepAwake {
    pa_simple* stream = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};

    bool start();
    void finish();
};
