/*
 * Plays training notes through the one open MIDI output and runs the waits, tune and waves around
 * them. Note messages, timed or immediate, meet in send(), which records the message and its
 * result in the shared settings and reports a failure. LastNote remembers the last indexed note
 * and m_lowKey a key below 36; the training calls end both before starting another. Without a
 * successful MidiOpen(), note messages report an invalid handle, while resets and program changes
 * do nothing.
 */
#include "funzionimm.h"

#include "core/clock.h"
#include "core/messageservice.h"
#include "sounds.h"

FunzioniMM::FunzioniMM(Settings& settings, MidiDevices& devices, MidiFilePlayer& midiFile, WavePlayer& wave,
                       Clock& clock, MessageService& messages)
    : m_s(settings)
    , m_devices(devices)
    , m_midiFile(midiFile)
    , m_wave(wave)
    , m_clock(clock)
    , m_messages(messages)
{
}

FunzioniMM::~FunzioniMM() = default;

bool FunzioniMM::MidiOpen(qint32 deviceId)
{
    MidiClose();
    int error = MidiError::Ok;
    auto out = m_devices.open(deviceId, error);
    if (!out) {
        // A null output with the error still at Ok is reported as Failed, so the user is not told
        // that nothing went wrong.
        ShowMidiError(QStringLiteral("Open"), qint16(error == MidiError::Ok ? MidiError::Failed : error));
        return false;
    }
    m_out = std::move(out);
    // Handles count up from 1, because 0 stands for closed in MidiClose().
    m_s.MidiOutHandle = m_nextHandle++;
    return true;
}

void FunzioniMM::MidiClose()
{
    if (m_s.MidiOutHandle == 0)
        return;
    const int error = m_out ? m_out->close() : MidiError::Ok;
    // A failed close keeps both the output and its handle, so a later MidiClose() tries again.
    if (error != MidiError::Ok) {
        ShowMidiError(QStringLiteral("Close midi error: "), qint16(error));
        return;
    }
    m_out.reset();
    m_s.MidiOutHandle = 0;
}

void FunzioniMM::SendShortMessage(qint16 status, qint16 data1, qint16 data2)
{
    send(status, data1, data2, nullptr);
}

// A null `time` sends at once. With no output open the message is still recorded, and
// InvalidHandle is stored and shown.
void FunzioniMM::send(qint16 status, qint16 data1, qint16 data2, const double* time)
{
    // Status 144, key 60 and velocity 100 pack to 100 * 65536 + 60 * 256 + 144 = 6569104.
    m_s.LastShortMessage = qint32(packShortMessage(status, data1, data2));
    const quint32 packed = quint32(m_s.LastShortMessage);
    int result = MidiError::InvalidHandle;
    if (m_out)
        result = time ? m_out->shortMessageAt(packed, *time) : m_out->shortMessage(packed);
    m_s.LastMidiError = qint16(result);
    if (m_s.LastMidiError != 0)
        ShowMidiError(QStringLiteral("ShortMsg"), m_s.LastMidiError);
}

void FunzioniMM::NoteOn(qint16 channel, qint16 key, qint16 velocity)
{
    // Channels count from 1 here: channel 1 gives 144 (0x90), a note-on for the first MIDI
    // channel. NoteOff() uses the same status with velocity 0.
    SendShortMessage(qint16(channel + 143), key, velocity);
}

void FunzioniMM::NoteOnAt(qint16 channel, qint16 key, qint16 velocity, double time)
{
    send(qint16(channel + 143), key, velocity, &time);
}

void FunzioniMM::NoteOff(qint16 channel, qint16 key)
{
    SendShortMessage(qint16(channel + 143), key, 0);
}

void FunzioniMM::NoteOffAt(qint16 channel, qint16 key, double time)
{
    send(qint16(channel + 143), key, 0, &time);
}

HandOver FunzioniMM::handOver(Clock& clock, Phrase phrase) const
{
    return HandOver(clock, phrase == Phrase::Sequence && m_out ? m_out->handOverLead() : HandOverLead);
}

void FunzioniMM::ProgramChange(qint32 program)
{
    // Program 5 gives 5 * 256 + 192 = 1472, on the first channel. Unlike send(), this neither
    // records the message nor reports its result.
    if (m_out)
        m_out->shortMessage(quint32(program * 256 + 0xC0));
}

void FunzioniMM::ShowMidiError(const QString& operation, qint16 code)
{
    m_messages.inform(QStringLiteral("Operation:") + operation + QStringLiteral("\r\n") + m_devices.errorText(code));
}

void FunzioniMM::MidiReset()
{
    if (m_out)
        m_out->reset();
}

void FunzioniMM::MidiResetAt(double time)
{
    if (m_out)
        m_out->resetAt(time);
}

void FunzioniMM::silenceLowKey(const double* time)
{
    if (m_lowKey > 0) {
        send(qint16(1 + 143), m_lowKey, 0, time);
        m_lowKey = 0;
    }
}

void FunzioniMM::PlayTrainingNote(qint16 note)
{
    playTrainingNote(note, nullptr);
}

void FunzioniMM::PlayTrainingNoteAt(qint16 note, double time)
{
    playTrainingNote(note, &time);
}

// A `note` of -1 only releases, 0 and up plays that index (0 is key 36), and anything below -1
// draws an index from RangeLow to RangeHigh.
void FunzioniMM::playTrainingNote(qint16 note, const double* time)
{
    const qint16 noteOn = qint16(1 + 143);
    if (note == -1) {
        silenceLowKey(time);
        send(noteOn, qint16(m_s.LastNote + 36), 0, time);
        return;
    }
    if (note >= 0) {
        silenceLowKey(time);
        if (m_s.LastNote > -1)
            send(noteOn, qint16(m_s.LastNote + 36), 0, time);
        send(noteOn, qint16(note + 36), 100, time);
        m_s.LastNote = note;
        return;
    }
    m_s.CurrentNote = qint16(m_random.drawInRange(m_s.RangeLow, m_s.RangeHigh));
    silenceLowKey(time);
    if (m_s.LastNote > -1)
        send(noteOn, qint16(m_s.LastNote + 36), 0, time);
    send(noteOn, qint16(m_s.CurrentNote + 36), 100, time);
    m_s.TrainingNotePlayed = true;
    m_s.LastNote = m_s.CurrentNote;
    if (m_s.MelodicIntervalMode == 1) {
        // Held against its own deadline, the release handed over ahead of it; the window
        // repaints meanwhile.
        const double release = (time ? *time : m_clock.now()) + 0.9;
        m_s.WaitStart = m_clock.secondsSinceMidnight();
        // For a note begun at 10.0 the release is due at 10.9 and handed over at about 10.87, 0.03
        // s ahead; the second wait then holds the call until 10.9.
        handOver(Phrase::Question).waitFor(release);
        NoteOffAt(1, qint16(m_s.LastNote + 36), release);
        m_clock.runEventsUntil(release);
    }
}

void FunzioniMM::PlayTrainingKey(qint16 midiKey)
{
    playTrainingKey(midiKey, nullptr);
}

void FunzioniMM::PlayTrainingKeyAt(qint16 midiKey, double time)
{
    playTrainingKey(midiKey, &time);
}

void FunzioniMM::playTrainingKey(qint16 midiKey, const double* time)
{
    // Lower keys cannot go through the index: 35 would become -1, a plain release, and 34 would
    // become -2, a random draw.
    if (midiKey >= 36) {
        playTrainingNote(qint16(midiKey - 36), time);
        return;
    }
    const qint16 noteOn = qint16(1 + 143);
    silenceLowKey(time);
    if (m_s.LastNote > -1)
        send(noteOn, qint16(m_s.LastNote + 36), 0, time);
    send(noteOn, midiKey, 100, time);
    // Kept apart from LastNote, which holds indexes; the next training note or key ends it through
    // silenceLowKey().
    m_lowKey = midiKey;
}

qint16 FunzioniMM::RandomInRange(qint16 low, qint16 high)
{
    if (low == high)
        return low;
    return qint16(m_random.drawInRange(low, high));
}

void FunzioniMM::Wait(double seconds)
{
    // Zero, negative and too long waits return at once: 9.9 waits, 10 does not.
    if (seconds <= 0 || seconds >= 10)
        return;
    m_s.WaitStart = m_clock.secondsSinceMidnight();
    // Measured on the monotonic clock, so a wait across midnight still lasts its time.
    m_clock.sleepUntil(m_clock.now() + seconds);
}

void FunzioniMM::OpenMidiFile(const QString& path)
{
    if (!m_midiFile.open(path))
        m_s.MidiFileOpenFailed = true;
}

void FunzioniMM::PlayMidiFile()
{
    const int error = m_midiFile.play();
    if (error != 0)
        m_messages.inform(QStringLiteral("Play file midi error: ") + m_midiFile.fileErrorText(error));
}

void FunzioniMM::CloseMidiFile()
{
    const int error = m_midiFile.close();
    if (error != 0)
        m_messages.inform(QStringLiteral("Close file midi error: ") + m_midiFile.fileErrorText(error));
}

void FunzioniMM::PlayWave(const QString& path)
{
    m_wave.play(path, true);
}

void FunzioniMM::PlayWaveNoDefault(const QString& path)
{
    m_wave.play(path, false);
}

void FunzioniMM::SetInstrument(qint32 program)
{
    // Stored first, so the choice is kept even when no output is open to take it.
    m_s.Instrument = program;
    ProgramChange(program);
}
