/*
 * Feeds a synthesizer, renders it into memory and measures what comes out. Messages are dated on
 * their way in, one thread renders periods at the pace of the steady clock, a second drains them,
 * and the samples are searched for onsets whose frames can be turned back into times. The two
 * threads meet at the sink's captured buffer, under its mutex. A Capture must be finished before
 * its audio or dates are read, because its own thread fills both without a lock.
 */
#include "benchaudio.h"

#include <QFileInfo>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class DatedSynth::Output final : public MidiOutput {
public:
    Output(DatedSynth& owner, std::unique_ptr<MidiOutput> inner) : m_owner(owner), m_inner(std::move(inner)) {}
    int shortMessage(quint32 m) override { return pass(m, nullptr); }
    int shortMessageAt(quint32 m, double time) override { return pass(m, &time); }
    int reset() override { return m_inner->reset(); }
    int resetAt(double time) override { return m_inner->resetAt(time); }
    double handOverLead() const override { return m_inner->handOverLead(); }
    int close() override { return m_inner->close(); }

private:
    // Both vectors grow together, so sent[i] and stamps[i] belong to the same message; one without
    // a time takes its send as its stamp. The clock is read before forwarding, which keeps the
    // inner output's own work out of the figure.
    int pass(quint32 m, const double* time)
    {
        const bool dated = m_owner.m_dated(m);
        if (dated) {
            const double now = steadySeconds();
            m_owner.sent.push_back(now);
            m_owner.stamps.push_back(time ? *time : now);
        }
        const int result = time ? m_inner->shortMessageAt(m, *time) : m_inner->shortMessage(m);
        // Called once the message has been handed on, so the callback finds its entry already in
        // both vectors.
        if (dated && m_owner.onDated)
            m_owner.onDated();
        return result;
    }
    DatedSynth& m_owner;
    std::unique_ptr<MidiOutput> m_inner;
};

// The device number is ignored. The returned output keeps a reference to this object, which
// therefore has to outlive it.
std::unique_ptr<MidiOutput> DatedSynth::open(int, int& error)
{
    auto inner = m_synth.openOutput(error);
    if (!inner)
        return nullptr;
    return std::make_unique<Output>(*this, std::move(inner));
}

MemorySink::MemorySink(double rate, int periodFrames)
    : m_rate(rate)
    , m_period(periodFrames > 0 ? periodFrames : 512)
{
}

// A sink that was never started has no thread to join. The flag is set under the mutex so that the
// loop cannot test it, miss the notification and then sleep out its period.
MemorySink::~MemorySink()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

AudioDriver::Start MemorySink::start(AudioSource& source)
{
    m_source = &source;
    m_thread = std::thread([this] { loop(); });
    return Start::Started;
}

void MemorySink::loop()
{
    std::vector<float> left(static_cast<size_t>(m_period)), right(static_cast<size_t>(m_period));
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(m_period / m_rate));
    // Deadlines advance by whole periods from here, not from the moment of waking, so a late wake
    // does not add up: a deadline already past makes the wait return at once and the loop catches
    // up.
    auto next = std::chrono::steady_clock::now();
    const double start = m_source->now();
    qint64 periods = 0;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Rendering runs unlocked, so takeCaptured waits at most for the mixing of one period.
        lock.unlock();
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // The time comes from the period count, not from a new clock reading: at 48000 Hz and 512
        // frames, period 3 is stamped start + 0.032 s.
        m_source->render(m_period, left.data(), right.data(), start + double(periods++) * m_period / m_rate);
        lock.lock();
        for (size_t i = 0; i < left.size(); ++i)
            m_captured.push_back(0.5f * (left[i] + right[i]));
        next += period;
        m_wake.wait_until(lock, next, [this] { return m_stop; });
    }
}

std::vector<float> MemorySink::takeCaptured()
{
    std::lock_guard lock(m_mutex);
    std::vector<float> out;
    // Swapping holds the lock only for an exchange of pointers, whatever the amount captured.
    out.swap(m_captured);
    return out;
}

SynthEngine::Options memorySink(double rate, int periodFrames)
{
    SynthEngine::Options options;
    options.sampleRate = rate;
    options.outputs = {[periodFrames](double rate) { return std::make_unique<MemorySink>(rate, periodFrames); }};
    return options;
}

MemorySink& memorySinkOf(SynthEngine& synth)
{
    // The cast is to a reference, so a driver of another type throws std::bad_cast.
    return dynamic_cast<MemorySink&>(*synth.driver());
}

Capture::Capture(SynthEngine& synth, double rate)
    : m_synth(synth)
    , m_memory(memorySinkOf(synth))
    , m_rate(rate)
    , m_thread([this] {
        nameBenchThread("capture");
        loop();
    })
{
}

Capture::Capture(SynthEngine& synth, double rate, BlockSink sink)
    : m_synth(synth)
    , m_memory(memorySinkOf(synth))
    , m_rate(rate)
    , m_sink(std::move(sink))
    , m_thread([this] {
        nameBenchThread("capture");
        loop();
    })
{
}

Capture::~Capture()
{
    finish();
}

// The first call stops the thread and drains the remainder on the caller's thread; later calls
// return the same audio. With a block sink the vector stays empty.
std::vector<float>& Capture::finish()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        append();
    }
    return m_audio;
}

// Counts back from the first drain that ended at or after the frame. With drains ending at 2400
// and 4800 and a rate of 48000, frame 3000 is the second date less 0.0375 s. A frame past the last
// drain is reckoned forward from it. At least one date must exist, so this does not work with a
// block sink.
double Capture::timeOf(qint64 frame) const
{
    auto it = std::lower_bound(m_dates.begin(), m_dates.end(), frame,
                               [](const Date& d, qint64 f) { return d.frame < f; });
    if (it == m_dates.end())
        it = std::prev(it);
    return it->time + double(frame - it->frame) / m_rate;
}

void Capture::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; })) {
        lock.unlock();
        append();
        lock.lock();
    }
}

void Capture::append()
{
    const std::vector<float> block = m_memory.takeCaptured();
    const qint64 first = m_frames;
    m_frames += qint64(block.size());
    const double endTime = m_synth.frameTime(m_frames);
    if (m_sink) {
        m_sink(block, first, endTime);
        return;
    }
    m_audio.insert(m_audio.end(), block.begin(), block.end());
    m_dates.push_back({m_frames, endTime});
}

OnsetScanner::OnsetScanner(const OnsetOptions& o, float threshold)
    : m_threshold(threshold)
    , m_quietFrames(qint64(o.quietBefore * o.rate))
    , m_spacing(qint64(o.minSpacing * o.rate))
    , m_quiet(m_quietFrames)
{
}

void OnsetScanner::feed(const float* audio, size_t frames, std::vector<qint64>& onsets)
{
    for (size_t i = 0; i < frames; ++i, ++m_frame) {
        if (std::abs(audio[i]) < m_threshold) {
            ++m_quiet;
            continue;
        }
        // With the default options 2400 quiet frames must come first and strokes lie 12000 apart.
        // After a stroke at 10000, one at 20000 is dropped, and it still resets the quiet count.
        if (m_quiet >= m_quietFrames && (m_last < 0 || m_frame - m_last >= m_spacing)) {
            onsets.push_back(m_frame);
            m_last = m_frame;
        }
        m_quiet = 0;
    }
}

std::vector<qint64> findOnsets(const std::vector<float>& audio, const OnsetOptions& o)
{
    float peak = 0;
    for (float x : audio)
        peak = std::max(peak, std::abs(x));
    std::vector<qint64> onsets;
    // In silence the threshold would be 0, which no sample lies below, and frame 0 would pass for
    // a stroke.
    if (peak <= 0)
        return onsets;
    OnsetScanner(o, float(o.share) * peak).feed(audio.data(), audio.size(), onsets);
    return onsets;
}

// The deviation divides by n, and maxAbs is taken from the values themselves, not from the mean:
// {1, 3} gives mean 2, maxAbs 3, stddev 1.
Stats stats(const std::vector<double>& v)
{
    Stats s;
    if (v.empty())
        return s;
    for (double x : v) {
        s.mean += x;
        s.maxAbs = std::max(s.maxAbs, std::abs(x));
    }
    s.mean /= double(v.size());
    for (double x : v)
        s.stddev += (x - s.mean) * (x - s.mean);
    s.stddev = std::sqrt(s.stddev / double(v.size()));
    return s;
}

// Surplus entries of the longer vector are ignored. A single point, or points that all share one
// x, give a flat line.
Line fitLine(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t n = std::min(x.size(), y.size());
    if (n < 2)
        return {n ? y[0] : 0.0, 0.0};
    // About the means: frame numbers and clock readings are large next to their spread.
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    const double slope = sxx > 0 ? sxy / sxx : 0.0;
    return {my - slope * mx, slope};
}

bool soundFontInstalled()
{
    const QStringList fonts = SynthEngine::standardSoundFonts();
    return std::any_of(fonts.begin(), fonts.end(), [](const QString& path) { return QFileInfo(path).isFile(); });
}
