#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

struct EarContext;

// Note-pitch recognition: a range and a reference note chosen on the keyboard, then random
// notes of the range to be found on it.
class NoteDrill {
public:
    static inline const QColor kRightColour{192, 255, 192};
    static inline const QColor kWrongColour{255, 192, 192};

    explicit NoteDrill(EarContext& context);

    // What every opening of the window resets.
    void resetAtOpening();
    // The menu entry "Riconoscimento altezza nota" (the interval drill silences itself first).
    void enter();
    // A key clicked while the chord panel is hidden.
    void keyClicked(int key, bool intervalDrillRunning);
    void startStop();  // IntoStart
    void reimposta();  // cmdReimposta
    void toggleMode(); // lblMod, Label6
    // Another drill takes the window: Start and "Reimposta" go.
    void hideButtons() { m_startVisible = m_reimpostaVisible = false; }

    bool running() const { return m_running; }
    bool startVisible() const { return m_startVisible; }
    bool reimpostaVisible() const { return m_reimpostaVisible; }
    // Set when the reference is chosen: Start takes the focus.
    bool takeStartFocusRequest();
    QString modeGlyph() const;
    QString modeToolTip() const;
    QColor rightCountColour() const { return m_rightColour; }
    QColor wrongCountColour() const { return m_wrongColour; }

    bool NoteDrillStarted = false;
    bool NoteDrillStopped = false;
    bool RangeChosen = false;
    bool ReferencePhase = false;
    qint16 ReferenceNote = 0;
    bool CorrectColourToggle = false;
    bool WrongColourToggle = false;

private:
    void ChooseNoteRange(int key);
    void question();
    void answer(int key);
    void start();
    void stop();

    EarContext& m_c;
    bool m_running = false;
    bool m_startVisible = false;
    bool m_reimpostaVisible = false;
    bool m_focusStart = false;
    QColor m_rightColour = kRightColour;
    QColor m_wrongColour = kWrongColour;
};
