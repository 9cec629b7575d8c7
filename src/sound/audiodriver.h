#pragma once

#include "midioutput.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// What an audio back end renders from: the synthesizer engine, as its audio thread sees it.
class AudioSource {
public:
    // Audio thread: fills `frames` zeroed frames, the first of them heard (or rendered) at
    // `time` on the senders' clock; NaN while the output cannot say. False once the output
    // has been silent long enough to stop.
    virtual bool render(int frames, float* left, float* right, double time) = 0;
    // Audio thread, just before the render that follows a stop: those frames go into the
    // output's empty queue now and are heard about as soon as written.
    virtual void restartedAtWrite() = 0;
    // The output stopped on its own (the server went away): it renders nothing until it
    // is resumed.
    virtual void stopped() = 0;
    // The senders' clock, in seconds.
    virtual double now() const = 0;

protected:
    ~AudioSource() = default;
};

// One way of playing the engine's sound: the desktop's sound server, ALSA, or no device
// at all for the tests and benchmarks. The engine is given the back ends to try and takes
// the first that starts; what differs between them it asks here.
class AudioDriver {
public:
    enum class Start {
        Started,
        Failed,
        // The device took the connection and then did not answer: the ones after it are
        // likely behind it too, and not tried.
        Hung,
    };

    virtual ~AudioDriver() = default;

    // Starts rendering from `source`, on a thread of the back end's own.
    virtual Start start(AudioSource& source) = 0;
    // "pulseaudio", "alsa"; empty for none.
    virtual QString name() const { return {}; }
    // Frames the source renders at a time (before start: what is asked for).
    virtual int periodFrames() const = 0;
    // From a message's moment to its sound, unless the engine is told otherwise.
    virtual int latencyFrames() const = 0;
    // How long before its moment a timed message should come.
    virtual double handOverLead() const { return MidiOutput::DefaultLead; }
    // Messages are stamped when the audio thread comes near them, not when they are sent.
    virtual bool stampsAtRender() const { return false; }
    // Without a clock of their own, the senders keep the system's steady clock; with this,
    // the back end's own time instead: the frames rendered so far, at the nominal rate.
    virtual bool keepsOwnTime() const { return false; }

    // Senders, under the engine's event lock: the engine has something to play again after
    // it stopped for silence. True when the output stood still meanwhile: its next frame is
    // then heard about as soon as it is written, and resume() starts it again once the
    // lock is let go.
    virtual bool wake() { return false; }
    virtual void resume() {}

    // Senders, under the engine's event lock: a message meant for `time`, sent at `now`.
    // True when the buffer's depth changes with it: setDeep() with deep() then, the one
    // read under the lock, the other called outside it.
    virtual bool message(double now, double time, bool startsSound)
    {
        Q_UNUSED(now);
        Q_UNUSED(time);
        Q_UNUSED(startsSound);
        return false;
    }
    virtual bool deep() const { return false; }
    virtual void setDeep(bool deep) { Q_UNUSED(deep); }

    // The buffer the device granted, in frames; 0 when it does not say.
    virtual int bufferFrames() const { return 0; }
    virtual unsigned long underruns() const { return 0; }
    // The audio thread runs with a real-time priority (the system granted it).
    virtual bool realtime() const { return false; }

    // One period, plus a margin for how early the audio thread may run relative to its
    // smoothed clock (3 ms, and at least one of the synthesizer's 64-frame blocks).
    static int periodLatency(int periodFrames, double rate)
    {
        return periodFrames + std::max(64, int(std::lround(0.003 * rate)));
    }
};

// Makes a back end for an engine rendering at `rate` frames a second.
using AudioDriverMaker = std::function<std::unique_ptr<AudioDriver>(double rate)>;
