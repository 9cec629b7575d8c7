#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// Result codes of the MIDI output layer; 0 is success.
namespace MidiError {
enum : int {
    Ok = 0,
    Failed = 1,
    BadDeviceId = 2,
    Allocated = 4,
    InvalidHandle = 5,
    NoAudioDevice = 6,
    NoMemory = 7,
};
QString text(int code);
}

// One open output device. Messages are 32-bit short messages: status in the low byte,
// then the two data bytes.
class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    virtual int shortMessage(quint32 packed) = 0;
    // All notes off and sound off on every channel.
    virtual int reset() = 0;
    // As if sent at `time` on the program's clock, a moment ago: an output that stamps its
    // messages places it by that time, so a late wake-up of the sender does not show.
    virtual int shortMessageAt(quint32 packed, double time)
    {
        Q_UNUSED(time);
        return shortMessage(packed);
    }
    virtual int resetAt(double time)
    {
        Q_UNUSED(time);
        return reset();
    }
    // Timed messages (ticks, melody notes) are handed over this long before their moment,
    // stamped with it: an output that stamps them then has them in time whatever its
    // buffer and however late the sending thread wakes.
    static constexpr double DefaultLead = 0.03;
    virtual double handOverLead() const { return DefaultLead; }
    virtual int close() = 0;
};

// The devices the program can open: -1 is the built-in synthesizer, 0..count()-1 the
// external ports.
class MidiDevices {
public:
    virtual ~MidiDevices() = default;
    virtual int count() = 0;
    virtual QString name(int deviceId) = 0;
    virtual std::unique_ptr<MidiOutput> open(int deviceId, int& error) = 0;
    // The back end may know more about a failure than the code says.
    virtual QString errorText(int code) { return MidiError::text(code); }
};

inline quint32 packShortMessage(int status, int data1, int data2)
{
    return quint32(((data2 * 256) + data1) * 256 + status);
}
