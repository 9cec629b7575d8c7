#pragma once

#include <QString>

// Plays one standard MIDI file (the intro tune): open by path, start without blocking,
// stop and release.
class MidiFilePlayer {
public:
    virtual ~MidiFilePlayer() = default;
    virtual bool open(const QString& path) = 0;
    virtual int play() = 0;   // 0 = started
    virtual int close() = 0;  // 0 = stopped and released
    virtual QString fileErrorText(int code) = 0;
};

// Asynchronous wave sounds; a new sound cuts the one playing.
class WavePlayer {
public:
    virtual ~WavePlayer() = default;
    // useDefault: play an audible default sound when the file cannot be played.
    virtual void play(const QString& path, bool useDefault) = 0;
};
