#pragma once

// Records what the desktop's sound server plays, from the default sink's monitor, and
// dates every recorded frame on the steady clock. Shared by the benchmarks that measure
// sound as the server delivers it.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace serverbench {

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline constexpr int kRate = 48000;
inline constexpr int kChunk = 48;   // 1 ms reads

struct Recorder {
    pa_simple* stream = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<double> offsets;   // capture time of frame 0, one estimate per read
    std::vector<double> dated;     // the same, smoothed, one per read

    bool start()
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.fragsize = kChunk * sizeof(float);
        int error = 0;
        stream = pa_simple_new(nullptr, "synth_latency", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor", &spec,
                               nullptr, &attr, &error);
        if (!stream) {
            std::fprintf(stderr, "recorder: %s\n", pa_strerror(error));
            return false;
        }
        thread = std::thread([this] { run(); });
        return true;
    }
    void run()
    {
        float chunk[kChunk];
        int error = 0;
        while (!stop) {
            if (pa_simple_read(stream, chunk, sizeof chunk, &error) < 0)
                break;
            const double readAt = now();
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), chunk, chunk + kChunk);
            offsets.push_back(readAt - double(latency) * 1e-6 - double(samples.size()) / kRate);
        }
    }
    void finish()
    {
        stop = true;
        thread.join();
        pa_simple_free(stream);
    }
    // Reads come late, never early, and the sink's clock need not be the system's: the
    // median of the estimates around each read dates its frames. A stretch the monitor
    // did not deliver (the sink stood still) steps the estimates up; the least estimate of
    // the reads ahead finds the steps, and the medians stay on their side.
    void date()
    {
        constexpr size_t ahead = 100;
        constexpr size_t around = 250;
        const size_t n = offsets.size();
        std::vector<double> low(n);
        for (size_t i = 0; i < n; ++i)
            low[i] = *std::min_element(offsets.begin() + i, offsets.begin() + std::min(n, i + ahead));
        std::vector<size_t> stretch(n, 0);
        for (size_t i = 1; i < n; ++i)
            stretch[i] = stretch[i - 1] + (low[i] - low[i - 1] > 0.002 ? 1 : 0);
        dated.assign(n, 0.0);
        std::vector<double> o;
        for (size_t i = 0; i < n; ++i) {
            size_t begin = i > around ? i - around : 0, end = std::min(n, i + around);
            while (stretch[begin] != stretch[i])
                ++begin;
            while (stretch[end - 1] != stretch[i])
                --end;
            o.assign(offsets.begin() + begin, offsets.begin() + end);
            std::nth_element(o.begin(), o.begin() + o.size() / 2, o.end());
            dated[i] = o[o.size() / 2];
        }
    }
    double timeOf(size_t frame) const { return dated[std::min(frame / kChunk, dated.size() - 1)] + double(frame) / kRate; }
    // The first frame recorded at `time` or later.
    qint64 frameAt(double time) const
    {
        for (size_t read = 0; read < dated.size(); ++read) {
            const double start = dated[read] + double(read * kChunk) / kRate;
            if (start + double(kChunk) / kRate > time)
                return qint64(read * kChunk) + std::max<qint64>(0, qint64((time - start) * kRate));
        }
        return qint64(samples.size());
    }
};

// A silent stream of our own keeps the sink running while the engine's stream is corked:
// an idle sink feeds its monitor in irregular bursts that no latency report dates well.
struct KeepAwake {
    pa_simple* stream = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};

    bool start()
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = 20 * kChunk * sizeof(float);
        attr.prebuf = uint32_t(-1);
        attr.minreq = 5 * kChunk * sizeof(float);
        int error = 0;
        stream = pa_simple_new(nullptr, "synth_latency", PA_STREAM_PLAYBACK, nullptr, "keep awake", &spec, nullptr,
                               &attr, &error);
        if (!stream) {
            std::fprintf(stderr, "keep awake: %s\n", pa_strerror(error));
            return false;
        }
        thread = std::thread([this] {
            const float zeros[kChunk * 5] = {};
            int error = 0;
            while (!stop && pa_simple_write(stream, zeros, sizeof zeros, &error) >= 0) {
            }
        });
        return true;
    }
    void finish()
    {
        stop = true;
        thread.join();
        pa_simple_free(stream);
    }
};

}
