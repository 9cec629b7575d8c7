#pragma once

#include "chorddrill.h"
#include "earcontext.h"
#include "intervaldrill.h"
#include "notedrill.h"
#include "pckeyboard.h"
#include "physicalkeys.h"

#include <QDialog>
#include <QEvent>
#include <QPointF>
#include <QPointer>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <set>

class ClickLabel;
class FunzioniMM;
class HelpService;
class MidiKeyboardNotes;
class PianoKeyboard;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPointingDevice;
class QPushButton;
class QScrollBar;

// The ear-training window: one five-octave keyboard, one prompt line, one score and one
// instrument choice shared by the note, interval and chord-type drills. The object lives
// from its first opening to the end of the program; each opening resets what it must.
class FrmInto : public QDialog, private EarKeyboard {
    Q_OBJECT
public:
    FrmInto(FunzioniMM& mm, HelpService& help, QWidget* parent = nullptr);
    ~FrmInto() override;

    // Plays an interval above middle C, as a click on its semitone number does.
    void ppSuonaInt(qint16& interval);
    void RecordAnswer(bool right);

    int helpTopic() const { return m_context.helpTopic; }
    PianoKeyboard* keyboard() const { return m_img2; }
    const NoteDrill& noteDrill() const { return m_note; }
    const IntervalDrill& intervalDrill() const { return m_interval; }
    const ChordDrill& chordDrill() const { return m_chord; }
    const PcKeyboard& pcKeyboard() const { return m_pc; }
    PhysicalKeyState& physicalKeys() { return m_keys; }
    // A sound sequence is playing: clicks wait for its end.
    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // EarKeyboard
    void ShowKey(int note, bool pressed) override;
    void ShowMarker(int key, bool shown) override;
    void ClearMarkers() override;

    void build();
    QWidget* buildIntervalPanel();
    QWidget* buildChordPanel();
    QWidget* buildInstrumentPanel();
    void buildMenus();
    void opening();
    bool closingRefused() const;
    void sync();
    // Runs a drill action; input that arrives while its sounds play is handled after it.
    template <typename Action> void act(Action&& action);
    void replayDeferred();

    void enterNoteDrill();
    void enterIntervalDrill();
    void enterChordDrill();
    void keyClicked(int key);
    void midiKeyPressed(int key, int velocity);
    void midiKeyReleased(int key);
    void setInstrument(qint32 program);

    FunzioniMM& m_mm;
    HelpService& m_help;
    EarContext m_context;
    NoteDrill m_note;
    IntervalDrill m_interval;
    ChordDrill m_chord;
    PcKeyboard m_pc;
    PhysicalKeyState m_keys;
    std::unique_ptr<MidiKeyboardNotes> m_midiNotes;
    std::set<int> m_midiSounding;   // MIDI keys held whose note-on went through

    QMenuBar* m_menuBar;
    QMenu* m_esercizio = nullptr;
    QLabel* m_lblStep;
    QLabel* m_txtResatte;
    QLabel* m_txtRerrate;
    ClickLabel* m_lblPerc;
    QLabel* m_lblOk;
    QLabel* m_lblKo;
    PianoKeyboard* m_img2;
    QPushButton* m_intoStart;
    QPushButton* m_cmdReimposta;
    ClickLabel* m_lblMod;
    QPushButton* m_cmdEsci;
    QFrame* m_frmIntervalli;
    QPushButton* m_cmdIntStart;
    ClickLabel* m_lblModo;
    std::array<ClickLabel*, IntervalDrill::kIntervals> m_lblSemi{};
    std::array<ClickLabel*, IntervalDrill::kIntervals> m_il{};
    QFrame* m_frmRacc;
    std::array<ClickLabel*, ChordDrill::kTypes> m_tipoAcc{};
    std::array<ClickLabel*, ChordDrill::kTypes> m_esclTa{};
    QPushButton* m_comdRacStart;
    QPushButton* m_cmdRes;
    ClickLabel* m_lblVt;
    QFrame* m_fr1;
    QScrollBar* m_instrS;
    QLabel* m_lblInstr;

    // A mouse event kept by value: a copy of the event itself shares its point with the
    // pointing device, so later events would move it.
    struct HeldMouse {
        QEvent::Type type;
        QPointF position, scenePosition, globalPosition;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        const QPointingDevice* device;
        quint64 timestamp;
    };
    struct Deferred {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;   // a key event
        std::optional<HeldMouse> mouse;
        int midiKey = -1;   // a MIDI keyboard's click on this key index instead
    };
    std::deque<Deferred> m_deferred;
    bool m_busy = false;
    bool m_replaying = false;
    bool m_closePending = false;
    bool m_closing = false;
};
