// The engine's threads: the senders (the windows' thread, and any other that holds an
// output), the back end's audio thread, which renders, and on the sound server that
// stream's own callbacks. The locks, always taken in this order, never the other way:
//   1. the output link's (Link::mutex), held by a sender for one call on an output;
//   2. the sound server's (its threaded main loop's), held by the stream's callbacks,
//      rendering included, and taken by a sender that resumes the stream or changes its
//      depth, outside the engine's own locks;
//   3. the render lock (m_renderMutex), held for a whole render, and while the intro opens
//      or closes;
//   4. the event lock (m_eventMutex), held briefly: the scheduler, the clock estimate, the
//      waves handed over, the idle state and the senders' half of the stream's policy.
#include "synthengine.h"

#include "introplayer.h"
#include "stampscheduler.h"
#include "synthesizer.h"
#include "wavesound.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {
constexpr int kBlock = Synthesizer::BlockFrames;
// Until a back end starts: what an offline one would take.
constexpr int kDefaultPeriod = 512;
// Rendering stops this long after the output fell below the threshold (-80 dB) with
// nothing sounding or pending.
constexpr double kIdleHang = 1.0;
constexpr float kIdleThreshold = 1e-4f;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

// An output may outlive its engine; it then reports an invalid handle.
struct SynthEngine::Link {
    std::mutex mutex;
    SynthEngine* engine = nullptr;
};

class SynthEngine::Output final : public MidiOutput {
public:
    explicit Output(std::shared_ptr<Link> link) : m_link(std::move(link)) {}
    ~Output() override { close(); }

    int shortMessage(quint32 packed) override
    {
        std::lock_guard guard(m_link->mutex);
        if (m_closed || !m_link->engine)
            return MidiError::InvalidHandle;
        return m_link->engine->send(packed);
    }
    int shortMessageAt(quint32 packed, double time) override
    {
        std::lock_guard guard(m_link->mutex);
        if (m_closed || !m_link->engine)
            return MidiError::InvalidHandle;
        return m_link->engine->sendAt(packed, time);
    }
    int reset() override
    {
        std::lock_guard guard(m_link->mutex);
        if (m_closed || !m_link->engine)
            return MidiError::InvalidHandle;
        m_link->engine->silence();
        return MidiError::Ok;
    }
    int resetAt(double time) override
    {
        std::lock_guard guard(m_link->mutex);
        if (m_closed || !m_link->engine)
            return MidiError::InvalidHandle;
        m_link->engine->silenceAt(time);
        return MidiError::Ok;
    }
    double handOverLead() const override
    {
        std::lock_guard guard(m_link->mutex);
        return m_link->engine ? m_link->engine->handOverLead() : DefaultLead;
    }
    int close() override
    {
        std::lock_guard guard(m_link->mutex);
        if (m_closed)
            return MidiError::Ok;
        m_closed = true;
        if (m_link->engine)
            m_link->engine->allNotesOff();
        return MidiError::Ok;
    }

private:
    std::shared_ptr<Link> m_link;
    bool m_closed = false;
};

SynthEngine::SynthEngine(Options options)
    : m_options(std::move(options))
    , m_rate(m_options.sampleRate)
    , m_period(kDefaultPeriod)
    , m_link(std::make_shared<Link>())
    , m_idle(std::llround(kIdleHang * m_options.sampleRate), kIdleThreshold)
{
    m_link->engine = this;
    m_clock = m_options.clock ? m_options.clock : steadySeconds;
    m_synth = std::make_unique<Synthesizer>(m_rate, m_options.soundFonts);
    m_scheduler = std::make_unique<StampScheduler>(*m_synth, m_rate, [this] { return m_clock(); }, m_rendered);
    m_scheduler->setStampAtRender(m_options.stampAtRender);
    m_scheduler->setLatency(m_options.latencyFrames > 0 ? m_options.latencyFrames
                                                        : AudioDriver::periodLatency(m_period, m_rate));
    m_chime = WaveSound::chime(m_rate);
    startOutput();
}

SynthEngine::~SynthEngine()
{
    {
        std::lock_guard guard(m_link->mutex);
        m_link->engine = nullptr;
    }
    m_driver.reset();
    m_scheduler.reset();
    m_synth.reset();
}

QStringList SynthEngine::standardSoundFonts()
{
    return Synthesizer::standardSoundFonts();
}

QString SynthEngine::problem() const
{
    return m_synth->problem();
}

QString SynthEngine::soundFont() const
{
    return m_synth->soundFont();
}

int SynthEngine::latencyFrames() const
{
    return m_scheduler->latency();
}

bool SynthEngine::startOutput()
{
    if (m_driver)
        return true;
    for (const AudioDriverMaker& make : m_options.outputs) {
        std::unique_ptr<AudioDriver> driver = make(m_rate);
        {
            // The output starts from a new position: the clock estimate starts over.
            std::lock_guard lock(m_eventMutex);
            m_period = driver->periodFrames();
            if (m_options.latencyFrames <= 0)
                m_scheduler->setLatency(driver->latencyFrames());
            m_scheduler->restartClock();
        }
        if (!m_options.clock && driver->keepsOwnTime())
            m_clock = [this] { return double(m_rendered.load()) / m_rate; };
        const AudioDriver::Start started = driver->start(*this);
        // A hung server may well sit behind ALSA's default device too: no audio device.
        if (started == AudioDriver::Start::Hung)
            return false;
        if (started == AudioDriver::Start::Failed)
            continue;
        {
            std::lock_guard lock(m_eventMutex);
            m_period = driver->periodFrames();
            if (driver->stampsAtRender())
                m_scheduler->setStampAtRender(true);
        }
        m_driver = std::move(driver);
        return true;
    }
    return false;
}

quint64 SynthEngine::lateMessages() const
{
    std::lock_guard lock(m_eventMutex);
    return m_scheduler->late();
}

bool SynthEngine::isIdle() const
{
    std::lock_guard lock(m_eventMutex);
    return m_asleep;
}

QString SynthEngine::outputErrorText() const
{
    return MidiError::text(MidiError::NoAudioDevice)
        + QStringLiteral("\nNon risponde né il server audio del desktop (PulseAudio o PipeWire) né un dispositivo ALSA.");
}

std::unique_ptr<MidiOutput> SynthEngine::openOutput(int& error)
{
    if (!startOutput()) {
        error = MidiError::NoAudioDevice;
        return nullptr;
    }
    error = MidiError::Ok;
    return std::make_unique<Output>(m_link);
}

// ---- time-stamped messages ----

int SynthEngine::send(quint32 packed)
{
    return sendAt(packed, m_clock());
}

int SynthEngine::sendAt(quint32 packed, double time)
{
    if ((packed & 0x80) == 0)
        return MidiError::Failed;
    bool resume = false;
    bool depth = false;
    {
        std::lock_guard lock(m_eventMutex);
        if (!m_scheduler->prepare(packed))
            return MidiError::Ok;
        const StampScheduler::Message message{time, packed, StampScheduler::Message::Short};
        if (!m_scheduler->preparedOnset() && quietLocked()) {
            m_scheduler->queue(message, std::nullopt);
            return MidiError::Ok;
        }
        resume = wakeLocked();
        depth = m_driver && m_driver->message(m_clock(), time, m_scheduler->preparedOnset());
        m_scheduler->handOver(message);
    }
    if (depth)
        applyDepth();
    if (resume)
        resumeOutput();
    return MidiError::Ok;
}

double SynthEngine::handOverLead() const
{
    return m_driver ? m_driver->handOverLead() : MidiOutput::DefaultLead;
}

// The depth is read under m_eventMutex and given to the stream outside it: the stream's
// lock comes first (see the top of this file).
void SynthEngine::applyDepth()
{
    bool deep = false;
    {
        std::lock_guard lock(m_eventMutex);
        deep = m_driver->deep();
    }
    m_driver->setDeep(deep);
}

void SynthEngine::silence()
{
    silenceAt(m_clock());
}

void SynthEngine::silenceAt(double time)
{
    bool resume = false;
    {
        // A reset leaves the buffer's depth alone: it matters only before the next note,
        // and a fast beat leaves too little time to hand it over that far ahead.
        std::lock_guard lock(m_eventMutex);
        if (quietLocked()) {
            m_scheduler->queue({time, 0, StampScheduler::Message::AllOff}, std::nullopt);
            return;
        }
        resume = wakeLocked();
        m_scheduler->handOver({time, 0, StampScheduler::Message::AllOff});
    }
    if (resume)
        resumeOutput();
}

void SynthEngine::allNotesOff()
{
    bool resume = false;
    {
        // Starts no sound: the buffer's depth stays as it is.
        std::lock_guard lock(m_eventMutex);
        const StampScheduler::Message notesOff{m_clock(), 0, StampScheduler::Message::NotesOff};
        if (quietLocked()) {
            m_scheduler->queue(notesOff, std::nullopt);
            return;
        }
        resume = wakeLocked();
        m_scheduler->handOver(notesOff);
    }
    if (resume)
        resumeOutput();
}

// Under m_eventMutex: the output is stopped and nothing waits to be played. A message
// that starts no sound (an instrument chosen, a controller, a reset) then needs no stream:
// applied at once, it leaves the stream asleep, to be woken by the note that follows at
// the depth that note asks for.
bool SynthEngine::quietLocked() const
{
    return m_asleep && !m_scheduler->waiting();
}

// Under m_eventMutex: the output stops.
void SynthEngine::sleepLocked()
{
    m_asleep = true;
}

// Under m_eventMutex, before stamping. True when the caller, once it has let go of the
// mutex, must start the output again.
bool SynthEngine::wakeLocked()
{
    if (!m_asleep)
        return false;
    m_asleep = false;
    const qint64 frame = m_rendered.load();
    m_idle.wake(frame);
    if (!m_driver || !m_driver->wake())
        return false;
    // The stream stood still and its queue is dropped: its next frame is heard about as
    // soon as it is written. Dated so until the server asks for it, the message that wakes
    // it keeps the same latency as every other one, and a note handed over ahead of a
    // sequence stays in step.
    m_scheduler->sync().anchor(m_clock(), frame);
    return true;
}

void SynthEngine::resumeOutput()
{
    m_driver->resume();
}

// The output's thread, with nothing rendering any more.
void SynthEngine::stopped()
{
    std::lock_guard lock(m_eventMutex);
    sleepLocked();
}

// ---- rendering ----

void SynthEngine::restartedAtWrite()
{
    std::lock_guard lock(m_eventMutex);
    m_scheduler->sync().anchorAtWrite(m_clock(), m_rendered.load());
}

qint64 SynthEngine::nextOnsetBefore(qint64 limit) const
{
    std::lock_guard lock(m_eventMutex);
    return m_scheduler->nextOnsetBefore(limit);
}

// At the start of a block: applies what is due by half a block into it, and says how
// many whole blocks from this one end before the block the next event falls in.
bool SynthEngine::dispatch(qint64 blockStart, qint64& blocks)
{
    std::lock_guard lock(m_eventMutex);
    m_scheduler->dispatch(blockStart + kBlock / 2);
    const qint64 next = m_scheduler->nextStamp();
    blocks = next < 0 ? std::numeric_limits<qint64>::max() : std::max<qint64>(1, (next - blockStart) / kBlock);
    return m_asleep;
}

// Returns false once the output has been silent long enough to stop.
bool SynthEngine::render(int frames, float* left, float* right, double time)
{
    std::lock_guard render(m_renderMutex);
    const qint64 first = m_position;
    bool asleep = false;
    {
        std::lock_guard lock(m_eventMutex);
        m_scheduler->sync().period(time, first, frames);
        // Up to the first block after this period: whatever may start inside it is queued.
        m_scheduler->stampDue(first + frames + kBlock);
        asleep = m_asleep;
        m_synth->waves().takePending(first);
    }
    int done = 0;
    auto silent = [&](int n) {
        std::fill(left + done, left + done + n, 0.0f);
        std::fill(right + done, right + done + n, 0.0f);
    };
    qint64 blocks = 1;
    while (done < frames) {
        if (m_synth->phase() == 0) {
            // Between two blocks of the synthesizer. A note due inside the next block would
            // start at a block's start, up to a block off its frame; while the output is
            // faint the synthesizer can as well stand still until that frame.
            const qint64 next = asleep || !m_synth->quiet() ? -1 : nextOnsetBefore(m_position + kBlock);
            if (next > m_position) {
                const int wait = int(std::min<qint64>(next - m_position, frames - done));
                silent(wait);
                done += wait;
                m_position += wait;
                continue;
            }
            // Otherwise to the nearest block: half a block early at most, or late.
            asleep = dispatch(m_position, blocks);
        }
        // FluidSynth renders many blocks in one call as well as one, and every call has a
        // cost of its own: one call goes up to the block the next event falls in.
        const qint64 whole = std::min<qint64>(blocks, (frames - done) / kBlock);
        const int phase = m_synth->phase();
        const int n = phase == 0 && whole > 1 ? int(whole) * kBlock : std::min(frames - done, kBlock - phase);
        if (asleep) {
            // Not rendering: the synthesizer stays at the start of its block.
            silent(n);
        } else {
            m_synth->render(n, left + done, right + done);
        }
        done += n;
        m_position += n;
    }
    m_synth->waves().mix(first, frames, left, right);
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i) {
        left[i] = std::clamp(left[i], -1.0f, 1.0f);
        peak = std::max(peak, std::abs(left[i]));
        if (right != left) {
            right[i] = std::clamp(right[i], -1.0f, 1.0f);
            peak = std::max(peak, std::abs(right[i]));
        }
    }
    m_rendered.store(m_position);

    const bool sounding = m_synth->sounding();
    std::lock_guard lock(m_eventMutex);
    const bool waiting = m_synth->waves().hasPending() || m_scheduler->waiting();
    m_idle.rendered(m_position, sounding || waiting, peak);
    if (!waiting && m_idle.idle())
        sleepLocked();
    return !m_asleep;
}

double SynthEngine::frameTime(qint64 frame) const
{
    std::lock_guard lock(m_eventMutex);
    const AudioClockSync& sync = m_scheduler->sync();
    if (!sync.valid())
        return m_clock() + double(frame - m_rendered.load()) / m_rate;
    return sync.timeAt(double(frame));
}

// ---- waves ----

void SynthEngine::playWave(const QString& path, bool useDefault)
{
    if (!hasOutput())
        return;
    std::shared_ptr<const WaveSound> sound = WaveSound::load(path, m_rate);
    if (!sound) {
        if (!useDefault)
            return;
        sound = m_chime;
    }
    std::shared_ptr<const WaveSound> previous;
    bool resume = false;
    {
        std::lock_guard lock(m_eventMutex);
        resume = wakeLocked();
        m_synth->waves().hand(sound, std::max(m_scheduler->stamp(m_clock()), m_scheduler->lastDispatched() + 1));
        // Keeping a reference here means the audio thread seldom frees a sound itself.
        previous = std::exchange(m_lastWave, sound);
    }
    if (resume)
        resumeOutput();
}

// ---- intro tune ----

bool SynthEngine::openMidiFile(const QString& path)
{
    if (m_synth->intro().isOpen())
        closeMidiFile();
    if (!hasOutput() || path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    std::lock_guard render(m_renderMutex);
    return m_synth->intro().open(data, m_scheduler->programs());
}

int SynthEngine::playMidiFile()
{
    {
        std::lock_guard render(m_renderMutex);
        if (!m_synth->intro().isOpen())
            return FileNotOpen;
        if (!m_synth->intro().start())
            return FileCannotPlay;
    }
    bool resume = false;
    {
        std::lock_guard lock(m_eventMutex);
        resume = wakeLocked();
    }
    if (resume)
        resumeOutput();
    return 0;
}

int SynthEngine::closeMidiFile()
{
    std::lock_guard render(m_renderMutex);
    if (!m_synth->intro().isOpen())
        return FileNotOpen;
    m_synth->intro().close(m_scheduler->programs());
    return 0;
}

QString SynthEngine::fileErrorText(int code)
{
    switch (code) {
    case FileNotOpen:
        return QStringLiteral("Nessun brano MIDI aperto.");
    case FileCannotPlay:
        return QStringLiteral("Il sintetizzatore non può suonare il brano MIDI.");
    default:
        return QStringLiteral("Errore del lettore MIDI (codice %1).").arg(code);
    }
}
