#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

// The program-wide settings: one instance owned by the program, passed by reference.
// Nothing here is saved; every run starts from these values.
struct Settings {
    qint32 Instrument = 16;

    qint32 MidiOutHandle = 0;
    qint16 LastMidiError = 0;
    qint32 LastShortMessage = 0;

    qint16 RangeLow = 0;
    qint16 RangeHigh = 0;
    qint16 CurrentNote = 0;
    qint16 LastNote = 0;
    bool TrainingNotePlayed = false;
    quint8 MelodicIntervalMode = 0;
    double WaitStart = 0;

    bool MidiFileOpenFailed = false;

    qint32 EarTrainingMode = 0;
    bool RequestIntervalDrill = false;
    bool RequestChordDrill = false;
    qint16 ChordLow = 0;
    qint16 ChordHigh = 0;
    qint16 ChordRoot = 0;
    qint16 ChordThird = 0;
    qint16 ChordFifth = 0;
    qint16 ChordType = 0;

    bool MetronomeRunning = false;
    double BeatInterval = 1.0;
    qint16 TempoMultiplier = 1;
    qint16 MetronomeVolume = 127;
    QString AccentPattern = QStringLiteral("ab");
    QString TimeSignature = QStringLiteral("2/4");
    qint16 MetroNoteA = 76;
    qint16 MetroNoteB = 85;
    qint16 MetroNoteC = 33;
    quint8 MetroChoiceA = 8;
    quint8 MetroChoiceB = 9;
    quint8 MetroChoiceC = 1;
    qint16 MetroTickNote = 0;
    QColor BeatLightColour;

    QString MelodyFolder;
    // The folder that stands for the diskette; empty: the platform's floppy mount point.
    // Chosen by the student for the run, never saved.
    QString RemovableFolder;
};

// 16-bit counters stop at the top of their range instead of wrapping negative.
inline void saturatingIncrement(qint16& counter)
{
    if (counter < 32767)
        ++counter;
}
