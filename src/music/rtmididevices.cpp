/*
 * Turns the output ports of the ALSA sequencer and JACK into numbered devices that play packed
 * short messages. refresh() keeps one listing client per back end and rebuilds a flat port list
 * whose positions are the device ids. count() rebuilds it at each call, while name() and open()
 * reuse it once listed, so an id holds until the next count(). open() makes a separate client for
 * the chosen port and hands it to an RtMidiOutput. RtMidi's errors arrive as exceptions or through
 * a callback that sets an ErrorFlag, so both ways are checked.
 */
#include "rtmididevices.h"

#include <QFileInfo>

#include <rtmidi/RtMidi.h>

#ifdef PENTARO_HAVE_JACK
#include <jack/jack.h>
#endif

#include <mutex>

namespace {
const std::string kClientName = "Pentaro";

// RtMidi reports to stderr, or throws, unless it has a callback.
struct ErrorFlag {
    bool failed = false;
};

// Warnings leave the flag alone, so they do not fail an open or a send. Once set, the flag stays
// set until it is cleared, as send() does before each message.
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
    // JackNoStartServer keeps the probe from launching a server just to find out whether one runs.
    jack_client_t* client = jack_client_open("Pentaro probe", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
#else
    return false;
#endif
}

// Returns null when the back end cannot be used. The callback keeps the flag as a raw pointer, so
// the flag must outlive the returned client.
std::unique_ptr<RtMidiOut> makeOut(RtMidi::Api api, ErrorFlag* flag)
{
    if (api == RtMidi::LINUX_ALSA && !alsaSequencerUsable())
        return nullptr;
    if (api == RtMidi::UNIX_JACK && !jackServerRunning())
        return nullptr;
    try {
        auto out = std::make_unique<RtMidiOut>(api, kClientName);
        out->setErrorCallback(onRtMidiError, flag);
        return out;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// Bytes to send, status included: 0xC5 masks to 0xC0 and gives 2, 0x93 masks to 0x90 and gives 3.
// From 0xF0 up the low bits are no channel, so the whole byte decides.
int messageLength(int status)
{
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

class RtMidiOutput final : public MidiOutput {
public:
    RtMidiOutput(std::unique_ptr<RtMidiOut> out, std::unique_ptr<ErrorFlag> flag)
        : m_out(std::move(out)), m_flag(std::move(flag)) {}
    // Members are destroyed in reverse order, which would free the flag before the client whose
    // callback points at it; close() drops the client first.
    ~RtMidiOutput() override { close(); }

    int shortMessage(quint32 packed) override
    {
        if (!m_out)
            return MidiError::InvalidHandle;
        const int status = int(packed & 0xFF);
        if (status < 0x80)
            return MidiError::Failed;
        // The status is the low byte and the data follow: 0x643C90 goes out as 90 3C 64. Data
        // bytes are cut to 7 bits, as a set top bit would mark a new status.
        const unsigned char bytes[3] = {static_cast<unsigned char>(status), static_cast<unsigned char>((packed >> 8) & 0x7F),
                                        static_cast<unsigned char>((packed >> 16) & 0x7F)};
        return send(bytes, size_t(messageLength(status)));
    }
    int reset() override
    {
        if (!m_out)
            return MidiError::InvalidHandle;
        // A failed message does not end the loop: the other channels are still silenced, and the
        // last error is returned.
        int result = MidiError::Ok;
        for (unsigned char channel = 0; channel < 16; ++channel) {
            for (unsigned char controller : {123, 120}) {   // all notes off, all sound off
                const unsigned char bytes[3] = {static_cast<unsigned char>(0xB0 | channel), controller, 0};
                if (const int r = send(bytes, 3); r != MidiError::Ok)
                    result = r;
            }
        }
        return result;
    }
    int close() override
    {
        if (!m_out)
            return MidiError::Ok;
        m_out->closePort();
        m_out.reset();
        return MidiError::Ok;
    }

private:
    int send(const unsigned char* bytes, size_t size)
    {
        // Cleared so that an earlier failure is not counted against this message.
        m_flag->failed = false;
        try {
            m_out->sendMessage(bytes, size);
        } catch (const RtMidiError&) {
            return MidiError::Failed;
        }
        return m_flag->failed ? MidiError::Failed : MidiError::Ok;
    }

    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<ErrorFlag> m_flag;
};
}

// One listing client per back end, kept so that counting ports does not create a new
// sequencer client every time.
struct RtMidiDevices::Probe {
    RtMidi::Api api;
    // Declared before the client that points at it, so it is destroyed after it.
    ErrorFlag flag;
    std::unique_ptr<RtMidiOut> out;
};

// Defined here because destroying the probes needs the complete Probe type, which the header only
// declares.
RtMidiDevices::RtMidiDevices() = default;
RtMidiDevices::~RtMidiDevices() = default;

void RtMidiDevices::refresh()
{
    if (m_probes.empty()) {
        std::vector<RtMidi::Api> apis;
        RtMidi::getCompiledApi(apis);
        for (RtMidi::Api api : apis) {
            if (api != RtMidi::LINUX_ALSA && api != RtMidi::UNIX_JACK)
                continue;
            auto probe = std::make_unique<Probe>();
            probe->api = api;
            m_probes.push_back(std::move(probe));
        }
    }
    m_ports.clear();
    for (auto& probe : m_probes) {
        // A back end that could not be opened is tried again at each refresh, so a JACK server
        // started later still appears.
        if (!probe->out)
            probe->out = makeOut(probe->api, &probe->flag);
        if (!probe->out)
            continue;
        const unsigned ports = probe->out->getPortCount();
        for (unsigned i = 0; i < ports; ++i) {
            const std::string name = probe->out->getPortName(i);
            if (!name.empty())
                m_ports.push_back({int(probe->api), i, name});
        }
    }
    m_listed = true;
}

int RtMidiDevices::count()
{
    refresh();
    return int(m_ports.size());
}

QString RtMidiDevices::name(int deviceId)
{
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
    unsigned index = port.index;
    const unsigned ports = out->getPortCount();
    if (index >= ports || out->getPortName(index) != port.name) {
        // An index equal to the port count means not found. The old index was tried first, so of
        // two ports with the same name the listed one is kept while it stays in place.
        index = ports;
        for (unsigned i = 0; i < ports; ++i) {
            if (out->getPortName(i) == port.name) {
                index = i;
                break;
            }
        }
        if (index == ports) {
            error = MidiError::BadDeviceId;
            return nullptr;
        }
    }
    try {
        out->openPort(index, kClientName);
    } catch (const RtMidiError&) {
        flag->failed = true;
    }
    if (flag->failed || !out->isPortOpen()) {
        error = MidiError::Failed;
        return nullptr;
    }
    error = MidiError::Ok;
    return std::make_unique<RtMidiOutput>(std::move(out), std::move(flag));
}
