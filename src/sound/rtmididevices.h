#pragma once

#include "midiinput.h"
#include "midioutput.h"

#include <bitset>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// Where an external port's output writes: the bytes of one message, at once.
class MidiPortWriter {
public:
    virtual ~MidiPortWriter() = default;
    // A MidiError code.
    virtual int write(const unsigned char* bytes, size_t size) = 0;
    virtual void closePort() = 0;
};

// The output on an external port. A port plays what it gets when it gets it, so a
// message meant for a later moment is held and written then, by a thread of its own;
// whatever is sent after it, meant for a moment or not, waits behind it: messages go out
// in the order they were sent. Closing ends the notes the port was left sounding.
class PortOutput final : public MidiOutput {
public:
    // `clock`: the program's monotonic seconds (default: std::chrono::steady_clock, as
    // SystemClock).
    explicit PortOutput(std::unique_ptr<MidiPortWriter> writer, std::function<double()> clock = {});
    ~PortOutput() override;
    PortOutput(const PortOutput&) = delete;
    PortOutput& operator=(const PortOutput&) = delete;

    int shortMessage(quint32 packed) override;
    int reset() override;
    int shortMessageAt(quint32 packed, double time) override;
    int resetAt(double time) override;
    int close() override;

    // Writes the held messages whose moment has come; the thread does it at each moment.
    void writeDue();
    size_t held() const;

private:
    struct Held {
        quint32 packed;   // 0: a reset
        double time;
    };
    int pass(const Held& message);
    int writeLocked(const Held& message);
    int writeBytesLocked(const unsigned char* bytes, size_t size);
    void track(const unsigned char* bytes, size_t size);
    void heldLoop();

    std::unique_ptr<MidiPortWriter> m_writer;   // null once closed
    std::function<double()> m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Held> m_held;
    std::thread m_thread;
    bool m_stop = false;
    std::bitset<16 * 128> m_sounding;   // channel * 128 + key, as the port was told
};

// External MIDI output ports through RtMidi: the ALSA sequencer's, then JACK's. A back
// end that is missing (no /dev/snd/seq, no JACK server) simply contributes no port.
class RtMidiDevices final : public MidiDevices {
public:
    RtMidiDevices();
    ~RtMidiDevices() override;

    // Lists the ports again.
    int count() override;
    QString name(int deviceId) override;
    std::unique_ptr<MidiOutput> open(int deviceId, int& error) override;

    // A port offered as an output: not the program's own input ports, or what it plays
    // would come back to it as if from a keyboard.
    static bool isListed(const QString& name);

private:
    struct Port {
        int api;
        unsigned index;
        std::string name;
    };
    struct Probe;
    void refresh();

    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<Port> m_ports;
    bool m_listed = false;
};

// The system's MIDI input sources through RtMidi, ALSA sequencer and JACK alike, leaving
// out the sequencer's echo port and the program's own ports (they would play back into
// the program what it sends). New sources are announced by the ALSA sequencer.
class RtMidiInputPorts final : public MidiInputPorts {
public:
    RtMidiInputPorts();
    ~RtMidiInputPorts() override;

    QStringList names() override;
    bool open(const QString& name, Receiver receive) override;
    void close(const QString& name) override;
    bool watch(std::function<void()> changed) override;

    // A source the program listens to: not its own ports, not the echo port.
    static bool isListened(const QString& name);
    // Asking for a JACK server that is not there costs milliseconds: looking again for
    // one is spaced out this much.
    static constexpr int JackRetryMs = 30000;

private:
    struct Probe;
    struct Open;
    class Announcements;
    struct Port {
        int api;
        unsigned index;
        std::string name;
    };
    std::vector<Port> list();

    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<std::unique_ptr<Open>> m_open;
    std::unique_ptr<Announcements> m_announcements;
};
