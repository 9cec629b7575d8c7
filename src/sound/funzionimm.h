#pragma once

#include "handover.h"
#include "midioutput.h"
#include "core/random.h"
#include "core/settings.h"

#include <QString>

#include <memory>

class Clock;
class MessageService;
class MidiInput;
class MidiFilePlayer;
class WavePlayer;

// The shared sound routines every window calls: MIDI output, training notes, waits,
// random draws, the intro tune and the feedback waves.
class FunzioniMM {
public:
    // The lead of an output that asks for no other (an external port), and of a question's
    // notes.
    static constexpr double HandOverLead = MidiOutput::DefaultLead;
    // What a phrase of timed messages is, for how far ahead of their moments they go out.
    enum class Phrase {
        // A sequence that plays on by itself (a metronome, a melody): as far ahead as the
        // open output asks, so that the sound server can keep a deep buffer meanwhile.
        Sequence,
        // A question the student answers on a key (a drill's notes): the short lead, which
        // keeps the output ready for the key.
        Question,
    };
    // When to hand over the messages of a phrase, waiting on `clock` (the window's).
    HandOver handOver(Clock& clock, Phrase phrase = Phrase::Sequence) const;
    HandOver handOver(Phrase phrase = Phrase::Sequence) const { return handOver(m_clock, phrase); }

    FunzioniMM(Settings& settings, MidiDevices& devices, MidiFilePlayer& midiFile, WavePlayer& wave, Clock& clock,
               MessageService& messages);
    ~FunzioniMM();

    Settings& settings() { return m_s; }
    Clock& clock() { return m_clock; }
    MessageService& messages() { return m_messages; }
    MidiDevices& devices() { return m_devices; }
    // The MIDI keyboard's input, when the program listens to one; windows take its notes.
    MidiInput* midiInput() const { return m_midiInput; }
    void setMidiInput(MidiInput* input) { m_midiInput = input; }

    bool MidiOpen(qint32 deviceId);
    void MidiClose();
    void SendShortMessage(qint16 status, qint16 data1, qint16 data2);
    void NoteOn(qint16 channel, qint16 key, qint16 velocity);
    // A note-on meant for `time`: the metronome's ticks keep their beat even when the loop
    // wakes a little late.
    void NoteOnAt(qint16 channel, qint16 key, qint16 velocity, double time);
    void NoteOff(qint16 channel, qint16 key);
    void NoteOffAt(qint16 channel, qint16 key, double time);
    void ProgramChange(qint32 program);
    void ShowMidiError(const QString& operation, qint16 code);
    // All notes off on the open device; silently nothing when none is open.
    void MidiReset();
    void MidiResetAt(double time);

    // A random note of melodic mode is held 0.9 s, letting window events through meanwhile.
    void PlayTrainingNote(qint16 note);
    // The same, its messages meant for `time` (now or a moment ago).
    void PlayTrainingNoteAt(qint16 note, double time);
    // The three positions below C2 have no note index; they sound their own keys.
    void PlayTrainingKey(qint16 midiKey);
    void PlayTrainingKeyAt(qint16 midiKey, double time);
    qint16 RandomInRange(qint16 low, qint16 high);
    float Rnd() { return m_random.next(); }
    RandomGenerator& random() { return m_random; }
    void Wait(double seconds);

    void OpenMidiFile(const QString& path);
    void PlayMidiFile();
    void CloseMidiFile();

    void PlayWave(const QString& path);           // falls back to the default sound
    void PlayWaveNoDefault(const QString& path);  // silent when the file is missing

    // Instrument = program, then the program change.
    void SetInstrument(qint32 program);

private:
    void send(qint16 status, qint16 data1, qint16 data2, const double* time);
    void silenceLowKey(const double* time);
    void playTrainingNote(qint16 note, const double* time);
    void playTrainingKey(qint16 midiKey, const double* time);

    Settings& m_s;
    MidiDevices& m_devices;
    MidiFilePlayer& m_midiFile;
    WavePlayer& m_wave;
    Clock& m_clock;
    MessageService& m_messages;
    RandomGenerator m_random;
    std::unique_ptr<MidiOutput> m_out;
    qint32 m_nextHandle = 1;
    qint16 m_lowKey = 0;
    MidiInput* m_midiInput = nullptr;
};
