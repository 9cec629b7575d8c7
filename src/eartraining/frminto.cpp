/*
 * Joins the note, interval and chord drills to one window: mouse, computer-key and MIDI-key input
 * becomes drill actions, and the drills' state is painted back on the widgets. Drill actions from
 * the controls run inside act(), which holds further clicks while the sounds play, then calls
 * sync() and replays what was held. The drills reach the on-screen keyboard through the
 * EarKeyboard overrides and share score, prompt and menu state through m_context. The object
 * outlives its closings, so controls are connected once in the constructor, while opening() resets
 * the state at each showing.
 */
#include "frminto.h"

#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"
#include "sound/funzionimm.h"
#include "core/helpkey.h"
#include "core/helpservice.h"
#include "core/instruments.h"
#include "sound/midiinput.h"
#include "resources/pianokeyboard.h"
#include "core/settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The caption names what the next click will do, so a running drill shows Stop.
void paintStartStop(QPushButton* b, bool running)
{
    b->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    setBackgroundColour(b, running ? EarColours::kStop : EarColours::kStart);
}

}

// The drills are constructed from m_context and m_heldInput from m_input, so those two must stay
// declared first in the header. m_context receives this window as its keyboard before build() has
// made a widget, so ShowKey() and its siblings must not be called until the body has run.
FrmInto::FrmInto(FunzioniMM& mm, HelpService& help, QWidget* parent)
    : QDialog(parent)
    , m_mm(mm)
    , m_help(help)
    , m_context(mm, *this)
    , m_note(m_context)
    , m_interval(m_context)
    , m_chord(m_context)
    , m_pc(PcKeyboard::kEarTraining,
           {.noteOn =
                [this](int note, int velocity) {
                    m_mm.NoteOn(1, qint16(note), qint16(velocity));
                    // Tells m_pc whether the note-on went through; a non-zero LastMidiError gives
                    // false.
                    return m_mm.settings().LastMidiError == 0;
                },
            .noteOff = [this](int note) { m_mm.NoteOff(1, qint16(note)); },
            .show = [this](int note, bool lit) { ShowKey(note, lit); }})
    , m_heldInput(*this, m_input,
                  [](const QKeyEvent& key) { return PhysicalKeys::pianoOffset(PhysicalKeys::identify(key)) >= 0; })
{
    setObjectName(QStringLiteral("frmInto"));
    setWindowTitle(QStringLiteral("Riconoscimento altezza nota / intervallo / tipo accordo"));
    setModal(true);
    // wire() dereferences the widgets that build() creates, so this order is fixed.
    build(*this);
    wire();
    // Lets a drill repaint the window in the middle of an action, before act() reaches its own
    // sync().
    m_context.refresh = [this] { sync(); };
    m_keys.setScope(this);
    connect(&m_keys, &PhysicalKeyState::pressed, this, [this](PhysicalKey key) { m_pc.press(key); });
    connect(&m_keys, &PhysicalKeyState::released, this, [this](PhysicalKey key) { m_pc.release(key); });
    // A MIDI keyboard's key sounds as the computer keys do and counts as a click on that key.
    m_midiNotes = std::make_unique<MidiKeyboardNotes>(
        mm.midiInput(), this, [this](int key, int velocity) { midiKeyPressed(key, velocity); },
        [this](int key) { midiKeyReleased(key); });
}

FrmInto::~FrmInto() = default;

// Must run once only: a second call would double the connections, and one click on Start would
// start and stop the drill.
void FrmInto::wire()
{
    connect(m_mnuNota, &QAction::triggered, this, [this] { act([this] { enterNoteDrill(); }); });
    connect(m_mnuRint, &QAction::triggered, this, [this] { act([this] { enterIntervalDrill(); }); });
    connect(m_mnuRicTa, &QAction::triggered, this, [this] { act([this] { enterChordDrill(); }); });
    connect(m_mnuPiano, &QAction::triggered, this, [this] { setInstrument(0); });
    connect(m_mnuOrgano, &QAction::triggered, this, [this] { setInstrument(16); });
    // The blocker keeps setValue() from reaching the valueChanged handler below, which would set
    // the same instrument again. That handler also writes the caption, so the caption is written
    // here by hand.
    connect(m_mnuSs, &QAction::triggered, this, [this] {
        const QSignalBlocker block(m_instrS);
        m_instrS->setValue(m_mm.settings().Instrument);
        m_lblInstr->setText(instrumentCaption(m_mm.settings().Instrument));
        m_fr1->show();
    });
    // The topic is passed as a function, not a value, so that it can follow m_context.helpTopic
    // when the drill changes.
    bindHelpKey(*this, m_help, [this] { return m_context.helpTopic; });

    // k is already an index on the drawn keyboard, so unlike in ShowKey() no first note is
    // subtracted.
    connect(m_img2, &PianoKeyboard::pressed, this, [this](int k) { m_img2->setKeyLit(k, true); });
    connect(m_img2, &PianoKeyboard::released, this, [this](int k) { m_img2->setKeyLit(k, false); });
    connect(m_img2, &PianoKeyboard::clicked, this, &FrmInto::keyClicked);
    connect(m_img2, &PianoKeyboard::middleCMarkDoubleClicked, this, [this] { m_pc.nextOctave(); });
    connect(m_lblPerc, &ClickLabel::doubleClicked, this, [this] { m_pc.nextOctave(); });
    connect(m_intoStart, &QPushButton::clicked, this, [this] { act([this] { m_note.startStop(); }); });
    connect(m_cmdReimposta, &QPushButton::clicked, this, [this] { act([this] { m_note.reimposta(); }); });
    connect(m_cmdEsci, &QPushButton::clicked, this, &QWidget::close);
    for (ClickLabel* l : {m_label6, m_lblMod})
        connect(l, &ClickLabel::clicked, this, [this] { act([this] { m_note.toggleMode(); }); });

    // The index is captured by value because the loop is long over when a click arrives.
    for (int i = 0; i < IntervalDrill::kIntervals; ++i) {
        connect(m_lblSemi[size_t(i)], &ClickLabel::clicked, this,
                [this, i] { act([this, i] { m_interval.semitoneClicked(i); }); });
        connect(m_il[size_t(i)], &ClickLabel::clicked, this, [this, i] { act([this, i] { m_interval.barClicked(i); }); });
    }
    connect(m_il[0], &ClickLabel::doubleClicked, this, [this] { act([this] { m_interval.firstBarDoubleClicked(); }); });
    connect(m_cmdIntStart, &QPushButton::clicked, this, [this] { act([this] { m_interval.startStop(); }); });
    for (ClickLabel* l : {m_label7, m_lblModo})
        connect(l, &ClickLabel::clicked, this, [this] { act([this] { m_interval.toggleMode(); }); });

    for (int t = 0; t < ChordDrill::kTypes; ++t) {
        connect(m_tipoAcc[size_t(t)], &ClickLabel::clicked, this, [this, t] { act([this, t] { m_chord.typeClicked(t); }); });
        connect(m_esclTa[size_t(t)], &ClickLabel::clicked, this, [this, t] { act([this, t] { m_chord.barClicked(t); }); });
    }
    connect(m_comdRacStart, &QPushButton::clicked, this, [this] { act([this] { m_chord.startStop(); }); });
    connect(m_cmdRes, &QPushButton::clicked, this, [this] { act([this] { m_chord.newRange(); }); });
    for (ClickLabel* l : {m_lblModoVt, m_lblVt})
        connect(l, &ClickLabel::clicked, this, [this] { act([this] { m_chord.toggleShowKeys(); }); });

    connect(m_instrS, &QScrollBar::valueChanged, this, [this](int value) {
        m_mm.SetInstrument(value);
        m_lblInstr->setText(instrumentCaption(value));
    });
    connect(m_cmdOk, &QPushButton::clicked, m_fr1, &QWidget::hide);
}

// The bar is moved last and under a blocker; otherwise its valueChanged would call SetInstrument()
// a second time.
void FrmInto::setInstrument(qint32 program)
{
    m_mm.SetInstrument(program);
    m_lblInstr->setText(instrumentCaption(program));
    const QSignalBlocker block(m_instrS);
    m_instrS->setValue(program);
}

void FrmInto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Resetting then would wipe the score of a drill in progress.
    if (!event->spontaneous())
        opening();
}

void FrmInto::opening()
{
    Settings& s = m_mm.settings();
    // What the window shows anew at every opening.
    m_frmIntervalli->hide();
    m_frmRacc->hide();
    m_fr1->hide();
    m_img2->clearLights();
    m_img2->clearMarkers();
    m_context.score.reset();
    m_context.score.clearLight();
    m_context.exerciseMenuEnabled = true;
    m_context.esciVisible = true;
    // A close request left from the previous showing would otherwise shut the window after its
    // first action.
    m_closePending = false;

    // Load.
    m_note.resetAtOpening();
    m_interval.resetAtOpening();
    m_chord.resetAtOpening();
    // Both ranges go back to -1, which is no MIDI note, and the prompt asks for the first limit
    // again.
    s.RangeLow = s.RangeHigh = s.ChordLow = s.ChordHigh = -1;
    s.MelodicIntervalMode = 0;
    m_context.prompt = EarTexts::kFirstLimit;
    m_context.helpTopic = s.EarTrainingMode;

    // Activation.
    m_note.NoteDrillStopped = false;
    // An interval request only shows its panel here, while a chord request runs the full entry.
    // With both set the chord panel wins, because enterChordDrill() hides the interval panel.
    if (s.RequestIntervalDrill)
        m_frmIntervalli->show();
    if (s.RequestChordDrill)
        enterChordDrill();
    m_pc.KeyboardBase = 48;
    m_keys.setActive(true);
    sync();
    // Comes after sync(), which may hand the focus to Start.
    m_img2->setFocus();
}

// Closing is refused while a drill runs and also while the prompt asks for the reference note.
// That last state is recognised by the prompt's text, so kReference must differ from the other
// prompts.
bool FrmInto::closingRefused() const
{
    return m_note.running() || m_interval.IntervalDrillRunning || m_chord.running()
        || m_context.prompt == EarTexts::kReference;
}

void FrmInto::closeEvent(QCloseEvent* event)
{
    // A drill action is still on the call stack, waiting for its sounds. The wish to close is
    // kept, and letHeldInputThrough() carries it out when the action has ended.
    if (m_input.held()) {
        m_closePending = true;
        event->ignore();
        return;
    }
    if (closingRefused()) {
        event->ignore();
        return;
    }
    Settings& s = m_mm.settings();
    m_keys.setActive(false);  // releases every held key
    // An example interval or a reference note may still sound: the window leaves silence.
    if (s.LastNote >= 0)
        m_context.playTrainingNote(-1);
    if (m_interval.IntervalLowNote > 0)
        m_interval.silence();
    m_interval.IntervalDrillRunning = false;
    // A request left set would bring its drill up again at the next opening.
    s.RequestIntervalDrill = false;
    s.RequestChordDrill = false;
    // QDialog::closeEvent() calls reject() on a visible dialog; the flag sends that call to the
    // base class instead of back into close().
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

// Escape takes the path reject(), close(), closeEvent(), then reject() again with m_closing set,
// and only this last call hides the dialog.
void FrmInto::reject()
{
    // Escape closes as the close box does, under the same rule.
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void FrmInto::enterNoteDrill()
{
    m_note.enter();
    m_frmIntervalli->hide();
    m_frmRacc->hide();
    m_interval.silence();
}

void FrmInto::enterIntervalDrill()
{
    m_interval.enter();
    m_frmRacc->hide();
    m_frmIntervalli->show();
    m_note.hideButtons();
}

// Also called straight from opening(), outside act(), so it must not count on input being held.
void FrmInto::enterChordDrill()
{
    m_chord.enter();
    m_frmRacc->show();
    m_frmIntervalli->hide();
    m_note.hideButtons();
    m_interval.silence();
}

// Takes an index on the drawn keyboard, from the mouse or from midiKeyPressed(). The visible chord
// panel decides who gets the key; otherwise the note drill gets it and is told whether the
// interval drill is running.
void FrmInto::keyClicked(int key)
{
    act([this, key] {
        if (m_frmRacc->isVisible())
            m_chord.keyClicked(key);
        else
            m_note.keyClicked(key, m_interval.IntervalDrillRunning);
    });
}

void FrmInto::midiKeyPressed(int key, int velocity)
{
    m_mm.NoteOn(1, qint16(key), qint16(velocity));
    // Only keys whose note-on went through are remembered, so that midiKeyReleased() ignores the
    // others. The keyboard wants an index: with a first note of 36, MIDI key 60 is key 24.
    if (m_mm.settings().LastMidiError == 0) {
        m_midiSounding.insert(key);
        m_img2->setKeyLit(key - m_img2->firstNote(), true);
    }
    // A click on its key, even when no note sounded; it waits for a sound sequence to end,
    // as a mouse click does.
    m_input.admit([this, index = key - m_img2->firstNote()] { keyClicked(index); });
}

void FrmInto::midiKeyReleased(int key)
{
    if (m_midiSounding.erase(key) == 0)
        return;
    m_img2->setKeyLit(key - m_img2->firstNote(), false);
    // On one channel a note-off ends every note of its pitch: a drill's note of the same
    // pitch, or a computer key's, is left to end with theirs.
    if (!m_context.sounds(key) && !m_pc.sounds(key))
        m_mm.NoteOff(1, qint16(key));
}

// The lambda holds its own copy of the number, so the caller's variable stays unchanged.
void FrmInto::ppSuonaInt(qint16& interval)
{
    act([this, interval] { m_interval.ppSuonaInt(interval); });
}

void FrmInto::RecordAnswer(bool right)
{
    m_context.score.RecordAnswer(right);
    sync();
}

// Takes a MIDI note and turns it into a key index; ShowMarker() is given the index itself.
void FrmInto::ShowKey(int note, bool pressed)
{
    m_img2->setKeyLit(note - m_img2->firstNote(), pressed);
}

void FrmInto::ShowMarker(int key, bool shown)
{
    m_img2->setMarker(key, shown);
}

void FrmInto::ClearMarkers()
{
    m_img2->clearMarkers();
}

template <typename Action> void FrmInto::act(Action&& action)
{
    // A nested call just runs its action: the outermost call owns the hold and will lift it,
    // repaint and replay.
    if (m_input.held()) {
        action();
        return;
    }
    // Only while a sound sequence plays: the student's clicks and keys wait for its end,
    // the piano keys play on, and the window keeps painting.
    m_input.hold();
    m_heldInput.start();
    action();
    m_heldInput.stop();
    m_input.lift();
    // Repaints before the replay, so held clicks meet a window that already shows this action's
    // result.
    sync();
    letHeldInputThrough();
}

void FrmInto::letHeldInputThrough()
{
    // A replayed click may play a sequence of its own; what arrives meanwhile comes
    // behind the clicks made before it.
    m_input.letThrough();
    // The flag is cleared before close() so that closeEvent() can set it anew. If a drill is
    // running by then, closeEvent() refuses and the request is dropped.
    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

// Copies state one way, from context and drills to the widgets. It may run in the middle of an
// action through m_context.refresh, so it must start no sound and no drill.
void FrmInto::sync()
{
    const Settings& s = m_mm.settings();
    const EarContext& c = m_context;
    m_lblStep->setText(c.prompt);
    m_esercizio->menuAction()->setEnabled(c.exerciseMenuEnabled);
    m_cmdEsci->setVisible(c.esciVisible);

    m_txtResatte->setText(QString::number(c.score.right()));
    m_txtRerrate->setText(QString::number(c.score.wrong()));
    m_lblPerc->setText(c.score.percentText());
    m_lblOk->setVisible(c.score.light() == EarScore::Light::Right);
    m_lblKo->setVisible(c.score.light() == EarScore::Light::Wrong);
    setBackgroundColour(m_txtResatte, m_note.rightCountColour());
    setBackgroundColour(m_txtRerrate, m_note.wrongCountColour());

    m_intoStart->setVisible(m_note.startVisible());
    paintStartStop(m_intoStart, m_note.running());
    m_cmdReimposta->setVisible(m_note.reimpostaVisible());
    m_lblMod->setText(m_note.modeGlyph());
    m_lblMod->setToolTip(m_note.modeToolTip());
    // Asked after setVisible() above, so that Start is already on screen when it takes the focus.
    if (m_note.takeStartFocusRequest())
        m_intoStart->setFocus();

    paintStartStop(m_cmdIntStart, m_interval.IntervalDrillRunning);
    m_lblModo->setText(m_interval.modeGlyph());
    m_lblModo->setToolTip(m_interval.modeToolTip());
    // Red marks an excluded interval and green an available one; the tooltip is renewed with the
    // colour so the two agree.
    for (int i = 0; i < IntervalDrill::kIntervals; ++i) {
        const bool excluded = m_interval.IntervalExcluded[size_t(i)];
        setBackgroundColour(m_il[size_t(i)], excluded ? EarColours::kExcluded : EarColours::kAvailable);
        m_il[size_t(i)]->setToolTip(IntervalDrill::barToolTip(excluded));
    }

    m_comdRacStart->setVisible(m_chord.startVisible());
    paintStartStop(m_comdRacStart, m_chord.running());
    m_cmdRes->setVisible(m_chord.resVisible());
    m_lblVt->setText(m_chord.showKeysCaption());
    m_lblVt->setToolTip(m_chord.showKeysToolTip());
    for (int t = 0; t < ChordDrill::kTypes; ++t) {
        const bool excluded = m_chord.ChordTypeExcluded[size_t(t)];
        setBackgroundColour(m_esclTa[size_t(t)], excluded ? EarColours::kExcluded : EarColours::kAvailable);
        m_esclTa[size_t(t)]->setToolTip(m_chord.barToolTip(t));
    }
    Q_UNUSED(s);
}
