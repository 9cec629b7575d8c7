#include "serverdriver.h"

#include "pulseoutput.h"

#include <cmath>
#include <limits>

namespace {
// The stream's whole buffer, and the size of its requests. Smaller buffers under-run on a
// loaded desktop.
constexpr int kBuffer = 288;
constexpr int kRequest = 64;
// Frames are dated by when they are heard, so a message is stamped past the buffer asked
// for, plus a margin for a sender that wakes a little late. The latency stays so when the
// buffer grows: a message that comes too late for it sounds as soon as it can.
constexpr double kMargin = 0.0015;
}

ServerDriver::ServerDriver(double rate, const Options& options)
    : m_rate(rate)
    , m_request(options.requestFrames > 0 ? options.requestFrames : kRequest)
    , m_buffer(options.bufferFrames > 0 ? options.bufferFrames : kBuffer)
    , m_timeout(options.timeout)
    , m_period(m_request)
    , m_policy(int(std::lround(rate)), m_buffer, m_request)
{
}

ServerDriver::~ServerDriver() = default;

int ServerDriver::latencyFrames() const
{
    return m_buffer + int(std::lround(kMargin * m_rate));
}

AudioDriver::Start ServerDriver::start(AudioSource& source)
{
    m_source = &source;
    auto pulse = std::make_unique<PulseOutput>(
        int(std::lround(m_rate)), m_policy,
        [this](int frames, float* left, float* right, double ahead, bool first) {
            return render(frames, left, right, ahead, first);
        },
        [this] { m_source->stopped(); });
    pulse->setOpenLimit(m_timeout);
    if (!pulse->open())
        return pulse->timedOut() ? Start::Hung : Start::Failed;
    if (pulse->requestFrames() > 0)
        m_period = pulse->requestFrames();
    m_pulse = std::move(pulse);
    return Start::Started;
}

// The first frames after a wake are dated anew when the server asks for them: waking dated
// them by when the stream was woken, on a loaded machine a millisecond or more before it
// was ready for them. The first report, often doubted for a second after the sink's
// settling under-run, starts the estimate over.
bool ServerDriver::render(int frames, float* left, float* right, double ahead, bool first)
{
    if (first) {
        m_source->restartedAtWrite();
        return m_source->render(frames, left, right, std::numeric_limits<double>::quiet_NaN());
    }
    return m_source->render(frames, left, right, m_source->now() + ahead);
}

// The stream stood still and its queue is dropped: what was played before it no longer
// keeps the stream shallow.
bool ServerDriver::wake()
{
    m_policy.stopped();
    return true;
}

void ServerDriver::resume()
{
    if (m_pulse)
        m_pulse->resume();
}

bool ServerDriver::message(double now, double time, bool startsSound)
{
    return m_policy.message(now, time, startsSound);
}

void ServerDriver::setDeep(bool deep)
{
    if (m_pulse)
        m_pulse->setDeep(deep ? m_policy.deepFrames() : 0);
}

int ServerDriver::bufferFrames() const
{
    return m_pulse ? m_pulse->bufferFrames() : 0;
}

unsigned long ServerDriver::underruns() const
{
    return m_pulse ? m_pulse->underruns() : 0;
}

bool ServerDriver::realtime() const
{
    return m_pulse && m_pulse->realtime();
}
