#pragma once

#include "library/bookmarkpanel.h"
#include "composerkeys.h"
#include "library/composerlibrary.h"
#include "melodymodel.h"
#include "core/physicalkeys.h"
#include "library/playbackengine.h"
#include "library/playrange.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <memory>

class ClickLabel;
class FunzioniMM;
class HelpService;
class PianoKeyboard;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class StaffRuler;

// The melody composer: the student chooses pitches on the on-screen keyboard, the computer
// keyboard or the staff ruler, writes notes and rests with their values and attributes,
// steps through the melody to change it, and transposes it.
//
// The melody lives in model() (MelodyModel), the entry state in entry(), the keyboard play
// and the ruler's cursor in keys(); the window mirrors them into its controls. Every control
// carries its name as objectName.
class FrmComposer : public QDialog, private PlaybackMelody, private PlaybackView, private ComposerFileHost,
                    private BookmarkHost, private ComposerKeysView {
    Q_OBJECT
public:
    static inline const QColor kHighlightColour{10, 254, 10};

    // `libraryRoot`: the melody library "Melodie"; empty for the program's own.
    FrmComposer(FunzioniMM& mm, HelpService& help, QWidget* parent = nullptr, const QString& libraryRoot = QString());
    ~FrmComposer() override;

    MelodyModel& model() { return m_model; }
    EntryState& entry() { return m_entry; }

    // The names line: the names of the latest events, a rest as "P", at most 40 characters.
    void ShowNoteNames();
    // Italian pitch-class name of a pitch (model's nn).
    static QString nn(int pitch) { return MelodyModel::nn(pitch); }

    bool isPlaying() const;
    PlaybackEngine& player() { return m_player; }
    // Melody files, the library panel, bookmarks and the diskette.
    ComposerLibrary& library() { return *m_library; }
    ComposerKeys& keys() { return m_composerKeys; }
    // The computer keyboard as a piano; its Z sounds KeyboardBase, 48 at every activation.
    const PcKeyboard& pcKeyboard() const { return m_composerKeys.pcKeyboard(); }

    // Set when the window unloads: from then on its keys are no longer listened to.
    bool StopPolling = false;
    qint16 Semitoni = 0;

    // Lights on-screen key i (0..59) or puts its light out, redrawn at once.
    void HighlightKey(int i, bool on) override;

    // Reset of the whole melody ("Reset").
    void resetMelody();
    // The transposition by Semitoni of the whole melody, or a refusal with its message.
    void Transpose();

signals:
    // The bookmark list's whole-melody entry is to follow a new event count.
    void wholeBookmarkRefreshNeeded();
    // The melody changed under the bookmarks: the list is to be emptied.
    void bookmarksClearNeeded();
    // "Reset": the melody's file name and its bookmarks go too.
    void melodyReset();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // The controls at their places and the menus, in frmcomposerlayout.cpp.
    void buildControls();
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut = {});
    QPushButton* button(const QString& caption, const char* name, int x, int y, int w, int h,
                        const QString& tip = {});
    ClickLabel* clickLabel(const QString& caption, const QString& name, int x, int y, int w, int h,
                           const QString& tip = {});
    QLabel* label(const QString& caption, const char* name, int x, int y, int w, int h, const QString& tip = {});
    void place(QWidget* w, int x, int y, int width, int height);

    void load();
    void activated();

    // Entry.
    void clickSymbol(int index);
    void clickAttribute(int index);
    void showEntryState();
    void insertNote();
    void insertRest();
    void afterAppend();
    void refuseFull();

    // Editing.
    void cancClicked();
    void stepClicked(bool forward);
    void modifyClicked();
    void deleteStepClicked();
    void insertStepClicked();
    void showRange();

    // Keyboard.
    void keyDoubleClicked(int key);
    // ComposerKeysView
    void lightKey(int i, bool on) override;
    void showActiveNote(int note, bool now) override;
    void placeCursor(int step, bool sharp) override;
    void focusInsertNote() override;
    void clickSymbolButton(int i) override;
    void clickAttributeButton(int i) override;
    bool listHasFocus() const override;
    bool windowActive() const override { return isActiveWindow(); }

    // Playback controls; the engine sounds the range.
    void cmdPlayClicked();
    PlayRangeFields rangeFields();
    void validateRangeBox(bool start);
    // Runs an edit, or a command that opens a box, now, or at the next event boundary
    // while a note of the melody sounds.
    void atBoundary(std::function<void()> action) override;

    // PlaybackMelody
    bool isEmpty() const override { return m_model.isEmpty(); }
    int eventCount() const override { return m_model.Nt(); }
    QString pitchItem(int event) const override { return m_model.NoteArray(event); }
    std::optional<double> duration(int event) const override { return m_model.durationAt(event); }
    QString attribute(int event) const override { return m_model.NoteAtValArray(event); }
    int tempo() const override { return m_model.Tempo; }
    QString pitchName(qint16 pitch) const override { return nn(pitch); }
    // PlaybackView
    void setPlayCaption(const QString& caption) override;
    void setCancEnabled(bool enabled) override;
    void showPlayedNumber(const QString& text) override;
    void showPlayedName(const QString& text) override;
    void focusPlay() override;
    bool loopTicked() const override;
    bool stepMode() const override { return m_model.StepMode; }
    void leaveStepMode() override;
    // ComposerFileHost
    MelodyFile currentMelody() const override;
    bool playing() const override { return isPlaying(); }
    void adoptMelody(const MelodyFile& melody) override;
    void setInstrument(qint32 program) override;
    void clickPlay() override { cmdPlayClicked(); }
    void showName(const QString& text) override;
    // BookmarkHost
    qint16 Nini() const override { return m_model.Nini; }
    qint16 Nfine() const override { return m_model.Nfine; }
    qint16 Nt() const override { return m_model.Nt(); }
    void playBookmark(qint16 first, qint16 last) override;

    void chooseInstrument(qint32 program);
    void showInstrumentFrame();
    // "Esporta MIDI ...", "Esporta MusicXML ...": the melody as a file for other programs.
    void exportMelody(bool midi);
    void instrumentChanged(int value);
    void tempoChanged(int value);
    void semitoneArrow(int k);

    FunzioniMM& m_mm;
    HelpService& m_help;
    MelodyModel m_model;
    EntryState m_entry;
    QColor m_normalColour;

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_context = nullptr;
    std::map<QString, QAction*> m_actions;
    QWidget* m_canvas = nullptr;

    StaffRuler* m_ruler = nullptr;
    std::array<QPushButton*, 7> m_cmdSimbNote{};
    std::array<QPushButton*, 6> m_cmdAttrNota{};
    QCheckBox* m_ckConsAtt = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdInsNota = nullptr;
    QPushButton* m_cmdInsPausa = nullptr;
    QPushButton* m_cmdCanc = nullptr;
    QPushButton* m_cmdReset = nullptr;
    ClickLabel* m_lblActNote = nullptr;
    QLabel* m_lblNoteString = nullptr;
    ClickLabel* m_lblNt = nullptr;
    QLabel* m_lblNe = nullptr;
    QLabel* m_lblPnn = nullptr;
    QLabel* m_lblNome = nullptr;
    QPushButton* m_cmdPlay = nullptr;
    QScrollBar* m_slider1 = nullptr;
    QLabel* m_velocita = nullptr;
    QCheckBox* m_chekLoop = nullptr;
    std::array<ClickLabel*, 2> m_lblStep{};
    QLineEdit* m_lblNini = nullptr;
    QLineEdit* m_lblNfine = nullptr;
    std::array<ClickLabel*, 4> m_lblid{};
    std::array<ClickLabel*, 2> m_lblIDs{};
    ClickLabel* m_lblSemitoni = nullptr;
    QFrame* m_frmModifica = nullptr;
    QLabel* m_lblActualNote = nullptr;
    QComboBox* m_cmbPer = nullptr;
    QComboBox* m_cmbDurata = nullptr;
    QComboBox* m_cmbAttributi = nullptr;
    QPushButton* m_cmdModifica = nullptr;
    QPushButton* m_cmdCancNota = nullptr;
    QPushButton* m_cmdInsertNote = nullptr;
    QPushButton* m_cmdAddBm = nullptr;
    QString m_libraryRoot;
    ComposerLibrary* m_library = nullptr;
    QFrame* m_fr1 = nullptr;
    QScrollBar* m_instrS = nullptr;
    QLabel* m_lblInstr = nullptr;
    QPushButton* m_cmdOk = nullptr;
    PianoKeyboard* m_img2 = nullptr;
    QPushButton* m_cmdCm = nullptr;

    PlaybackEngine m_player;
    PhysicalKeyState m_keys;
    std::unique_ptr<RangeArrows> m_arrows;
    int m_heldArrow = -1;   // the range arrow whose button is down, -1 for none
    // Last, so it goes first: the MIDI keyboard's notes end while the window still stands.
    ComposerKeys m_composerKeys;
};
