/*
 * Sends and receives MIDI through RtMidi's ALSA and JACK back ends, as numbered output devices and
 * named input ports. Listing clients, one per back end, are kept to give the port lists; opening a
 * port makes a fresh client and looks the port up again by name. An opened output becomes a
 * PortOutput, which writes a message at once or holds it for a thread until its time, under one
 * mutex. Inputs deliver packed messages from RtMidi's callback, and an ALSA sequencer client can
 * report ports that come and go.
 */
#include "rtmididevices.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <rtmidi/RtMidi.h>

#ifdef PENTARO_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef PENTARO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <chrono>
#include <mutex>
#include <optional>

namespace {
const std::string kClientName = "Pentaro";

// RtMidi reports to stderr, or throws, unless it has a callback.
struct ErrorFlag {
    // Stays set until cleared: the writer clears it before each send, while opening a port counts
    // any error since its client was made.
    bool failed = false;
};

void onRtMidiError(RtMidiError::Type type, const std::string&, void* data)
{
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    if (data)
        static_cast<ErrorFlag*>(data)->failed = true;
}

bool alsaSequencerUsable()
{
    const QFileInfo seq(QStringLiteral("/dev/snd/seq"));
    return seq.exists() && seq.isReadable() && seq.isWritable();
}

// RtMidi's JACK client allocates its buffers again at every failed connection attempt
// and loses the old ones: only hand it a server that answers.
bool jackServerRunning()
{
#ifdef PENTARO_HAVE_JACK
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
    });
    jack_status_t status;
    jack_client_t* client = jack_client_open("Pentaro probe", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
#else
    return false;
#endif
}

bool backEndUsable(RtMidi::Api api)
{
    if (api == RtMidi::LINUX_ALSA)
        return alsaSequencerUsable();
    if (api == RtMidi::UNIX_JACK)
        return jackServerRunning();
    return false;
}

template <class Port>
std::unique_ptr<Port> makePort(RtMidi::Api api, ErrorFlag* flag)
{
    if (!backEndUsable(api))
        return nullptr;
    // The constructor runs before the error callback is set, so its failure arrives as an
    // exception; later errors go to the flag.
    try {
        auto port = std::make_unique<Port>(api, kClientName);
        port->setErrorCallback(onRtMidiError, flag);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

std::unique_ptr<RtMidiOut> makeOut(RtMidi::Api api, ErrorFlag* flag)
{
    return makePort<RtMidiOut>(api, flag);
}

// The back ends the program uses, in the order their ports are listed.
std::vector<RtMidi::Api> usedApis()
{
    std::vector<RtMidi::Api> apis, used;
    RtMidi::getCompiledApi(apis);
    for (RtMidi::Api api : apis)
        if (api == RtMidi::LINUX_ALSA || api == RtMidi::UNIX_JACK)
            used.push_back(api);
    return used;
}

// The index of the port called `name` now; none when it is gone.
template <class Port>
std::optional<unsigned> findPort(Port& port, unsigned hint, const std::string& name)
{
    const unsigned ports = port.getPortCount();
    // The remembered index comes first, because two ports may share a name. If port 2 has slid to
    // 1, the name no longer matches at 2, and the search from 0 finds it, or the first of its
    // namesakes.
    if (hint < ports && port.getPortName(hint) == name)
        return hint;
    for (unsigned i = 0; i < ports; ++i)
        if (port.getPortName(i) == name)
            return i;
    return std::nullopt;
}

int messageLength(int status)
{
    // The high nibble decides for channel messages: 0xC5 gives 0xC0, so 2 bytes. System messages
    // are told apart by the whole byte.
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0xF0:
        switch (status) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
        }
    default:
        return 3;
    }
}

// An RtMidi output port, written to at once.
class RtMidiWriter final : public MidiPortWriter {
public:
    RtMidiWriter(std::unique_ptr<RtMidiOut> out, std::unique_ptr<ErrorFlag> flag)
        : m_out(std::move(out)), m_flag(std::move(flag)) {}

    int write(const unsigned char* bytes, size_t size) override
    {
        // Cleared first, so that the result speaks of this send and not of an earlier error.
        m_flag->failed = false;
        try {
            m_out->sendMessage(bytes, size);
        } catch (const RtMidiError&) {
            return MidiError::Failed;
        }
        return m_flag->failed ? MidiError::Failed : MidiError::Ok;
    }
    void closePort() override { m_out->closePort(); }

private:
    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<ErrorFlag> m_flag;
};

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

// An empty clock means steadySeconds(). Times given to shortMessageAt() and resetAt() must be read
// on the same clock as this one.
PortOutput::PortOutput(std::unique_ptr<MidiPortWriter> writer, std::function<double()> clock)
    : m_writer(std::move(writer)), m_clock(clock ? std::move(clock) : std::function<double()>(steadySeconds))
{
}

PortOutput::~PortOutput()
{
    close();
}

int PortOutput::shortMessage(quint32 packed)
{
    return shortMessageAt(packed, m_clock());
}

int PortOutput::reset()
{
    return resetAt(m_clock());
}

int PortOutput::shortMessageAt(quint32 packed, double time)
{
    // A first byte below 0x80 is no status byte. Turning it away also keeps packed 0 free, which
    // resetAt() uses to mean a reset.
    if ((packed & 0xFF) < 0x80)
        return MidiError::Failed;
    return pass({packed, time});
}

int PortOutput::resetAt(double time)
{
    return pass({0, time});
}

// Out at once when nothing is held and its moment has come; otherwise behind what is held.
int PortOutput::pass(const Held& message)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_writer)
            return MidiError::InvalidHandle;
        // Arrival order wins over the times: with a message held for 5.0, one for 4.0 that comes
        // after it is queued and goes out behind it, at 5.0 or later.
        if (m_held.empty() && message.time <= m_clock())
            return writeLocked(message);
        m_held.push_back(message);
        if (!m_thread.joinable())
            m_thread = std::thread(&PortOutput::heldLoop, this);
    }
    m_wake.notify_one();
    // A held message's failure has no one to report to; the next one sent at once tells.
    return MidiError::Ok;
}

// Sends on the caller's thread what heldLoop() would send, under the same mutex, so a held message
// goes out once whichever gets there first. It stops at the first message not yet due, even if a
// later one is.
void PortOutput::writeDue()
{
    std::lock_guard lock(m_mutex);
    while (m_writer && !m_held.empty() && m_held.front().time <= m_clock()) {
        writeLocked(m_held.front());
        m_held.pop_front();
    }
}

size_t PortOutput::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

void PortOutput::heldLoop()
{
    // The mutex is released only while waiting, so the front message cannot change between the
    // look at its time and the write.
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_held.empty()) {
            m_wake.wait(lock, [this] { return m_stop || !m_held.empty(); });
            continue;
        }
        // Measured on m_clock but slept in real seconds, so after the sleep the loop reads the
        // clock again.
        const double wait = m_held.front().time - m_clock();
        if (wait > 0) {
            // Woken early by a new message or a close, it looks again.
            m_wake.wait_for(lock, std::chrono::duration<double>(wait));
            continue;
        }
        writeLocked(m_held.front());
        m_held.pop_front();
    }
}

int PortOutput::writeLocked(const Held& message)
{
    if (message.packed != 0) {
        const int status = int(message.packed & 0xFF);
        // The status is the lowest byte: 0x403C90 goes out as 90 3C 40. The masks keep data bytes
        // below 0x80, since a receiver takes anything higher for a status.
        const unsigned char bytes[3] = {static_cast<unsigned char>(status),
                                        static_cast<unsigned char>((message.packed >> 8) & 0x7F),
                                        static_cast<unsigned char>((message.packed >> 16) & 0x7F)};
        return writeBytesLocked(bytes, size_t(messageLength(status)));
    }
    // Packed 0 is the reset: two controllers on 16 channels, 32 messages. A failure does not end
    // the loop, so the other channels still get theirs, and the last failure is returned.
    int result = MidiError::Ok;
    for (unsigned char channel = 0; channel < 16; ++channel) {
        for (unsigned char controller : {123, 120}) {   // all notes off, all sound off
            const unsigned char bytes[3] = {static_cast<unsigned char>(0xB0 | channel), controller, 0};
            if (const int r = writeBytesLocked(bytes, 3); r != MidiError::Ok)
                result = r;
        }
    }
    return result;
}

int PortOutput::writeBytesLocked(const unsigned char* bytes, size_t size)
{
    const int result = m_writer->write(bytes, size);
    // Only what the port accepted counts: a note-off that failed leaves its key marked, so that
    // close() tries again.
    if (result == MidiError::Ok)
        track(bytes, size);
    return result;
}

// Which keys the port was left sounding, so that a close can end them.
void PortOutput::track(const unsigned char* bytes, size_t size)
{
    if (size < 3)
        return;
    const int channel = bytes[0] & 0x0F;
    switch (bytes[0] & 0xF0) {
    case 0x90:
        // One bit per channel and key: key 60 on channel 3 is 3 * 128 + 60 = 444. Data bytes are
        // masked to 127, so the highest index is 2047. A note-on with velocity 0 is a note-off in
        // MIDI and clears the bit.
        m_sounding.set(size_t(channel * 128 + bytes[1]), bytes[2] != 0);
        break;
    case 0x80:
        m_sounding.reset(size_t(channel * 128 + bytes[1]));
        break;
    case 0xB0:
        if (bytes[1] == 123 || bytes[1] == 120)
            for (int key = 0; key < 128; ++key)
                m_sounding.reset(size_t(channel * 128 + key));
        break;
    default:
        break;
    }
}

// What was meant for later is dropped, the device is going; what sounds is ended, note
// by note for a device that ignores the channel messages, then on every channel.
int PortOutput::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_writer)
            return MidiError::Ok;
        // Set under the mutex: otherwise heldLoop() could test m_stop, miss the notify and then
        // sleep on.
        m_stop = true;
        m_held.clear();
    }
    m_wake.notify_all();
    // Joined with the mutex released, since heldLoop() needs it to wake and see m_stop.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_sounding.size(); ++i) {
        if (!m_sounding.test(i))
            continue;
        // The index is taken apart again: 444 gives channel 444 / 128 = 3 and key 444 % 128 = 60,
        // sent as 93 3C 00. A successful write clears that bit through track().
        const unsigned char bytes[3] = {static_cast<unsigned char>(0x90 | (i / 128)), static_cast<unsigned char>(i % 128), 0};
        writeBytesLocked(bytes, 3);
    }
    writeLocked({0, 0});
    m_writer->closePort();
    // A null writer marks a closed port: pass() then answers InvalidHandle and a second close()
    // returns Ok.
    m_writer.reset();
    return MidiError::Ok;
}

// One listing client per back end, kept so that counting ports does not create a new
// sequencer client every time.
struct RtMidiDevices::Probe {
    RtMidi::Api api;
    // Declared before the client, so destroyed after it: the client's error callback holds this
    // flag's address.
    ErrorFlag flag;
    std::unique_ptr<RtMidiOut> out;
};

RtMidiDevices::RtMidiDevices() = default;
RtMidiDevices::~RtMidiDevices() = default;

void RtMidiDevices::refresh()
{
    if (m_probes.empty()) {
        for (RtMidi::Api api : usedApis()) {
            auto probe = std::make_unique<Probe>();
            probe->api = api;
            m_probes.push_back(std::move(probe));
        }
    }
    m_ports.clear();
    for (auto& probe : m_probes) {
        if (!probe->out)
            probe->out = makeOut(probe->api, &probe->flag);
        if (!probe->out)
            continue;
        const unsigned ports = probe->out->getPortCount();
        for (unsigned i = 0; i < ports; ++i) {
            // The index kept is the back end's own, while the device number is the position in
            // m_ports. If the first back end lists two ports, the first one listed from the second
            // is device 2.
            const std::string name = probe->out->getPortName(i);
            if (!name.empty() && isListed(QString::fromStdString(name)))
                m_ports.push_back({int(probe->api), i, name});
        }
    }
    m_listed = true;
}

bool RtMidiDevices::isListed(const QString& name)
{
    return !name.startsWith(QString::fromStdString(kClientName));
}

int RtMidiDevices::count()
{
    refresh();
    return int(m_ports.size());
}

QString RtMidiDevices::name(int deviceId)
{
    // Lists only if nothing has been listed yet: device numbers keep the meaning they had at the
    // last count().
    if (!m_listed)
        refresh();
    if (deviceId < 0 || deviceId >= int(m_ports.size()))
        return {};
    return QString::fromStdString(m_ports[size_t(deviceId)].name);
}

std::unique_ptr<MidiOutput> RtMidiDevices::open(int deviceId, int& error)
{
    if (!m_listed)
        refresh();
    if (deviceId < 0 || deviceId >= int(m_ports.size())) {
        error = MidiError::BadDeviceId;
        return nullptr;
    }
    const Port port = m_ports[size_t(deviceId)];
    auto flag = std::make_unique<ErrorFlag>();
    auto out = makeOut(RtMidi::Api(port.api), flag.get());
    if (!out) {
        error = MidiError::Failed;
        return nullptr;
    }
    // Ports come and go: find this one again by name.
    const std::optional<unsigned> index = findPort(*out, port.index, port.name);
    if (!index) {
        error = MidiError::BadDeviceId;
        return nullptr;
    }
    try {
        out->openPort(*index, kClientName);
    } catch (const RtMidiError&) {
        flag->failed = true;
    }
    if (flag->failed || !out->isPortOpen()) {
        error = MidiError::Failed;
        return nullptr;
    }
    error = MidiError::Ok;
    return std::make_unique<PortOutput>(std::make_unique<RtMidiWriter>(std::move(out), std::move(flag)));
}

// ---- input ----

struct RtMidiInputPorts::Probe {
    RtMidi::Api api;
    ErrorFlag flag;
    std::unique_ptr<RtMidiIn> in;
    std::optional<std::chrono::steady_clock::time_point> failedAt;
};

struct RtMidiInputPorts::Open {
    std::string name;
    ErrorFlag flag;
    Receiver receive;
    std::unique_ptr<RtMidiIn> in;
};

#ifdef PENTARO_HAVE_ALSA
// The ALSA sequencer's announcements of clients and ports that come and go, read when
// the sequencer's descriptor becomes readable: no polling.
class RtMidiInputPorts::Announcements {
public:
    static std::unique_ptr<Announcements> open(std::function<void()> changed)
    {
        if (!alsaSequencerUsable())
            return nullptr;
        snd_seq_t* seq = nullptr;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
            return nullptr;
        snd_seq_set_client_name(seq, "Pentaro");
        const int port = snd_seq_create_simple_port(seq, "Annunci", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                    SND_SEQ_PORT_TYPE_APPLICATION);
        pollfd fd{};
        // One notifier watches one descriptor, so any other number is refused. Nothing owns the
        // sequencer handle yet, so a failure has to close it here.
        if (port < 0 || snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0
            || snd_seq_poll_descriptors(seq, &fd, 1, POLLIN) != 1) {
            snd_seq_close(seq);
            return nullptr;
        }
        return std::unique_ptr<Announcements>(new Announcements(seq, fd.fd, std::move(changed)));
    }
    ~Announcements() { snd_seq_close(m_seq); }

private:
    Announcements(snd_seq_t* seq, int fd, std::function<void()> changed)
        : m_seq(seq), m_notifier(fd, QSocketNotifier::Read), m_changed(std::move(changed))
    {
        // A device registers its ports one after the other: look once they are all there.
        m_settle.setSingleShot(true);
        m_settle.setInterval(SettleMs);
        QObject::connect(&m_settle, &QTimer::timeout, [this] { m_changed(); });
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { drain(); });
    }
    void drain()
    {
        snd_seq_event_t* event = nullptr;
        bool news = false;
        // The handle was opened non-blocking, so the loop ends with a negative result once the
        // queue is empty. Events of no interest are read too, or the descriptor would stay
        // readable.
        while (snd_seq_event_input(m_seq, &event) >= 0 && event) {
            switch (event->type) {
            case SND_SEQ_EVENT_CLIENT_START:
            case SND_SEQ_EVENT_CLIENT_EXIT:
            case SND_SEQ_EVENT_PORT_START:
            case SND_SEQ_EVENT_PORT_EXIT:
            case SND_SEQ_EVENT_PORT_CHANGE:
                news = true;
                break;
            default:
                break;
            }
        }
        // More news restarts the timer: at 0, 60 and 120 ms it leads to a single m_changed() at
        // about 220 ms.
        if (news)
            m_settle.start();
    }

    static constexpr int SettleMs = 100;
    snd_seq_t* m_seq;
    QSocketNotifier m_notifier;
    QTimer m_settle;
    std::function<void()> m_changed;
};
#else
class RtMidiInputPorts::Announcements {
public:
    static std::unique_ptr<Announcements> open(std::function<void()>) { return nullptr; }
};
#endif

RtMidiInputPorts::RtMidiInputPorts() = default;

RtMidiInputPorts::~RtMidiInputPorts()
{
    m_announcements.reset();
    // Each port's reader thread ends before its receiver goes.
    for (auto& open : m_open)
        open->in.reset();
}

bool RtMidiInputPorts::isListened(const QString& name)
{
    // Midi Through returns what is written to it, so listening there could bring back the
    // program's own output. The test is by prefix, which covers names with numbers after them.
    return !name.startsWith(QStringLiteral("Midi Through")) && !name.startsWith(QString::fromStdString(kClientName));
}

std::vector<RtMidiInputPorts::Port> RtMidiInputPorts::list()
{
    if (m_probes.empty()) {
        for (RtMidi::Api api : usedApis()) {
            auto probe = std::make_unique<Probe>();
            probe->api = api;
            m_probes.push_back(std::move(probe));
        }
    }
    std::vector<Port> ports;
    const auto now = std::chrono::steady_clock::now();
    for (auto& probe : m_probes) {
        // Only JACK is spaced out, because each try opens a probing client, while ALSA's check is
        // a look at a device file. A client once made is kept.
        const bool spaced = probe->api == RtMidi::UNIX_JACK && probe->failedAt
                            && now - *probe->failedAt < std::chrono::milliseconds(JackRetryMs);
        if (!probe->in && !spaced) {
            probe->in = makePort<RtMidiIn>(probe->api, &probe->flag);
            probe->failedAt.reset();
            if (!probe->in)
                probe->failedAt = now;
        }
        if (!probe->in)
            continue;
        const unsigned count = probe->in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = probe->in->getPortName(i);
            if (!name.empty() && isListened(QString::fromStdString(name)))
                ports.push_back({int(probe->api), i, name});
        }
    }
    return ports;
}

QStringList RtMidiInputPorts::names()
{
    QStringList out;
    for (const Port& port : list())
        out << QString::fromStdString(port.name);
    return out;
}

bool RtMidiInputPorts::open(const QString& name, Receiver receive)
{
    const std::string wanted = name.toStdString();
    for (const Port& port : list()) {
        if (port.name != wanted)
            continue;
        // RtMidi gets this object's raw address below; on the heap it stays put when the pointer
        // moves into m_open.
        auto open = std::make_unique<Open>();
        open->name = wanted;
        // Moved inside a loop, but each path below returns, so it happens once. A failure is final
        // too: a namesake further down the list is not tried.
        open->receive = std::move(receive);
        open->in = makePort<RtMidiIn>(RtMidi::Api(port.api), &open->flag);
        if (!open->in)
            return false;
        const std::optional<unsigned> index = findPort(*open->in, port.index, wanted);
        if (!index)
            return false;
        try {
            // System exclusive, timing and active sensing are of no use here.
            open->in->ignoreTypes(true, true, true);
            open->in->setCallback(
                [](double, std::vector<unsigned char>* message, void* data) {
                    if (!message || message->empty() || (*message)[0] < 0x80 || (*message)[0] >= 0xF0)
                        return;
                    // Packed as PortOutput takes it: 90 3C 64 becomes 0x643C90, and a two-byte
                    // message leaves the third byte 0.
                    quint32 packed = (*message)[0];
                    if (message->size() > 1)
                        packed |= quint32((*message)[1]) << 8;
                    if (message->size() > 2)
                        packed |= quint32((*message)[2]) << 16;
                    static_cast<Open*>(data)->receive(packed);
                },
                open.get());
            // Opened after the callback is in place, so that no message arrives without a
            // receiver.
            open->in->openPort(*index, kClientName);
        } catch (const RtMidiError&) {
            return false;
        }
        if (open->flag.failed || !open->in->isPortOpen())
            return false;
        m_open.push_back(std::move(open));
        return true;
    }
    return false;
}

void RtMidiInputPorts::close(const QString& name)
{
    const std::string wanted = name.toStdString();
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if ((*it)->name == wanted) {
            // A port that has gone closes without a word: its errors only set the flag.
            (*it)->in.reset();
            m_open.erase(it);
            return;
        }
    }
}

// Looks at the probes that list() made, so it has to run after list() to notice a JACK server.
// False leaves the looking to the caller.
bool RtMidiInputPorts::watch(std::function<void()> changed)
{
    // JACK announces nothing to the sequencer: with a JACK server the input looks now and then.
    for (const auto& probe : m_probes)
        if (probe->api == RtMidi::UNIX_JACK && probe->in)
            return false;
    m_announcements = Announcements::open(std::move(changed));
    return m_announcements != nullptr;
}
