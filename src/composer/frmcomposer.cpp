#include "frmcomposer.h"

#include "core/apppaths.h"
#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"
#include "core/clock.h"
#include "library/exportedmelody.h"
#include "sound/funzionimm.h"
#include "core/helpkey.h"
#include "core/helpservice.h"
#include "core/helptopics.h"
#include "core/instruments.h"
#include "core/messageservice.h"
#include "sound/midiinput.h"
#include "noteentry.h"
#include "resources/pianokeyboard.h"
#include "core/settings.h"
#include "staffruler.h"
#include "stepediting.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

const QColor kStartNormalColour(0xD4, 0xD0, 0xC8);

}

FrmComposer::FrmComposer(FunzioniMM& mm, HelpService& help, QWidget* parent, const QString& libraryRoot)
    : QDialog(parent)
    , m_mm(mm)
    , m_help(help)
    , m_libraryRoot(libraryRoot.isEmpty() ? AppPaths::libraryFolder() : libraryRoot)
    , m_player(mm, mm.clock(), *this, *this)
    , m_composerKeys(mm, m_entry, *this)
{
    setObjectName(QStringLiteral("frmComposer"));
    setWindowTitle(QStringLiteral("Composizione melodie"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildControls();
    buildMenus();
    load();

    m_keys.setScope(this);
    connect(&m_keys, &PhysicalKeyState::pressed, this,
            [this](PhysicalKey key) { m_composerKeys.physicalPressed(key); });
    connect(&m_keys, &PhysicalKeyState::released, this,
            [this](PhysicalKey key) { m_composerKeys.physicalReleased(key); });
    m_arrows = std::make_unique<RangeArrows>(m_mm.clock(), rangeFields(), [this](int arrow) {
        if (arrow < 2)
            m_lblNini->setText(QString::number(m_model.Nini + 1));
        else
            m_lblNfine->setText(QString::number(m_model.Nfine + 1));
    });

    if (MidiInput* input = m_mm.midiInput()) {
        connect(input, &MidiInput::noteOn, this,
                [this](int key, int velocity) { m_composerKeys.midiNoteOn(key, velocity); });
        connect(input, &MidiInput::noteOff, this, [this](int key) { m_composerKeys.midiNoteOff(key); });
    }

    bindHelpKey(*this, m_help, HelpTopic::Composer);
}

FrmComposer::~FrmComposer() = default;

void FrmComposer::exportMelody(bool midi)
{
    if (m_model.isEmpty())
        return;
    const QString extension = midi ? QStringLiteral(".mid") : QStringLiteral(".musicxml");
    const QString chosen = m_mm.messages().chooseFileToWrite(
        midi ? QStringLiteral("Esporta MIDI") : QStringLiteral("Esporta MusicXML"),
        // Beside the melody's own file, under its name, when it has one.
        m_mm.settings().MelodyFolder + (m_library->Nf().isEmpty() ? QStringLiteral("melodia") : m_library->Nf())
            + extension,
        midi ? QStringLiteral("File MIDI (*.mid)") : QStringLiteral("MusicXML (*.musicxml)"));
    if (chosen.isEmpty())
        return;
    const QString path = MelodyExport::targetPath(
        chosen, midi ? MelodyExport::Format::Midi : MelodyExport::Format::MusicXml, m_mm.messages());
    if (path.isEmpty())
        return;
    if (const QString problem = MelodyExport::write(currentMelody(), path); !problem.isEmpty())
        m_mm.messages().inform(problem);
}

void FrmComposer::load()
{
    m_composerKeys.CursorStep = 19;
    m_composerKeys.CursorNote = 60;
    m_entry = EntryState{};
    m_entry.ActiveNote = 60;
    m_ruler->placeCursor(m_composerKeys.CursorStep, false);
    m_lblActNote->setText(nn(m_entry.ActiveNote));

    paintButtonColour(m_cmdSimbNote[0], kStartNormalColour);
    m_normalColour = kStartNormalColour;
    paintButtonColour(m_cmdSimbNote[2], kHighlightColour);

    m_entry.ActiveNote = 0;   // the label reads "Do", but nothing is chosen yet
    m_model.Tempo = quint8(m_slider1->value());
    m_velocita->setText(QString::number(m_slider1->value()));
    m_composerKeys.LastKeyIndex = 70;
    m_model.clear();
    m_model.IndiceNotaPP = 0;
    m_model.StepMode = false;
    Semitoni = 0;
    m_lblSemitoni->setText(QStringLiteral("0"));
    m_lblInstr->setText(instrumentCaption(m_mm.settings().Instrument));
    m_fr1->hide();
}

void FrmComposer::activated()
{
    StopPolling = false;
    m_keys.setActive(true);
    m_cmdInsNota->setFocus();
    m_composerKeys.activated();
}

// The caption of the Play button is the playing flag, and setPlayCaption is how it changes.
// Rewording Stop in one place only would let the window close, or a step begin, in the middle of
// playback.
bool FrmComposer::isPlaying() const
{
    return m_cmdPlay->text() == u"Stop";
}

void FrmComposer::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        activated();
    else
        m_composerKeys.releaseHeldKeys();
}

void FrmComposer::closeEvent(QCloseEvent* event)
{
    if (isPlaying()) {
        event->ignore();
        return;
    }
    StopPolling = true;
    m_keys.setActive(false);
    m_composerKeys.releaseHeldKeys();
    m_composerKeys.releaseMidiNotes();
    event->accept();
}

void FrmComposer::reject()
{
    // Escape does not close the window; everything else that closes it goes by the rule above.
    close();
}

void FrmComposer::keyPressEvent(QKeyEvent* event)
{
    // No default button: Enter and Escape belong to the controls, not to the dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FrmComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the window's own background opens the context menu.
        if (mouse->button() == Qt::RightButton && !m_canvas->childAt(mouse->position().toPoint())) {
            m_context->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        const PhysicalKey physical = PhysicalKeys::identify(*key);
        // F5 to F9 act on every key-down, so holding one repeats it; the key layer reports
        // the first press, the repeats come here.
        // The event reaches the focused widget first and then its parents: act once.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (event->type() == QEvent::KeyPress && key->isAutoRepeat() && watched == first)
            m_composerKeys.physicalRepeated(physical);
        // The arrows choose notes here; they do not move the focus or change a combo box.
        // Up and down still move the selection of the library and bookmark lists.
        const bool upDown = physical == PhysicalKey::Up || physical == PhysicalKey::Down;
        const bool arrow = upDown || physical == PhysicalKey::Left || physical == PhysicalKey::Right;
        if (arrow && !qobject_cast<QLineEdit*>(watched) && !(upDown && qobject_cast<QAbstractItemView*>(watched)))
            return true;
        // Nor do the piano keys pick items of a list box by their first letter ("t", "3"...).
        if (qobject_cast<QComboBox*>(watched) && PhysicalKeys::pianoOffset(physical) >= 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmComposer::ShowNoteNames()
{
    m_lblNoteString->setText(m_model.noteNamesTail());
}

// ---- Entry ----

void FrmComposer::clickSymbol(int index)
{
    m_cmdInsNota->setFocus();
    // Read before selectSymbol changes it, because it names the button that has to lose its
    // highlight. When selectSymbol returns false both buttons keep their colours.
    const int old = m_entry.SelectedSymbol;
    if (!NoteEntry::selectSymbol(m_entry, index))
        return;
    paintButtonColour(m_cmdSimbNote[size_t(old)], m_normalColour);
    paintButtonColour(m_cmdSimbNote[size_t(index)], kHighlightColour);
}

void FrmComposer::clickAttribute(int index)
{
    m_cmdInsNota->setFocus();
    NoteEntry::clickAttribute(m_entry, index);
    showEntryState();
}

void FrmComposer::showEntryState()
{
    // All six are repainted each time, so at most one is lit, and a SelectedAttribute outside 0 to
    // 5 lights none.
    for (int i = 0; i < 6; ++i)
        paintButtonColour(m_cmdAttrNota[size_t(i)], i == m_entry.SelectedAttribute ? kHighlightColour : m_normalColour);
}

void FrmComposer::refuseFull()
{
    m_mm.messages().inform(MelodyModel::tooLongMessage());
}

void FrmComposer::insertNote()
{
    if (m_entry.ActiveNote < 36 || m_entry.ActiveNote > 95)
        return;
    m_cmdPlay->setFocus();
    switch (NoteEntry::insertNote(m_entry, m_model)) {
    case NoteEntry::Result::MelodyFull:
        refuseFull();
        return;
    case NoteEntry::Result::TieTooLong:
        m_mm.messages().inform(NoteEntry::tieTooLongMessage());
        return;
    case NoteEntry::Result::Appended:
    case NoteEntry::Result::NoActiveNote:
        break;
    }
    afterAppend();
}

void FrmComposer::insertRest()
{
    m_lblActNote->setText(nn(0));
    if (NoteEntry::insertRest(m_entry, m_model) == NoteEntry::Result::MelodyFull) {
        refuseFull();
        return;
    }
    afterAppend();
    m_cmdInsNota->setFocus();
}

// Brings the window up to date after a note or rest has been added at the end. The last note's
// number, counted from 1, equals the count, so with 5 notes the end box reads 5. The attribute
// buttons are redrawn too, because the insertion works on the entry state and may have changed the
// attribute.
void FrmComposer::afterAppend()
{
    ShowNoteNames();
    m_lblNt->setText(QString::number(m_model.Nt()));
    m_lblNfine->setText(QString::number(m_model.Nt()));
    m_lblNini->setText(QString::number(m_model.Nini + 1));
    emit wholeBookmarkRefreshNeeded();
    showEntryState();
}

// ---- Editing ----

void FrmComposer::showRange()
{
    // Nini and Nfine are indices from 0, and Nfine is the last note itself, not one past it, so
    // both get the same + 1.
    m_lblNini->setText(QString::number(m_model.Nini + 1));
    m_lblNfine->setText(QString::number(m_model.Nfine + 1));
}

void FrmComposer::cancClicked()
{
    m_cmdInsNota->setFocus();
    // Only Removed goes on to refresh the labels. Reset goes through resetMelody, which also
    // clears the name and hides the editing panel, and Nothing leaves every text as it is.
    switch (StepEditing::cancLast(m_model)) {
    case StepEditing::CancResult::Nothing:
        return;
    case StepEditing::CancResult::Reset:
        resetMelody();
        return;
    case StepEditing::CancResult::Removed:
        break;
    }
    ShowNoteNames();
    m_lblNt->setText(QString::number(m_model.Nt()));
    showRange();
    emit wholeBookmarkRefreshNeeded();
}

void FrmComposer::resetMelody()
{
    if (isPlaying())
        cmdPlayClicked();
    m_composerKeys.silence();
    m_img2->clearLights();
    m_img2->repaint();
    m_cmdInsNota->setEnabled(true);
    m_cmdInsPausa->setEnabled(true);
    m_cmdCanc->setEnabled(true);
    m_lblNome->clear();
    m_cmdInsNota->setFocus();
    m_model.clear();
    m_lblNoteString->clear();
    m_lblNini->clear();
    m_lblNfine->clear();
    m_lblNt->clear();
    m_lblNe->clear();
    m_lblPnn->clear();
    emit melodyReset();
    m_model.StepMode = false;
    m_frmModifica->hide();
}

// Moves one note forward or back, shows that note in the editing panel and plays it alone. step
// comes first because it works out IndiceNotaPP and ActiveNote, which everything after it reads.
// An anomalous cursor ends in a message, and nothing is played. Without a melody, or during
// playback, the click does nothing.
void FrmComposer::stepClicked(bool forward)
{
    if (m_model.isEmpty() || isPlaying())
        return;
    const StepEditing::StepResult result = StepEditing::step(m_model, m_entry, forward);
    m_frmModifica->show();
    m_cmbPer->setCurrentText(QStringLiteral("1"));
    if (result == StepEditing::StepResult::Anomalous) {
        m_mm.messages().inform(StepEditing::anomalousCursorMessage(m_model));
        return;
    }
    const QString name = nn(m_entry.ActiveNote);
    m_lblActNote->setText(name);
    m_lblActualNote->setText(name);
    const StepEditing::PanelShown shown = StepEditing::panelFor(m_model);
    m_cmbAttributi->setCurrentText(shown.attribute);
    m_cmbDurata->setCurrentText(shown.duration);
    m_cmdModifica->setEnabled(shown.modifyEnabled);
    m_cmdCanc->setEnabled(false);
    // A step plays one note, with the same index as first and last; a ticked loop box would repeat
    // it.
    m_chekLoop->setChecked(false);
    m_player.PlayRange(m_model.IndiceNotaPP, m_model.IndiceNotaPP);
    // A reset or a range box handled at the note's end has left step mode meanwhile.
    if (m_model.StepMode)
        m_lblNe->setText(QString::number(m_model.IndiceNotaPP + 1));
}

// Applies the panel's duration, multiplier and attribute to the note at the step cursor. The
// result has two separate flags: the name shown can be renewed although changed is false, and only
// changed leads to the refresh and to hearing the note again.
void FrmComposer::modifyClicked()
{
    if (m_lblActNote->text().isEmpty())
        return;
    const StepEditing::ModifyResult result = StepEditing::modify(
        m_model, m_entry, {m_cmbDurata->currentText(), m_cmbPer->currentText(), m_cmbAttributi->currentText()});
    if (result.actualNoteChanged)
        m_lblActualNote->setText(result.actualNote);
    if (!result.changed)
        return;
    showEntryState();
    ShowNoteNames();
    m_player.PlayRange(m_model.IndiceNotaPP, m_model.IndiceNotaPP);
}

void FrmComposer::deleteStepClicked()
{
    // Reset has to return here, because the lines below read the note at IndiceNotaPP, which an
    // emptied model does not have.
    if (StepEditing::deleteStepEvent(m_model) == StepEditing::DeleteResult::Reset) {
        resetMelody();
        return;
    }
    m_lblNt->setText(QString::number(m_model.Nt()));
    showRange();
    m_lblActualNote->setText(MelodyModel::nnItem(m_model.NoteArray(m_model.IndiceNotaPP)));
    m_lblNe->setText(QString::number(m_model.IndiceNotaPP + 1));
    ShowNoteNames();
    // The bookmarks are cleared, not refreshed: they name ranges by note index, and the notes
    // after the deleted one have moved down by one.
    emit bookmarksClearNeeded();
}

void FrmComposer::insertStepClicked()
{
    switch (StepEditing::insertAfterStep(m_model, m_entry,
                                         {m_cmbDurata->currentText(), m_cmbPer->currentText(),
                                          m_cmbAttributi->currentText()})) {
    case StepEditing::InsertResult::Inserted:
        break;
    case StepEditing::InsertResult::MelodyFull:
        refuseFull();
        return;
    case StepEditing::InsertResult::NoStepEvent:
        m_mm.messages().inform(StepEditing::noStepEventMessage(m_model));
        return;
    }
    ShowNoteNames();
    m_lblNfine->setText(QString::number(m_model.Nfine + 1));
    m_lblNt->setText(QString::number(m_model.Nt()));
    m_lblActualNote->setText(MelodyModel::nnItem(m_model.NoteArray(m_model.IndiceNotaPP)));
    emit wholeBookmarkRefreshNeeded();
}

// ---- Playback controls ----

void FrmComposer::cmdPlayClicked()
{
    // One call serves for starting and stopping; the player tells the two apart. Both indices
    // count from 0.
    m_player.playClicked(m_model.Nini, m_model.Nfine);
}

void FrmComposer::atBoundary(std::function<void()> action)
{
    m_player.atBoundary(std::move(action));
}

// The fields stand for the model's own members: what RangeBoxes or RangeArrows writes lands in
// m_model, where validateRangeBox reads it back. The length is a function because the arrows are
// built once, in the constructor, while the melody grows afterwards.
PlayRangeFields FrmComposer::rangeFields()
{
    return {m_model.Nini, m_model.Nfine, m_model.IndiceNotaPP, m_model.StepMode, [this] { return int(m_model.Nt()); }};
}

// Checks one box when its editing ends. The box is then rewritten from the model whatever was
// typed, so an entry that was not accepted gives way to the range in force.
void FrmComposer::validateRangeBox(bool start)
{
    PlayRangeFields fields = rangeFields();
    if (start) {
        RangeBoxes::validateStart(m_lblNini->text(), fields);
        m_lblNini->setText(QString::number(m_model.Nini + 1));
    } else {
        RangeBoxes::validateEnd(m_lblNfine->text(), fields);
        m_lblNfine->setText(QString::number(m_model.Nfine + 1));
    }
}

void FrmComposer::setPlayCaption(const QString& caption)
{
    m_cmdPlay->setText(caption);
}

void FrmComposer::setCancEnabled(bool enabled)
{
    m_cmdCanc->setEnabled(enabled);
}

void FrmComposer::showPlayedNumber(const QString& text)
{
    m_lblNe->setText(text);
}

void FrmComposer::showPlayedName(const QString& text)
{
    m_lblPnn->setText(text);
    // Painted at once, so that the name appears with its note and does not wait for the event loop
    // to come round to an ordinary update.
    m_lblPnn->repaint();
}

void FrmComposer::focusPlay()
{
    m_cmdPlay->setFocus();
}

bool FrmComposer::loopTicked() const
{
    return m_chekLoop->isChecked();
}

// The tool frame goes with the mode, since its buttons act on the note at the step cursor.
void FrmComposer::leaveStepMode()
{
    m_model.StepMode = false;
    m_frmModifica->hide();
}

// ---- Melody files ----

MelodyFile FrmComposer::currentMelody() const
{
    MelodyFile melody;
    melody.NoteString = m_model.NoteString();
    melody.NoteRitString = m_model.NoteRitString();
    melody.NoteAtValString = m_model.NoteAtValString();
    melody.Tempo = m_model.Tempo;
    // The instrument lives in the settings and not in the model, so a saved or exported melody
    // gets the one in force at that moment.
    melody.Instrument = m_mm.settings().Instrument;
    return melody;
}

void FrmComposer::adoptMelody(const MelodyFile& melody)
{
    // The reader has checked the counts and the limit already.
    if (m_model.SplitMelody(melody.NoteString, melody.NoteRitString, melody.NoteAtValString)
        != MelodyModel::SplitResult::Ok) {
        m_mm.messages().inform(MelodyFormat::corruptMessage());
        return;
    }
    ShowNoteNames();
    // Moving the slider also sets m_model.Tempo, through tempoChanged, and keeps a tempo beyond
    // the bar's range at its nearest end. With an unchanged value no signal comes, and none is
    // needed, because the model holds that tempo already.
    m_slider1->setValue(melody.Tempo);
    m_lblNt->setText(QString::number(m_model.Nt()));
    m_model.Nini = 0;
    // The whole melody becomes the range: 8 notes give indices 0 to 7, shown as 1 to 8.
    m_model.Nfine = qint16(m_model.Nt() - 1);
    showRange();
    m_model.StepMode = false;
}

void FrmComposer::setInstrument(qint32 program)
{
    // The caption and the bar of the instrument frame are left as they are; showInstrumentFrame
    // reads both anew from the settings when it opens.
    m_mm.SetInstrument(program);
}

void FrmComposer::showName(const QString& text)
{
    m_lblNome->setText(text);
}

void FrmComposer::playBookmark(qint16 first, qint16 last)
{
    // The bookmark's ends become the current range and stay so after playing. They must be in the
    // model before cmdPlayClicked, which takes its range from there.
    m_model.Nini = first;
    m_model.Nfine = last;
    m_model.StepMode = false;
    showRange();
    cmdPlayClicked();
}

// ---- Transposition ----

void FrmComposer::semitoneArrow(int k)
{
    if (m_model.isEmpty())
        return;
    // Each test lets one more step through from -11 or 11, so the number stays within -12 and 12,
    // an octave either way.
    if (k == 0 && Semitoni >= -11)
        --Semitoni;
    else if (k == 1 && Semitoni <= 11)
        ++Semitoni;
    m_lblSemitoni->setText(QString::number(Semitoni));
}

void FrmComposer::Transpose()
{
    if (m_model.isEmpty() || Semitoni == 0)
        return;
    // transpose returns false when a note would leave the five octaves, and the user is told. The
    // number goes back to 0 in both cases, so a second click on it does not shift the melody
    // again.
    if (m_model.transpose(Semitoni))
        ShowNoteNames();
    else
        m_mm.messages().inform(
            QStringLiteral("Trasposizione non riuscita !!!\r\nUna o piu note andrebbero oltre le 5 ottave"));
    Semitoni = 0;
    m_lblSemitoni->setText(QStringLiteral("0"));
    m_cmdPlay->setFocus();
}

// ---- Instruments ----

void FrmComposer::chooseInstrument(qint32 program)
{
    m_mm.SetInstrument(program);
    m_lblInstr->setText(instrumentCaption(program));
    // Without the blocker setValue would reach instrumentChanged, which would set the same
    // instrument a second time.
    const QSignalBlocker block(m_instrS);
    m_instrS->setValue(int(program));
    m_cmdPlay->setFocus();
}

void FrmComposer::showInstrumentFrame()
{
    {
        // Opening the frame only shows the current instrument. Unblocked, the move of the bar
        // would count as a choice and set it again.
        const QSignalBlocker block(m_instrS);
        m_instrS->setValue(int(m_mm.settings().Instrument));
    }
    m_lblInstr->setText(instrumentCaption(m_mm.settings().Instrument));
    m_fr1->show();
    m_fr1->raise();
}

void FrmComposer::instrumentChanged(int value)
{
    m_mm.SetInstrument(value);
    m_lblInstr->setText(instrumentCaption(value));
}

void FrmComposer::tempoChanged(int value)
{
    m_model.Tempo = quint8(value);
    m_velocita->setText(QString::number(value));
    // A drag sends many values; the focus stays put until sliderReleased hands it over.
    if (!m_slider1->isSliderDown())
        m_cmdPlay->setFocus();
}

// ---- Keyboard ----

void FrmComposer::HighlightKey(int i, bool on)
{
    // Takes a key index and not a note number, and ignores one off the keyboard. The repaint is
    // immediate, which MoveCursor needs: it blocks while its note sounds, so an ordinary update
    // would not show the key lit.
    if (i < 0 || i >= m_img2->keyCount())
        return;
    m_img2->setKeyLit(i, on);
    m_img2->repaint();
}

// The key is not needed, because its press has already made it the active note in keyPressed. With
// a tie selected it has not, and the earlier active note is inserted.
void FrmComposer::keyDoubleClicked(int key)
{
    Q_UNUSED(key);
    insertNote();
    m_cmdPlay->setFocus();
}

void FrmComposer::lightKey(int i, bool on)
{
    m_img2->setKeyLit(i, on);
    m_img2->update();
}

void FrmComposer::showActiveNote(int note, bool now)
{
    m_lblActNote->setText(nn(note));
    if (now)
        m_lblActNote->repaint();
}

void FrmComposer::placeCursor(int step, bool sharp)
{
    m_ruler->placeCursor(step, sharp);
}

void FrmComposer::focusInsertNote()
{
    m_cmdInsNota->setFocus();
}

void FrmComposer::clickSymbolButton(int i)
{
    m_cmdSimbNote[size_t(i)]->click();
}

void FrmComposer::clickAttributeButton(int i)
{
    m_cmdAttrNota[size_t(i)]->click();
}

bool FrmComposer::listHasFocus() const
{
    return qobject_cast<QAbstractItemView*>(QApplication::focusWidget());
}
