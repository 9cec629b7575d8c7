// Key-to-sound latency of the built-in synthesizer on the desktop's sound server.
// Records the default sink's monitor through PulseAudio while the engine plays wood-block
// strokes sent at random moments, dates every recorded frame with the recorder's own
// latency report, and compares each onset with its send time. Then holds an organ note
// and looks for dropouts, the trace of under-runs.
//
//   synth_latency [strokes] [sustain-seconds] [period-frames]   (needs a PulseAudio or PipeWire server)

#include "synthengine.h"

#include <QCoreApplication>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int kRate = 48000;
constexpr int kChunk = 48;   // 1 ms reads

struct Recorder {
    pa_simple* stream = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<double> offsets;   // capture time of frame 0, one estimate per read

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
    // Reads come late, never early: the median of the per-read estimates dates frame 0.
    double frameZeroTime()
    {
        std::vector<double> o(offsets.begin() + std::min<size_t>(offsets.size(), 500), offsets.end());
        std::nth_element(o.begin(), o.begin() + o.size() / 2, o.end());
        return o[o.size() / 2];
    }
};

struct Stats {
    double mean, low, high, sd;
};

Stats stats(const std::vector<double>& v)
{
    double sum = 0, sq = 0;
    for (double x : v)
        sum += x;
    const double mean = sum / v.size();
    for (double x : v)
        sq += (x - mean) * (x - mean);
    return {mean, *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), std::sqrt(sq / v.size())};
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int strokes = argc > 1 ? std::atoi(argv[1]) : 40;
    const double sustain = argc > 2 ? std::atof(argv[2]) : 20.0;

    SynthEngine::Options options;
    options.periodFrames = argc > 3 ? std::atoi(argv[3]) : 0;
    SynthEngine engine(options);
    if (!engine.hasOutput()) {
        std::fprintf(stderr, "no audio output\n");
        return 1;
    }
    if (!engine.hasSoundFont()) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.problem()));
        return 1;
    }
    Recorder recorder;
    if (!recorder.start())
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // streams and clock estimate settle

    std::mt19937 random(11);
    std::uniform_real_distribution<double> gap(0.15, 0.25);
    std::vector<double> sent;
    for (int i = 0; i < strokes; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double>(gap(random)));
        sent.push_back(now());
        engine.send(packShortMessage(0x99, 76, 127));
        engine.send(packShortMessage(0x99, 76, 0));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    const double holdStart = now();
    engine.send(packShortMessage(0xC0, 19, 0));
    engine.send(packShortMessage(0x90, 60, 100));
    std::this_thread::sleep_for(std::chrono::duration<double>(sustain));
    engine.send(packShortMessage(0x80, 60, 0));
    const double holdEnd = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recorder.finish();

    const std::vector<float>& x = recorder.samples;
    const double zero = recorder.frameZeroTime();
    if (argc > 4) {
        if (FILE* dump = std::fopen(argv[4], "wb")) {
            std::fwrite(x.data(), sizeof(float), x.size(), dump);
            std::fclose(dump);
        }
        for (double t : sent)
            std::printf("sent at frame %.1f\n", (t - zero) * kRate);
    }
    std::vector<double> latencies;
    for (double t : sent) {
        const qint64 from = qint64((t - zero) * kRate);
        const qint64 to = std::min<qint64>(from + kRate / 10, qint64(x.size()));
        float top = 0;
        for (qint64 i = std::max<qint64>(from, 0); i < to; ++i)
            top = std::max(top, std::abs(x[size_t(i)]));
        qint64 onset = std::max<qint64>(from, 0);
        while (onset < to && std::abs(x[size_t(onset)]) < 0.2f * top)
            ++onset;
        if (top > 0.01f && onset < to)
            latencies.push_back(double(onset) / kRate + zero - t);
    }

    // Dropouts in the held note: 2 ms windows far below the note's usual level.
    const qint64 a = qint64((holdStart - zero + 0.5) * kRate), b = qint64((holdEnd - zero - 0.1) * kRate);
    std::vector<double> levels;
    for (qint64 i = std::max<qint64>(a, 0); i + 96 <= std::min<qint64>(b, qint64(x.size())); i += 96) {
        double s = 0;
        for (qint64 j = i; j < i + 96; ++j)
            s += double(x[size_t(j)]) * x[size_t(j)];
        levels.push_back(std::sqrt(s / 96));
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double typical = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const auto dropouts = std::count_if(levels.begin(), levels.end(), [&](double l) { return l < 0.3 * typical; });

    std::printf("driver %s, %g Hz, period %d frames (%.2f ms), scheduling latency %d frames (%.2f ms)\n",
                qPrintable(engine.driverName()), engine.sampleRate(), engine.periodFrames(),
                engine.periodFrames() * 1000.0 / engine.sampleRate(), engine.latencyFrames(),
                engine.latencyFrames() * 1000.0 / engine.sampleRate());
    if (latencies.empty()) {
        std::printf("no onsets found\n");
        return 1;
    }
    const Stats s = stats(latencies);
    std::printf("key-to-sound over %zu strokes: mean %.2f ms, min %.2f, max %.2f, sd %.2f ms\n", latencies.size(),
                s.mean * 1e3, s.low * 1e3, s.high * 1e3, s.sd * 1e3);
    std::printf("late messages %llu; held note %.0f s: %lld dropouts of 2 ms\n",
                static_cast<unsigned long long>(engine.lateMessages()), sustain, static_cast<long long>(dropouts));
    return 0;
}
