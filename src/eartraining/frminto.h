#pragma once

#include "chorddrill.h"
#include "earcontext.h"
#include "frmintolayout.h"
#include "heldinput.h"
#include "core/inputhold.h"
#include "intervaldrill.h"
#include "notedrill.h"
#include "core/pckeyboard.h"
#include "core/physicalkeys.h"

#include <QDialog>

#include <memory>
#include <set>

class FunzioniMM;
class HelpService;
class MidiKeyboardNotes;

// The ear-training window: one five-octave keyboard, one prompt line, one score and one
// instrument choice shared by the note, interval and chord-type drills. The object lives
// from its first opening to the end of the program; each opening resets what it must.
class FrmInto : public QDialog, private EarKeyboard, private FrmIntoLayout {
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
    bool isBusy() const { return m_input.held(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // EarKeyboard
    void ShowKey(int note, bool pressed) override;
    void ShowMarker(int key, bool shown) override;
    void ClearMarkers() override;

    // The controls to the drills and the menus.
    void wire();
    void opening();
    bool closingRefused() const;
    void sync();
    // Runs a drill action; input that arrives while its sounds play is handled after it.
    template <typename Action> void act(Action&& action);
    void letHeldInputThrough();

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

    // Held from a drill action's start to its end; its clicks, keys and MIDI keys are
    // handled afterwards in the order they came.
    InputHold m_input;
    HeldInput m_heldInput;
    bool m_closePending = false;
    bool m_closing = false;
};
