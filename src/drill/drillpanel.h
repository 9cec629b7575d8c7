#pragma once

#include "answerkeys.h"
#include "drillscore.h"
#include "core/pitch.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>

class FunzioniMM;
class MidiInput;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class StaffView;

// The window state of the note-reading drill.
struct DrillState {
    bool NoteSound = true;
    bool PresetLoadPending = true;
    DrillMode Mode = DrillMode::Normale;
    double NoteInterval = 2;
    QString SoundFolder;
    bool DrillRunning = false;
    quint8 Limitesup = 0;
    quint8 Limiteinf = 0;
    quint8 I = 0;
    int ShownName = 0;  // 1..7, 0 = no note drawn yet
    DrillScore Score;
    double StartTime = 0;
    double NoteShownAt = 0;
    bool AnsweredThisNote = false;
    qint16 RulerFirst = 0;
    qint16 RulerSecond = 0;
};

// The note-reading drill: grand staff with its ruler, presets, answer buttons, Start,
// live counts, statistics and the automatic mode's speed control. It announces runs;
// the main window decides what to lock.
class DrillPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kAnswerColours[7] = {
        QColor(0xFF, 0xE0, 0xC0), QColor(0xFF, 0xC0, 0x80), QColor(0xFF, 0x80, 0x00), QColor(0xFF, 0xFF, 0xC0),
        QColor(0xFF, 0xFF, 0x80), QColor(0xC0, 0xC0, 0x00), QColor(0x80, 0xFF, 0xFF)};
    static inline const QColor kStartColour{0x80, 0xFF, 0x80};
    static inline const QColor kEsciColour{0x00, 0xFF, 0x00};

    DrillPanel(FunzioniMM& mm, QWidget* parent = nullptr);

    // What the main window sets while it loads.
    void load(const QString& soundFolder);

    void setNamingStyle(NamingStyle style);
    void setNoteSound(bool noteSound) { m_state.NoteSound = noteSound; }
    void setNormalMode();
    void setAutomaticMode();

    void Nascondinote();
    void Mostranota();
    void CheckAnswer(int n);
    void StopDrill();
    void applyPreset(int entry);
    void rulerClicked(int yUnits);

    const DrillState& state() const { return m_state; }
    QPushButton* startButton() const { return m_start; }
    StaffView* staffView() const { return m_view; }

signals:
    void runningChanged(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startClicked();
    void startRun();
    void RunAutomatic();
    bool automaticPass();
    void SoundShownNote();
    void ApplyRulerRange();
    void setAnswerButtonsEnabled(bool enabled);
    void setStatisticsVisible(bool visible);
    void setAutomaticControlsVisible(bool visible);
    void sliderChanged(int value);
    void listenToMidiKeyboard();
    void midiNoteOn(int key);
    // Counts an answer of the automatic mode, the first one for the shown note.
    void countAutomaticAnswer(int answer);

    FunzioniMM& m_mm;
    DrillState m_state;
    AnswerKeys m_keys;
    // The answer of a MIDI note-on since the last automatic pass, -1 for none.
    int m_midiAnswer = -1;
    QPointer<MidiInput> m_midiInput;   // the keyboard listened to

    StaffView* m_view;
    QComboBox* m_difficolt;
    QLabel* m_intervallo;
    std::array<QPushButton*, 7> m_answers{};
    QPushButton* m_start;
    QLineEdit* m_conta;
    QLineEdit* m_er;
    QLabel* m_Lresatte;
    QLabel* m_Lrerrate;
    QLabel* m_Ridate;
    QLabel* m_Lnmostrate;
    QLabel* m_Tempoimp;
    QScrollBar* m_slider;
    QLabel* m_velocita;
    QLabel* m_lblAuto1;
    QLabel* m_lblAuto2;
};
