#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

struct Settings;

// The metronome's pixel-free rules: letters to levels, tempo to interval, the
// time-signature cycle. The panel owns the widgets and the tick loop.
namespace MetronomeEngine {

constexpr int MaxBeats = 20;
constexpr int TempoMin = 20;
constexpr int TempoMax = 200;
constexpr int TempoInitial = 60;
constexpr int VolumeMax = 127;
// The device reset comes this long before each tick, leaving a short silent, dark gap.
constexpr double ResetLead = 0.1;
constexpr qint16 PercussionChannel = 10;

QColor unlitColour();
QColor levelColour(QChar letter);   // invalid for letters other than a, b, c

// Sets BeatLightColour and MetroTickNote for the letter; any other letter keeps the
// previous values. Returns whether the letter named a level.
bool applyLevel(Settings& s, QChar letter);

double beatInterval(int tempo, int multiplier);
int shownTempo(int tempo, int multiplier);

struct TimeSignatureStep {
    QString caption;
    QString pattern;
};
// The label's cycle 2/4 → 3/4 → 4/4 → 6/8 → 2/4; any other caption goes back to 2/4.
TimeSignatureStep nextTimeSignature(const QString& caption);

// The patterns whose time signature the configuration dialog leaves alone.
bool isCycleSignaturePattern(const QString& pattern);

}

// Due times of the beats on absolute deadlines: beat n of a stretch at a steady interval
// falls at anchor + n × interval, so rounding and loop overhead never accumulate.
class BeatSchedule {
public:
    BeatSchedule(double start, double interval);

    // Due time of the next beat. A new interval re-anchors at the previous beat, so the
    // next beat comes one new interval after it.
    double nextDeadline(double interval);

    // The next beat sounded at `at`. A tick delayed by more than half an interval (the
    // thread was held up) re-anchors there instead of bursting to catch up.
    void ticked(double at);

    // Starts again from `at`, as if a beat had just sounded there.
    void restart(double at);

    double interval() const { return m_interval; }

private:
    double due() const { return m_anchor + double(m_count + 1) * m_interval; }

    double m_anchor;
    double m_previous;
    double m_interval;
    qint64 m_count = 0;
};
