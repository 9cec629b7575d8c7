#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

struct EarContext;

// Interval recognition: an interval above middle C sounds, harmonically, melodically or
// both, and the student clicks its size in semitones.
class IntervalDrill {
public:
    static constexpr int kIntervals = 14;

    explicit IntervalDrill(EarContext& context);

    void resetAtOpening();
    // The menu entry "Riconoscimento intervallo" (the panel itself is the window's).
    void enter();
    void startStop();                 // CmdIntStart
    void semitoneClicked(int interval);  // LblSemi(i)
    void barClicked(int interval);    // Il(i)
    void firstBarDoubleClicked();     // Il(0)
    void toggleMode();                // lblModo, Label7
    // Silences the last interval and hides its keys (when another drill is entered).
    void silence();

    void ppSuonaInt(int interval);
    void PlayInterval(int low, int high);

    bool IntervalDrillRunning = false;
    qint16 IntervalLowNote = 0;
    qint16 IntervalHighNote = 0;
    qint16 CurrentInterval = 0;
    std::array<bool, kIntervals> IntervalExcluded{};
    quint8 IntervalPlayMode = 1;

    QString modeGlyph() const;
    QString modeToolTip() const;
    static QString barToolTip(bool excluded);

private:
    void drawInterval();
    void hideLastKeys();

    EarContext& m_c;
};
