/*
 * Captures the monitor on a background thread, one kChunk read at a time, and estimates at each
 * read when frame 0 was captured. Once finish() has joined that thread, date() smooths the
 * estimates, and timeOf() and frameAt() use them to convert between frames and steadySeconds()
 * times. A second stream writes silence from its own thread until it is finished.
 */
#include "serverrecorder.h"

#include "benchaudio.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdio>

bool Recorder::start()
{
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kServerRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = kChunk * sizeof(float);
    int error = 0;
    stream = pa_simple_new(nullptr, "pentaro bench", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor", &spec, nullptr,
                           &attr, &error);
    if (!stream) {
        std::fprintf(stderr, "recorder: %s\n", pa_strerror(error));
        return false;
    }
    thread = std::thread([this] {
        nameBenchThread("recorder");
        run();
    });
    return true;
}

void Recorder::run()
{
    float chunk[kChunk];
    int error = 0;
    while (!stop) {
        if (pa_simple_read(stream, chunk, sizeof chunk, &error) < 0)
            break;
        const double readAt = steadySeconds();
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        std::lock_guard lock(mutex);
        samples.insert(samples.end(), chunk, chunk + kChunk);
        // The size already includes this chunk, so the estimate works back from its end: a third
        // read returning at 5.010 s with 2 ms latency gives 5.010 - 0.002 - 144/48000 = 5.005.
        offsets.push_back(readAt - double(latency) * 1e-6 - double(samples.size()) / kServerRate);
    }
}

void Recorder::finish()
{
    // The thread sees the flag only between reads, and the stream must outlive it, hence the join
    // before the free.
    stop = true;
    thread.join();
    pa_simple_free(stream);
}

void Recorder::date()
{
    constexpr size_t ahead = 100;
    constexpr size_t around = 250;
    const size_t n = offsets.size();
    std::vector<double> low(n);
    for (size_t i = 0; i < n; ++i)
        low[i] = *std::min_element(offsets.begin() + i, offsets.begin() + std::min(n, i + ahead));
    std::vector<size_t> stretch(n, 0);
    // If the estimates rise from 10.000 to 10.050 at read 500, low[499] is still 10.000 and
    // low[500] is 10.050, so the new stretch starts exactly there.
    for (size_t i = 1; i < n; ++i)
        stretch[i] = stretch[i - 1] + (low[i] - low[i - 1] > 0.002 ? 1 : 0);
    dated.assign(n, 0.0);
    std::vector<double> o;
    for (size_t i = 0; i < n; ++i) {
        size_t begin = i > around ? i - around : 0, end = std::min(n, i + around);
        // Read i lies inside its own window, so both loops stop.
        while (stretch[begin] != stretch[i])
            ++begin;
        while (stretch[end - 1] != stretch[i])
            --end;
        o.assign(offsets.begin() + begin, offsets.begin() + end);
        std::nth_element(o.begin(), o.begin() + o.size() / 2, o.end());
        dated[i] = o[o.size() / 2];
    }
}

double Recorder::timeOf(size_t frame) const
{
    // Frames past the last read use its estimate; at least one read must have been dated.
    return dated[std::min(frame / kChunk, dated.size() - 1)] + double(frame) / kServerRate;
}

qint64 Recorder::frameAt(double time) const
{
    for (size_t read = 0; read < dated.size(); ++read) {
        const double start = dated[read] + double(read * kChunk) / kServerRate;
        // A time in a gap before this read gives the read's first frame.
        if (start + double(kChunk) / kServerRate > time)
            return qint64(read * kChunk) + std::max<qint64>(0, qint64((time - start) * kServerRate));
    }
    return qint64(samples.size());
}

bool KeepAwake::start()
{
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kServerRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = 20 * kChunk * sizeof(float);
    attr.prebuf = uint32_t(-1);
    attr.minreq = 5 * kChunk * sizeof(float);
    int error = 0;
    stream = pa_simple_new(nullptr, "pentaro bench", PA_STREAM_PLAYBACK, nullptr, "keep awake", &spec, nullptr, &attr,
                           &error);
    if (!stream) {
        std::fprintf(stderr, "keep awake: %s\n", pa_strerror(error));
        return false;
    }
    thread = std::thread([this] {
        nameBenchThread("keep-awake");
        const float zeros[kChunk * 5] = {};
        int error = 0;
        // The write blocks while the buffer is full, which paces the loop.
        while (!stop && pa_simple_write(stream, zeros, sizeof zeros, &error) >= 0) {
        }
    });
    return true;
}

void KeepAwake::finish()
{
    stop = true;
    thread.join();
    pa_simple_free(stream);
}
