#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include <pulse/def.h>
#include <pulse/operation.h>

#include <sys/time.h>

class StreamPolicy;
struct pa_context;
struct pa_mainloop_api;
struct pa_time_event;
struct pa_stream;
struct pa_threaded_mainloop;

// A float32 stereo playback stream on the desktop's sound server (PulseAudio, or
// PipeWire's pulse protocol) with a small buffer. The server asks for data; `render`
// fills it on the stream's own thread and says whether the stream may stop: then the
// stream corks and costs nothing until resume(). An under-run loses the frames that came
// too late, never the place of the ones after them. How big the buffer is, and when it
// changes, the stream's policy says (its stream half, used under the stream's lock).
class PulseOutput {
public:
    // Zeroed planar buffers of `frames` frames; `ahead` is how long from now (seconds)
    // until the first of them is heard, NaN while the server cannot say. `first`: the
    // stream has just started or been flushed, and these frames go into its empty queue
    // (no report covers them yet). Returns false when the output is silent from now on.
    using Render = std::function<bool(int frames, float* left, float* right, double ahead, bool first)>;
    // The stream stopped on its own (server gone): render is not called until resume().
    using Stopped = std::function<void()>;

    PulseOutput(int rate, StreamPolicy& policy, Render render, Stopped stopped);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects and starts the stream; false when no server answers, or when it does not
    // have the stream ready within the time limit (a server that accepts and then hangs).
    bool open();
    void setOpenLimit(double seconds) { m_openLimit = seconds; }
    // The last connection gave up at the time limit rather than being refused.
    bool timedOut() const { return m_timedOut; }
    // Any thread but the stream's: uncorks, or reconnects after the server went away.
    void resume();
    // Any thread but the stream's: the deep buffer of `frames` instead of the small one, or
    // back; frames <= 0 goes back. The server's queue drains to a smaller size by playing,
    // so nothing already written is lost.
    void setDeep(int frames);

    int bufferFrames() const { return m_bufferFrames.load(); }
    int requestFrames() const { return m_requestFrames.load(); }
    unsigned long underruns() const { return m_underruns.load(); }
    bool realtime() const { return m_realtime.load(); }

    // How far ahead of `now` the frame after the last written is heard, by a timing
    // report of the server's; NaN when the report cannot tell.
    static double aheadOf(const pa_timing_info& info, const timeval& now, int rate);

private:
    static void contextState(pa_context* context, void* data);
    static void streamState(pa_stream* stream, void* data);
    static void write(pa_stream* stream, size_t bytes, void* data);
    static void underflow(pa_stream* stream, void* data);
    bool connectContext();
    bool createStream();
    void onWrite(size_t bytes);
    void dropLocked();
    pa_buffer_attr attributes() const;
    void applySizeLocked();
    double aheadLocked();
    void readAttributes();
    static void attributesSet(pa_stream* stream, int success, void* data);
    static void openExpired(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* data);
    void dropTimerLocked();
    void fail();

    const int m_rate;
    StreamPolicy& m_policy;
    Render m_render;
    Stopped m_stopped;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_openTimer = nullptr;
    double m_openLimit = 1.5;
    bool m_timedOut = false;
    bool m_corked = false;   // under the loop's lock
    bool m_failed = false;   // likewise
    bool m_running = false;  // open() succeeded
    bool m_prioritySet = false;
    bool m_written = false;  // the stream has had data
    bool m_emptied = false;  // under the loop's lock: nothing written since the queue was dropped
    std::chrono::steady_clock::time_point m_lastAttempt;
    std::chrono::steady_clock::time_point m_lastTiming;
    pa_operation* m_timing = nullptr;
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::atomic<int> m_bufferFrames{0};
    std::atomic<int> m_requestFrames{0};
    std::atomic<unsigned long> m_underruns{0};
    std::atomic<bool> m_realtime{false};
};
