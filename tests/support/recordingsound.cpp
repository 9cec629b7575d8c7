/*
 * Takes the place of the MIDI outputs, the MIDI file player, the wave player and the user dialogs,
 * noting what is asked of them instead of doing it. Sound requests go into one list of events in
 * the order of the calls, dated by the clock, and an opened output writes to that same list
 * through a reference, so the RecordingSound must outlive it. A request set to fail returns its
 * error and leaves no event. The dialogs keep the texts shown and answer from lists filled
 * beforehand.
 */
#include "recordingsound.h"

#include "core/clock.h"

#include <algorithm>

class RecordingOutput final : public MidiOutput {
public:
    explicit RecordingOutput(RecordingSound& sound) : m_sound(sound) {}
    int shortMessage(quint32 packed) override
    {
        // A failed send returns before recording, so it does not move the time later messages are
        // heard either. reset() and close() ignore this code.
        if (m_sound.failSendCode != 0)
            return m_sound.failSendCode;
        record({SoundEvent::Message, 0, packed});
        return 0;
    }
    int reset() override
    {
        record({SoundEvent::Reset, 0});
        return 0;
    }
    int shortMessageAt(quint32 packed, double time) override
    {
        if (m_sound.failSendCode != 0)
            return m_sound.failSendCode;
        record({SoundEvent::Message, 0, packed}, time);
        return 0;
    }
    int resetAt(double time) override
    {
        record({SoundEvent::Reset, 0}, time);
        return 0;
    }
    double handOverLead() const override { return m_sound.lead; }
    int close() override
    {
        record({SoundEvent::Close, 0});
        return 0;
    }

private:
    void record(SoundEvent e, std::optional<double> stamp = std::nullopt)
    {
        // The recording works out when the event is heard, and the next line reads it back from
        // the end of the list, so nothing may be recorded between the two.
        m_sound.record(std::move(e), stamp, m_lastHeard);
        m_lastHeard = m_sound.events.back().heard;
    }

    RecordingSound& m_sound;
    // Kept for each output, so one never delays another; minus infinity lets the first event be
    // heard at its own stamp.
    double m_lastHeard = -std::numeric_limits<double>::infinity();
};

// Without a stamp an event counts as due now. It is never heard before the output's previous one:
// after a message stamped 2.0, one stamped 1.5 is heard at 2.0, which keeps the order of sending.
void RecordingSound::record(SoundEvent e, std::optional<double> stamp, double heardAfter)
{
    e.time = m_clock.now();
    e.stamp = stamp.value_or(e.time);
    e.heard = std::max(e.stamp, heardAfter);
    events.push_back(std::move(e));
}

QString RecordingSound::name(int deviceId)
{
    return deviceId < 0 ? QStringLiteral("Sintetizzatore interno") : QStringLiteral("Porta %1").arg(deviceId);
}

std::unique_ptr<MidiOutput> RecordingSound::open(int deviceId, int& error)
{
    // Tested before the device number, so even a bad number reports a missing device.
    if (failOpen) {
        error = MidiError::NoAudioDevice;
        return nullptr;
    }
    // -1 is the built-in synthesizer, external ports count from 0: with two of them, -1, 0 and 1
    // open and 2 is refused.
    if (deviceId < -1 || deviceId >= externalPorts) {
        error = MidiError::BadDeviceId;
        return nullptr;
    }
    // The number is stored unsigned, so -1 appears in the event as 0xFFFFFFFF.
    record({SoundEvent::Open, 0, quint32(deviceId)});
    error = MidiError::Ok;
    return std::make_unique<RecordingOutput>(*this);
}

bool RecordingSound::open(const QString& path)
{
    if (midiFileMissing)
        return false;
    record({SoundEvent::MidiFileOpen, 0, 0, path});
    return true;
}

int RecordingSound::play()
{
    if (midiFilePlayError)
        return midiFilePlayError;
    record({SoundEvent::MidiFilePlay, 0});
    return 0;
}

int RecordingSound::close()
{
    if (midiFileCloseError)
        return midiFileCloseError;
    record({SoundEvent::MidiFileClose, 0});
    return 0;
}

QString RecordingSound::fileErrorText(int code)
{
    return QStringLiteral("errore %1").arg(code);
}

void RecordingSound::play(const QString& path, bool useDefault)
{
    record({SoundEvent::Wave, 0, 0, path, useDefault});
}

std::vector<SoundEvent> RecordingSound::messages() const
{
    std::vector<SoundEvent> out;
    for (const auto& e : events)
        if (e.kind == SoundEvent::Message)
            out.push_back(e);
    return out;
}

void RecordingMessages::inform(const QString& text, const QString& title)
{
    texts << text;
    titles << title;
}

bool RecordingMessages::ask(const QString& text, const QString& title)
{
    texts << text;
    titles << title;
    return answerYes;
}

QString RecordingMessages::askText(const QString& prompt, const QString& title, const QString& initial)
{
    // The question is kept as one string with its parts joined by bars. Answers are used up from
    // the front, and a null string is returned once none are left.
    prompts << prompt + QLatin1Char('|') + title + QLatin1Char('|') + initial;
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString RecordingMessages::chooseFolder(const QString& title, const QString& start)
{
    prompts << title + QLatin1Char('|') + start;
    return folders.isEmpty() ? QString() : folders.takeFirst();
}

QString RecordingMessages::chooseFileToWrite(const QString& title, const QString& start, const QString& filter)
{
    fileChoosers << title + QLatin1Char('|') + start + QLatin1Char('|') + filter;
    return filesToWrite.isEmpty() ? QString() : filesToWrite.takeFirst();
}
