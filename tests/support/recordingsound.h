#pragma once

#include "core/helpservice.h"
#include "core/messageservice.h"
#include "sound/midioutput.h"
#include "sound/sounds.h"
#include "qtprint.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

class Clock;

// Everything the program sounds, in order, with the time it was sent.
struct SoundEvent {
    enum Kind { Open, Close, Message, Reset, MidiFileOpen, MidiFilePlay, MidiFileClose, Wave };
    Kind kind;
    double time;
    quint32 message = 0;   // Message: the packed short message; Open: the device id
    QString path;          // MidiFileOpen, Wave
    bool useDefault = false;
    double stamp = 0;      // Message, Reset: the time it was meant for (the send time unless given)
    // Message, Reset, Close: when it takes effect. An output keeps the order of sending, so
    // nothing is heard before what was sent ahead of it on the same output: the stamp, or
    // the moment of the message before when that is later.
    double heard = 0;

    int status() const { return int(message & 0xFF); }
    int data1() const { return int((message >> 8) & 0xFF); }
    int data2() const { return int((message >> 16) & 0xFF); }
};

// A recording stand-in for the MIDI devices, the intro player and the wave player.
class RecordingSound final : public MidiDevices, public MidiFilePlayer, public WavePlayer {
public:
    explicit RecordingSound(const Clock& clock) : m_clock(clock) {}

    // MidiDevices
    int count() override { return externalPorts; }
    QString name(int deviceId) override;
    std::unique_ptr<MidiOutput> open(int deviceId, int& error) override;

    // MidiFilePlayer
    bool open(const QString& path) override;
    int play() override;
    int close() override;
    QString fileErrorText(int code) override;

    // WavePlayer
    void play(const QString& path, bool useDefault) override;

    std::vector<SoundEvent> events;
    std::vector<SoundEvent> messages() const;   // short messages only
    void clear() { events.clear(); }

    int externalPorts = 0;
    bool failOpen = false;        // no output device at all
    int failSendCode = 0;         // every send fails with this code
    double lead = MidiOutput::DefaultLead;   // how far ahead the output wants timed messages
    bool midiFileMissing = false;
    int midiFilePlayError = 0;
    int midiFileCloseError = 0;

private:
    friend class RecordingOutput;
    void record(SoundEvent e, std::optional<double> stamp = std::nullopt,
                double heardAfter = -std::numeric_limits<double>::infinity());
    const Clock& m_clock;
};

class RecordingMessages final : public MessageService {
public:
    void inform(const QString& text, const QString& title = defaultTitle()) override;
    bool ask(const QString& text, const QString& title = defaultTitle()) override;
    // Takes the next of `answers` (the empty text when none is left).
    QString askText(const QString& prompt, const QString& title, const QString& initial = QString()) override;
    // Takes the next of `folders`.
    QString chooseFolder(const QString& title, const QString& start) override;
    // Takes the next of `filesToWrite`.
    QString chooseFileToWrite(const QString& title, const QString& start, const QString& filter) override;

    QStringList texts;
    QStringList titles;
    bool answerYes = true;

    QStringList answers;
    QStringList prompts;       // "prompt|title|initial" of every input box
    QStringList folders;
    QStringList filesToWrite;
    QStringList fileChoosers;   // "title|start|filter" of every file chooser
};

class RecordingHelp final : public HelpService {
public:
    void showTopic(int topic) override { topics.push_back(topic); }
    std::vector<int> topics;
};
