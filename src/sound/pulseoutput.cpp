#include "pulseoutput.h"

#include "streampolicy.h"

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/time.h>

namespace {
constexpr int kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(float);
// As FluidSynth does for its own audio threads; refused without the right, and then
// the thread keeps its ordinary priority.
constexpr int kRealtimePriority = 20;
constexpr std::chrono::seconds kRetryInterval{1};
// How often the stream asks the server for a timing report (at most once a request).
constexpr std::chrono::milliseconds kTimingInterval{30};

// The policy's time: monotonic seconds.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

PulseOutput::PulseOutput(int rate, StreamPolicy& policy, Render render, Stopped stopped)
    : m_rate(rate)
    , m_policy(policy)
    , m_render(std::move(render))
    , m_stopped(std::move(stopped))
{
}

PulseOutput::~PulseOutput()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    dropLocked();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

bool PulseOutput::open()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_set_name(m_loop, "pentaro-audio");
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    bool ready = connectContext();
    while (ready && !m_failed && !(m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY))
        pa_threaded_mainloop_wait(m_loop);
    ready = ready && !m_failed;
    if (ready)
        m_running = true;
    else
        dropLocked();
    pa_threaded_mainloop_unlock(m_loop);
    if (!ready) {
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    return ready;
}

void PulseOutput::resume()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_failed) {
        // The server went away: try again now and then, without waiting for the answer;
        // a failure stops the output again, so the next message tries once more.
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastAttempt < kRetryInterval) {
            if (m_stopped)
                m_stopped();
        } else {
            m_lastAttempt = now;
            dropLocked();
            m_failed = false;
            if (!connectContext())
                fail();
        }
    } else if (m_corked && m_stream) {
        m_corked = false;
        m_policy.resumed(steadySeconds());
        m_emptied = true;
        // What was queued when it corked is silence: drop it, so the next sound is heard
        // at once instead of after a buffer of nothing.
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(op);
        if (pa_operation* op = pa_stream_cork(m_stream, 0, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseOutput::setDeep(int frames)
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_policy.setDeep(frames) && m_stream && !m_failed)
        applySizeLocked();
    pa_threaded_mainloop_unlock(m_loop);
}

bool PulseOutput::connectContext()
{
    m_timedOut = false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Pentaro");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseOutput::contextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // A server that accepts the connection and never answers must not hold the caller.
    m_openTimer = pa_context_rttime_new(m_context, pa_rtclock_now() + pa_usec_t(m_openLimit * 1e6),
                                        &PulseOutput::openExpired, this);
    return true;
}

void PulseOutput::openExpired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    self->dropTimerLocked();
    if (self->m_stream && pa_stream_get_state(self->m_stream) == PA_STREAM_READY)
        return;
    self->m_timedOut = true;
    self->fail();
}

void PulseOutput::dropTimerLocked()
{
    if (!m_openTimer)
        return;
    pa_threaded_mainloop_get_api(m_loop)->time_free(m_openTimer);
    m_openTimer = nullptr;
}

bool PulseOutput::createStream()
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(m_rate), kChannels};
    m_stream = pa_stream_new(m_context, "Pentaro", &spec, nullptr);
    if (!m_stream)
        return false;
    pa_stream_set_state_callback(m_stream, &PulseOutput::streamState, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::write, this);
    pa_stream_set_underflow_callback(m_stream, &PulseOutput::underflow, this);
    const pa_buffer_attr attr = attributes();
    // The buffer asked for is the whole latency, the server's share included. Timing
    // reports come by themselves after the stream starts or is flushed, and as each write
    // asks for them.
    const auto flags =
        pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    m_corked = false;
    m_written = false;
    m_emptied = true;
    m_policy.started(steadySeconds());
    return pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) >= 0;
}

pa_buffer_attr PulseOutput::attributes() const
{
    const StreamPolicy::Size size = m_policy.size();
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(size.bufferFrames * kFrameBytes);
    // No pre-buffering: after an under-run the server goes on counting frames instead of
    // waiting for a refill, so every later frame keeps its moment and the beat its grid.
    attr.prebuf = 0;
    // Left to the server, the request size would be 20 ms.
    attr.minreq = uint32_t(size.requestFrames * kFrameBytes);
    attr.fragsize = uint32_t(-1);
    return attr;
}

void PulseOutput::applySizeLocked()
{
    const pa_buffer_attr attr = attributes();
    if (pa_operation* op = pa_stream_set_buffer_attr(m_stream, &attr, &PulseOutput::attributesSet, this))
        pa_operation_unref(op);
}

void PulseOutput::readAttributes()
{
    if (!m_stream)
        return;
    if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(m_stream)) {
        m_bufferFrames = int(attr->tlength / kFrameBytes);
        m_requestFrames = int(attr->minreq / kFrameBytes);
    }
}

void PulseOutput::attributesSet(pa_stream*, int, void* data)
{
    static_cast<PulseOutput*>(data)->readAttributes();
}

void PulseOutput::dropLocked()
{
    dropTimerLocked();
    if (m_timing) {
        pa_operation_cancel(m_timing);
        pa_operation_unref(m_timing);
        m_timing = nullptr;
    }
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

void PulseOutput::fail()
{
    m_failed = true;
    if (m_running && m_stopped)
        m_stopped();
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseOutput::contextState(pa_context* context, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (!self->m_stream && !self->createStream())
            self->fail();
        pa_threaded_mainloop_signal(self->m_loop, 0);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->fail();
        break;
    default:
        break;
    }
}

void PulseOutput::streamState(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        self->dropTimerLocked();
        self->readAttributes();
        pa_threaded_mainloop_signal(self->m_loop, 0);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        self->fail();
        break;
    default:
        break;
    }
}

void PulseOutput::underflow(pa_stream*, void* data)
{
    auto* self = static_cast<PulseOutput*>(data);
    // The server reports one as the stream starts, before any data could be late.
    if (self->m_corked || !self->m_written)
        return;
    ++self->m_underruns;
    if (self->m_policy.underrun(steadySeconds()) && self->m_stream)
        self->applySizeLocked();
}

double PulseOutput::aheadLocked()
{
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    const auto now = std::chrono::steady_clock::now();
    if (!m_policy.reportsTrusted(std::chrono::duration<double>(now.time_since_epoch()).count()) || !m_stream)
        return unknown;
    // A fresh timing report about every 30 ms, one at a time; between two, the frames are
    // counted on from the last.
    if (m_timing && pa_operation_get_state(m_timing) != PA_OPERATION_RUNNING) {
        pa_operation_unref(m_timing);
        m_timing = nullptr;
    }
    if (!m_timing && now - m_lastTiming >= kTimingInterval) {
        m_lastTiming = now;
        m_timing = pa_stream_update_timing_info(m_stream, nullptr, nullptr);
    }
    const pa_timing_info* info = pa_stream_get_timing_info(m_stream);
    if (!info)
        return unknown;
    timeval wall{};
    gettimeofday(&wall, nullptr);
    return aheadOf(*info, wall, m_rate);
}

// The report says which frame the server had taken (the read index) and how long the sink
// takes to play a frame it has taken, at the report's moment. Dated from these, with
// nothing in between, the frames follow the server's own clock. (The client library's
// interpolated latency smooths the reports with a model of its own that, on a loaded
// machine, bent the frames by up to 2.6 ms over a stream's first seconds.)
double PulseOutput::aheadOf(const pa_timing_info& info, const timeval& now, int rate)
{
    if (info.read_index_corrupt || info.write_index_corrupt || !info.playing)
        return std::numeric_limits<double>::quiet_NaN();
    const double age = double(now.tv_sec - info.timestamp.tv_sec) + 1e-6 * double(now.tv_usec - info.timestamp.tv_usec);
    const double heard = double(info.read_index) / kFrameBytes - double(info.sink_usec) * 1e-6 * rate;
    return (double(info.write_index) / kFrameBytes - heard) / rate - age;
}

void PulseOutput::write(pa_stream*, size_t bytes, void* data)
{
    static_cast<PulseOutput*>(data)->onWrite(bytes);
}

void PulseOutput::onWrite(size_t bytes)
{
    if (!m_prioritySet) {
        m_prioritySet = true;
        sched_param param{};
        param.sched_priority = kRealtimePriority;
        m_realtime = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    }
    const int frames = int(bytes / kFrameBytes);
    if (frames <= 0)
        return;
    if (m_policy.written(steadySeconds()))
        applySizeLocked();
    m_left.assign(size_t(frames), 0.0f);
    m_right.assign(size_t(frames), 0.0f);
    // A request that arrives after corking is answered with silence.
    bool keep = true;
    if (!m_corked) {
        // What the server says before its first report on the restarted stream describes
        // the stream as it was.
        const bool first = std::exchange(m_emptied, false);
        const double ahead = first ? std::numeric_limits<double>::quiet_NaN() : aheadLocked();
        keep = m_render(frames, m_left.data(), m_right.data(), ahead, first);
    }
    size_t done = 0;
    while (done < size_t(frames)) {
        void* buffer = nullptr;
        size_t size = (size_t(frames) - done) * kFrameBytes;
        if (pa_stream_begin_write(m_stream, &buffer, &size) < 0 || !buffer)
            break;
        const size_t n = std::min(size / kFrameBytes, size_t(frames) - done);
        auto* out = static_cast<float*>(buffer);
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] = m_left[done + i];
            out[2 * i + 1] = m_right[done + i];
        }
        if (pa_stream_write(m_stream, buffer, n * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        done += n;
    }
    m_written = true;
    if (!keep && !m_corked) {
        m_corked = true;
        if (pa_operation* op = pa_stream_cork(m_stream, 1, nullptr, nullptr))
            pa_operation_unref(op);
    }
}
