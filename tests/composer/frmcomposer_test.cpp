// The composer window through its real controls: entry, stepping, keys, the MIDI keyboard
// and playback, on one fixture. Long because the window is; the files, the boxes during
// playback and the exports have files of their own.

#include "fakemidiports.h"
#include "composer/frmcomposer.h"
#include "sound/midiinput.h"
#include "sound/funzionimm.h"
#include "library/midiexport.h"
#include "resources/pianokeyboard.h"
#include "programrig.h"
#include "composer/staffruler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Shared fixture: the window is built on the objects the tests reach through ProgramRig, and tests
// drive it by control name, then compare recorded sound, messages and the melody model. Playback,
// stepping and held arrows run inside the click or press that starts them, so whatever has to
// happen in the middle is booked on the clock beforehand.
struct Composer : ::testing::Test, ProgramRig {
    std::unique_ptr<FrmComposer> window;

    // MIDI is opened before the window is built. The window has to be active because the key
    // helpers depend on focus, and the sound record is emptied last so a test sees nothing from
    // the start-up.
    void SetUp() override
    {
        ASSERT_TRUE(mm.MidiOpen(-1));
        open();
        ASSERT_TRUE(window->isActiveWindow());
        sound.clear();
    }
    void open()
    {
        window = std::make_unique<FrmComposer>(mm, help);
        window->show();
        window->activateWindow();
        // Activation arrives as an event, so a few rounds of event processing are allowed. The
        // loop is bounded, and a window that stays inactive is caught by the assertion in SetUp.
        for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
            QApplication::processEvents();
    }
    void TearDown() override
    {
        // A playing window refuses to close, so a test that ended in mid-playback has its play
        // button toggled off first, over the range currently set in the model.
        if (window->isPlaying())
            window->player().playClicked(window->model().Nini, window->model().Nfine);
        window->close();
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        // The lookup matches both the name and the type. A miss is recorded with the control's
        // name but null is still returned, because a fatal gtest assertion needs a function
        // returning void.
        T* w = window->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // Captions live in three kinds of widget, so the name is tried as an edit box, then as a
    // button, then as a label. The first two lookups are silent; the label lookup goes through
    // find, which reports a name that fits none of them.
    QString text(const QString& name) const
    {
        if (auto* edit = window->findChild<QLineEdit*>(name))
            return edit->text();
        if (auto* button = window->findChild<QAbstractButton*>(name))
            return button->text();
        return find<QLabel>(name)->text();
    }
    void click(const QString& name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    QAction* action(const QString& name) const { return find<QAction>(name); }
    PianoKeyboard* keyboard() const { return find<PianoKeyboard>(QStringLiteral("img2")); }
    // Takes the key's index on the drawn keyboard, not a MIDI note. Index 0 is note 36, so index
    // 24 is middle C (60) and the last index, 59, is note 95.
    void pressKey(int key)
    {
        const QPoint at = keyboard()->keyArea(key).center().toPoint();
        QTest::mousePress(keyboard(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(keyboard(), Qt::LeftButton, {}, at);
    }
    // Sends the event synchronously to the focused widget, or to the window if nothing has focus,
    // so a test can check the result on the next line. The repeat flag marks the press as
    // auto-repeat, as when a key is held down.
    void key(Qt::Key k, bool down, bool repeat = false)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(target, &event);
    }
    void tap(Qt::Key k)
    {
        key(k, true);
        key(k, false);
    }
    // Note messages as "on key velocity" and "off key".
    QStringList notes() const
    {
        QStringList out;
        for (const SoundEvent& e : sound.messages()) {
            // Masking with 0xF0 drops the channel and keeps the message type. Other messages, such
            // as instrument changes, are skipped; a note-on with velocity 0 counts as the note's
            // end, which is the MIDI convention.
            if ((e.status() & 0xF0) != 0x90)
                continue;
            out << (e.data2() > 0 ? QStringLiteral("on %1 %2").arg(e.data1()).arg(e.data2())
                                  : QStringLiteral("off %1").arg(e.data1()));
        }
        return out;
    }
    // The notes that sounded, in order.
    QList<int> noteOns() const
    {
        QList<int> out;
        for (const SoundEvent& e : sound.messages())
            if ((e.status() & 0xF0) == 0x90 && e.data2() > 0)
                out << e.data1();
        return out;
    }
    // Builds a melody as a user would: choose a key, then insert it. Pitches are MIDI notes from
    // 36 to 95, so 60 presses key 24. Each event takes the rhythmic symbol active at that moment,
    // and the key presses sound too, which is why callers clear the sound record afterwards.
    void enter(std::initializer_list<int> pitches)
    {
        for (int p : pitches) {
            pressKey(p - 36);
            click(QStringLiteral("cmdInsNota"));
        }
    }
};

TEST_F(Composer, ControlsCarryTheirCaptionsAndTooltips)
{
    EXPECT_EQ(window->windowTitle(), "Composizione melodie");
    // One row per control: object name, caption, tooltip. An empty tip asserts that the control
    // has none.
    const struct {
        const char *name, *caption, *tip;
    } rows[] = {
        {"cmdInsNota", "Ins. Nota", "Inserisce la nota attiva"},
        {"cmdInsPausa", "Ins. Pausa", "Inserisce pausa relativa al valore ritmico attivo"},
        {"cmdCanc", "Canc.", "Cancella ultima nota"},
        {"cmdReset", "Reset", "Cancella l'intera sequenza"},
        {"ckConsAtt", "Conserva attributi", ""},
        {"cmdPlay", "Play", ""},
        {"chekLoop", "Ripeti", ""},
        {"lblActNote", "Do", "Nota attiva"},
        {"lblNoteString", "", "Ultime note inserite"},
        {"lblNt", "", "Note inserite"},
        {"lblNe", "", "Numero nota suonata"},
        {"lblPnn", "", "Nota suonata"},
        {"lblStep0", "<", "Esegue la melodia passo passo"},
        {"lblStep1", ">", "Esegue la melodia passo passo"},
        {"lblNini", "", "Nota inizio melodia"},
        {"lblNfine", "", "Nota fine melodia"},
        {"lblid0", "<", "Decrementa punto inizio melodia"},
        {"lblid1", ">", "Incrementa punto inizio melodia"},
        {"lblid2", "<", "Decrementa punto fine melodia"},
        {"lblid3", ">", "Incrementa punto fine melodia"},
        {"lblIDs0", "<", "Decrementa semitoni"},
        {"lblIDs1", ">", "Incrementa semitoni"},
        {"lblSemitoni", "0", "Clicca per trasporre la melodia per i semitoni indicati"},
        {"Velocità", "60", "Velocità di esecuzione"},
        {"cmdAddBm", "M.R.", "Memorizza Riferimenti"},
        {"cmdCm", "X", "Chiudi"},
        {"cmdModifica0", "M", "Modifica"},
        {"cmdCancNota", "Cancella nota", ""},
        {"cmdInsertNote", "Inserisci nota", ""},
        {"lblActualNote", "", "Nota attiva"},
        {"Label1", "x", ""},
        {"cmdOk", "Ok", ""},
        {"lblAccidente", "#", ""},
    };
    for (const auto& r : rows) {
        // Decoded as UTF-8 because one object name contains an accented letter; a Latin-1 reading
        // would look for a control that does not exist.
        const QString name = QString::fromUtf8(r.name);
        EXPECT_EQ(text(name), QString::fromUtf8(r.caption)) << r.name;
        EXPECT_EQ(find(name)->toolTip(), QString::fromUtf8(r.tip)) << r.name;
    }
    const char* const symbols[] = {"Semibreve", "Minima",   "Semiminima",  "Croma",
                                   "Semicroma", "Biscroma", "Semibiscroma"};
    // The index runs from the longest value to the shortest: 0 is the whole note, 2 the quarter, 3
    // the eighth. Later tests pick durations by these numbers.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(find(QStringLiteral("cmdSimbNote%1").arg(i))->toolTip(), QString::fromLatin1(symbols[i]));
    const char* const attributes[] = {"Punto", "Staccato", "Legato con la nota precedente", "Terzina", "Tenuto",
                                      "Accentato"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(find(QStringLiteral("cmdAttrNota%1").arg(i))->toolTip(), QString::fromLatin1(attributes[i]));
    // Left to right the attribute buttons stand 0, 1, 4, 5, 2, 3.
    std::vector<int> order = {0, 1, 4, 5, 2, 3};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(find(QStringLiteral("cmdAttrNota%1").arg(order[i - 1]))->x(),
                  find(QStringLiteral("cmdAttrNota%1").arg(order[i]))->x());
    EXPECT_EQ(find<QComboBox>("cmbDurata")->count(), 14);
    EXPECT_EQ(find<QComboBox>("cmbPer")->count(), 4);
    EXPECT_EQ(find<QComboBox>("cmbAttributi")->count(), 5);
    EXPECT_EQ(find("cmbAttributi")->toolTip(), "n=normale s=staccato t=tenuto a=accentato p=pausa");
    EXPECT_EQ(find("frmModifica")->toolTip(), "Strumenti per modificare la nota suonata");
    // The window is already shown here, so a false result means these controls are hidden
    // themselves, not just waiting for their parent.
    for (const char* hidden : {"frmModifica", "Fr1", "Fr2", "frBookMark", "lblAccidente"})
        EXPECT_FALSE(find(QString::fromLatin1(hidden))->isVisible()) << hidden;
    EXPECT_EQ(keyboard()->keyCount(), 60);
}

TEST_F(Composer, MenusAndContextMenu)
{
    const struct {
        const char *name, *caption;
        QKeySequence shortcut;
    } items[] = {
        {"mnuApri", "Apri", Qt::CTRL | Qt::Key_O},
        {"mnuSalva", "Salva", Qt::CTRL | Qt::Key_S},
        {"mnuSaveAs", "Salva con nome ...", Qt::CTRL | Qt::Key_N},
        {"mnuSalvaA", "Salva su dischetto A:", {}},
        {"mnuCopyFromA", "Copia da dischetto A:", {}},
        {"mnuChiudi", "Chiudi", Qt::CTRL | Qt::Key_Q},
        {"mnuPiano", "Pianoforte", {}},
        {"mnuOrgano", "Organo", {}},
        {"mnuSs", "Scegli", {}},
        {"mnuPlayRitardo", "Play (ritardo 3 Sec.)", {}},
        {"mnuPianoCont", "Pianoforte", {}},
        {"mnuOrganoCont", "Organo", {}},
        {"mnuSsCont", "Scegli", {}},
        {"mnuApriCont", "Apri", {}},
        {"mnuSalvaCont", "Salva", {}},
        {"mnuSaveAsCont", "Salva con nome ...", {}},
    };
    for (const auto& i : items) {
        EXPECT_EQ(action(QString::fromLatin1(i.name))->text(), QString::fromLatin1(i.caption)) << i.name;
        EXPECT_EQ(action(QString::fromLatin1(i.name))->shortcut(), i.shortcut) << i.name;
    }
    auto* context = find<QMenu>("mnuContestuale2");
    EXPECT_EQ(context->title(), "MenuContestuale");

    // A right click on a control does not open it; one on the background does.
    QTest::mouseClick(find("lblNoteString"), Qt::RightButton);
    EXPECT_FALSE(context->isVisible());
    QWidget* canvas = find("canvas");
    // The same background point is clicked with the left button first, which shows that the button
    // decides and not the place alone.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 5, canvas->height() / 2));
    EXPECT_FALSE(context->isVisible());
    QTest::mouseClick(canvas, Qt::RightButton, {}, QPoint(canvas->width() - 5, canvas->height() / 2));
    EXPECT_TRUE(context->isVisible());
    context->hide();

    tap(Qt::Key_F1);
    // Comparing the whole list checks that help was asked for exactly once as well as for which
    // topic.
    EXPECT_EQ(help.topics, std::vector<int>{10});
}

TEST_F(Composer, AtLoadNothingIsChosenAndTheCursorSitsOnMiddleC)
{
    EXPECT_EQ(text("lblActNote"), "Do");
    // The label already reads "Do", but that is a caption and not a choice: inserting before any
    // key has been pressed must leave the melody empty.
    click("cmdInsNota");
    EXPECT_TRUE(window->model().isEmpty());
    auto* ruler = find<StaffRuler>("Regolo");
    QWidget* cursor = find("lblCursore");
    // Pixels per ruler unit. The ruler is scaled to the window, so the cursor's centre is
    // converted back to the ruler's own height before it is compared, with 60 units of tolerance
    // for rounding and layout.
    const double units = double(ruler->height()) / StaffRuler::kHeight;
    EXPECT_NEAR((cursor->y() + cursor->height() / 2.0) / units, 1815, 60);
    EXPECT_EQ(window->model().Tempo, 60);
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 48);
    // 70 lies outside the 60 keys, so no key is current yet. The first F6 from this state goes to
    // key 24, as the function key test shows.
    EXPECT_EQ(window->keys().LastKeyIndex, 70);
    EXPECT_TRUE(find("cmdInsNota")->hasFocus());
}

TEST_F(Composer, ComputerKeyZPlaysAndInsertsOnce)
{
    // Three presses without a release must give one note. The third has no repeat flag, so the
    // flag alone is not enough to recognise a held key.
    key(Qt::Key_Z, true);
    key(Qt::Key_Z, true, true);   // auto-repeat
    key(Qt::Key_Z, true);         // a repeat reported as a plain press
    EXPECT_EQ(notes(), QStringList{"on 48 90"});
    // Z plays the keyboard base, 48, which is key 48 - 36 = 12 on the drawing.
    EXPECT_TRUE(keyboard()->isKeyLit(12));
    EXPECT_EQ(text("lblActNote"), "Do");
    key(Qt::Key_Z, false);
    EXPECT_EQ(notes(), (QStringList{"on 48 90", "off 48"}));
    EXPECT_FALSE(keyboard()->isKeyLit(12));

    click("cmdInsNota");
    // The model keeps parallel lists with a semicolon after each item: pitch, length in quarter
    // notes, and attribute. The choice made with Z outlives its release, so the insert writes 48
    // with length 1 and attribute n.
    EXPECT_EQ(window->model().NoteString(), "48;");
    EXPECT_EQ(window->model().NoteRitString(), "1;");
    EXPECT_EQ(window->model().NoteAtValString(), "n;");
    EXPECT_EQ(text("lblNt"), "1");
    EXPECT_EQ(text("lblNini"), "1");
    EXPECT_EQ(text("lblNfine"), "1");
    EXPECT_EQ(text("lblNoteString"), "Do;");
}

TEST_F(Composer, ARepeatReportedAsReleaseAndPressDoesNotRetrigger)
{
    // Sets its own timestamps, which the shared key helper does not, because the gap between
    // release and press is what this test is about.
    auto send = [&](QEvent::Type type, quint64 ms) {
        QKeyEvent event(type, Qt::Key_C, Qt::NoModifier);
        event.setTimestamp(ms);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    send(QEvent::KeyPress, 1000);
    send(QEvent::KeyRelease, 1400);
    // Only 5 ms separate this press from the release at 1400, too short for a finger. The pair is
    // taken as a repeat, so the note neither ends nor starts again.
    send(QEvent::KeyPress, 1405);
    EXPECT_EQ(notes(), QStringList{"on 52 90"});
    // The key still counts as held after the second press, so deactivating the window is what
    // finally ends note 52.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.get(), &deactivate);
    EXPECT_EQ(notes(), (QStringList{"on 52 90", "off 52"}));
}

TEST_F(Composer, OctaveChangeAndAHeldKeyReleaseWhatItStarted)
{
    // Each double click moves the base on: 48 to 60, then 36, then 48 again.
    QTest::mouseDClick(find("lblActNote"), Qt::LeftButton);
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 60);
    key(Qt::Key_Z, true);
    // The octave changes while Z is held: its release still stops the note it started.
    QTest::mouseDClick(find("lblActNote"), Qt::LeftButton);
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 36);
    key(Qt::Key_Z, false);
    QTest::mouseDClick(find("lblActNote"), Qt::LeftButton);
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 48);
    // Backspace lies 32 semitones above the base, so with the base back at 48 it plays 80.
    key(Qt::Key_Backspace, true);
    key(Qt::Key_Backspace, false);
    // Z started 60 under base 60 and was released under base 36. The end message still names 60;
    // working it out again from the new base would send 36 and leave 60 sounding.
    EXPECT_EQ(notes(), (QStringList{"on 60 90", "off 60", "on 80 90", "off 80"}));

    // Losing the focus lets go of every held key.
    key(Qt::Key_Q, true);
    // Q is an octave above Z, so at base 48 it started 60, and no release event is sent for it.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.get(), &deactivate);
    EXPECT_EQ(notes().last(), "off 60");
}

TEST_F(Composer, ArrowsMoveTheRulerCursorAndSoundBriefly)
{
    auto* sharp = find("lblAccidente");
    tap(Qt::Key_Up);
    EXPECT_EQ(window->keys().CursorNote, 61);
    // The sharp shares its natural's place on the staff, so the note rises to 61 while the step
    // stays at 19 and the sharp sign appears. Steps count downwards: D, one place higher, is 18.
    EXPECT_EQ(window->keys().CursorStep, 19);
    EXPECT_TRUE(sharp->isVisible());
    EXPECT_EQ(text("lblActNote"), "Do#");
    const auto messages = sound.messages();
    ASSERT_EQ(messages.size(), 2u);
    // Notes from the arrows sound at velocity 100, while piano keys on screen and computer
    // keyboard use 90.
    EXPECT_EQ(messages[0].data2(), 100);
    EXPECT_NEAR(messages[1].time - messages[0].time, 0.15, 1e-9);
    EXPECT_FALSE(keyboard()->isKeyLit(25)) << "the light goes out with the note";
    tap(Qt::Key_Up);
    EXPECT_EQ(window->keys().CursorNote, 62);
    EXPECT_EQ(window->keys().CursorStep, 18);
    EXPECT_FALSE(sharp->isVisible());
    tap(Qt::Key_Down);
    tap(Qt::Key_Down);
    EXPECT_EQ(window->keys().CursorNote, 60);
    EXPECT_EQ(window->keys().CursorStep, 19);

    // The wrap from the top to the bottom and back.
    window->keys().CursorNote = 95;
    // Note and step describe the same position, so both are set together. Five octaves of seven
    // naturals give 35 places, from -1 for note 95 down to 33 for note 36; middle C is 14 places
    // above the bottom, hence 19.
    window->keys().CursorStep = -1;
    tap(Qt::Key_Up);
    EXPECT_EQ(window->keys().CursorNote, 36);
    EXPECT_EQ(window->keys().CursorStep, 33);
    tap(Qt::Key_Down);
    EXPECT_EQ(window->keys().CursorNote, 95);
    EXPECT_EQ(window->keys().CursorStep, -1);
    EXPECT_TRUE(find("cmdInsNota")->hasFocus());

    // With the tie chosen the arrows still choose the note.
    click("cmdAttrNota2");
    tap(Qt::Key_Down);
    EXPECT_EQ(window->entry().ActiveNote, 94);
    // With the tie chosen, playing Z sounds a note but does not replace the active one, which
    // stays at 94 where the arrow left it.
    key(Qt::Key_Z, true);
    key(Qt::Key_Z, false);
    EXPECT_EQ(window->entry().ActiveNote, 94);
}

TEST_F(Composer, FunctionKeysStepTheKeyboardAndTheSymbols)
{
    key(Qt::Key_F6, true);
    EXPECT_EQ(window->keys().LastKeyIndex, 24);
    EXPECT_TRUE(keyboard()->isKeyLit(24));
    // Unlike the letter keys, a repeat counts as another step here: 24, 25, 26 are notes 60, 61,
    // 62.
    key(Qt::Key_F6, true, true);
    key(Qt::Key_F6, true, true);
    EXPECT_EQ(window->keys().LastKeyIndex, 26);
    EXPECT_TRUE(keyboard()->isKeyLit(26));
    key(Qt::Key_F6, false);
    // Each step starts its note and lets go of the one before: nothing is left sounding.
    EXPECT_EQ(notes(), (QStringList{"on 60 90", "off 60", "on 61 90", "off 61", "on 62 90", "off 62"}));
    for (int k : {24, 25, 26})
        EXPECT_FALSE(keyboard()->isKeyLit(k)) << k;
    // The same for the left arrow's key held down, stepping once per press.
    sound.clear();
    key(Qt::Key_F5, true);
    key(Qt::Key_F5, true, true);
    key(Qt::Key_F5, false);
    EXPECT_EQ(notes(), (QStringList{"on 61 90", "off 61", "on 60 90", "off 60"}));

    window->keys().LastKeyIndex = 59;
    tap(Qt::Key_F6);
    // The lower limit: at key 0 F5 has nowhere to go and the index stays put instead of turning
    // negative or wrapping.
    window->keys().LastKeyIndex = 0;
    tap(Qt::Key_F5);
    EXPECT_EQ(window->keys().LastKeyIndex, 0);

    tap(Qt::Key_F7);
    EXPECT_EQ(window->entry().SelectedSymbol, 1);
    tap(Qt::Key_F7);
    // Symbols do wrap. F7 goes towards longer values, from 1 to 0, and from 0 round to 6; F8 then
    // goes from 6 back to 0, the whole note, worth 4 quarters.
    tap(Qt::Key_F7);
    EXPECT_EQ(window->entry().SelectedSymbol, 6);
    tap(Qt::Key_F8);
    EXPECT_EQ(window->entry().SelectedSymbol, 0);
    EXPECT_EQ(window->entry().SymbolValue, 4);
    tap(Qt::Key_F9);
    EXPECT_EQ(window->entry().SelectedAttribute, 0);
    tap(Qt::Key_F9);
    // The attribute buttons are numbered 0 to 5, so 6 means none is chosen.
    EXPECT_EQ(window->entry().SelectedAttribute, 6);
    EXPECT_EQ(find("cmdSimbNote0")->palette().color(QPalette::Button), QColor(10, 254, 10));
}

TEST_F(Composer, EntryWithTheButtons)
{
    // An eighth is 0.5 and the dot makes it 0.5 x 1.5 = 0.75. Lengths are stored as text with a
    // decimal comma.
    click("cmdSimbNote3");
    click("cmdAttrNota0");
    pressKey(24);
    click("cmdInsNota");
    // The triplet replaces the dot and turns 0.5 into 0.5 x 2/3 = 0.333. It covers three events,
    // the rest included, and is then dropped, which is why the selected attribute ends at 6.
    click("cmdAttrNota3");
    click("cmdInsPausa");
    EXPECT_EQ(text("lblActNote"), "P");
    click("cmdInsNota");   // the note chosen before the rest
    click("cmdInsNota");
    // A rest is stored as pitch 00 with attribute p. It shows as "P" in the label but does not
    // become the chosen note, so the next insert writes 60 again.
    EXPECT_EQ(window->model().NoteString(), "60;00;60;60;");
    EXPECT_EQ(window->model().NoteRitString(), "0,75;0,333333333333333;0,333333333333333;0,333333333333333;");
    EXPECT_EQ(window->model().NoteAtValString(), "n;p;n;n;");
    EXPECT_EQ(window->entry().SelectedAttribute, 6);
    EXPECT_EQ(text("lblNoteString"), "Do;P;Do;Do;");
    EXPECT_EQ(text("lblNfine"), "4");

    // A double click on a key inserts it.
    const QPoint at = keyboard()->keyArea(26).center().toPoint();
    QTest::mouseDClick(keyboard(), Qt::LeftButton, {}, at);
    // Events are counted from zero in the model, so index 4 is the fifth; key 26 is note 62.
    EXPECT_EQ(window->model().NoteArray(4), "62");
    EXPECT_TRUE(find("cmdPlay")->hasFocus());
}

TEST_F(Composer, PlayTheMelodyAndStepThroughIt)
{
    enter({60, 62, 64});
    sound.clear();
    // The click returns once the melody has been played, so the notes can be checked straight away
    // and the caption is already back to "Play".
    click("cmdPlay");
    EXPECT_EQ(noteOns(), (QList<int>{60, 62, 64}));
    EXPECT_EQ(text("cmdPlay"), "Play");

    sound.clear();
    // Four steps over three events: the last one wraps round to the first, so the position label
    // reads 1. Labels count from one, the model from zero.
    for (int i = 0; i < 4; ++i)
        click("lblStep1");
    EXPECT_EQ(noteOns(), (QList<int>{60, 62, 64, 60}));
    EXPECT_TRUE(find("frmModifica")->isVisible());
    EXPECT_EQ(text("lblNe"), "1");
    EXPECT_FALSE(find("cmdCanc")->isEnabled());
    EXPECT_EQ(find<QComboBox>("cmbDurata")->currentText(), "1/4");

    // Play leaves step mode.
    click("cmdPlay");
    EXPECT_FALSE(window->model().StepMode);
    EXPECT_FALSE(find("frmModifica")->isVisible());
    EXPECT_TRUE(find("cmdCanc")->isEnabled());

    sound.clear();
    // Play has cleared the step position, so stepping backwards starts from the end of the melody.
    click("lblStep0");
    EXPECT_EQ(noteOns(), QList<int>{64});
}

TEST_F(Composer, EditingPanelWalkThrough)
{
    enter({60, 62, 64});
    click("lblStep1");
    click("lblStep1");
    ASSERT_EQ(window->model().IndiceNotaPP, 1);

    // A new note played, a dotted half chosen: "M" changes both and plays the event.
    pressKey(29);
    // A half note is 2 quarters, and the dot makes it 3.
    find<QComboBox>("cmbDurata")->setCurrentText("(2/4).");
    sound.clear();
    click("cmdModifica0");
    EXPECT_EQ(window->model().NoteString(), "60;65;64;");
    EXPECT_EQ(window->model().NoteRitString(), "1;3;1;");
    EXPECT_EQ(text("lblActualNote"), "Fa");
    EXPECT_EQ(text("lblNoteString"), "Do;Fa;Mi;");
    EXPECT_EQ(noteOns(), QList<int>{65});

    // "M" with nothing changed plays nothing.
    sound.clear();
    // The event now matches both the chosen note and the lists, so there is no edit to make or to
    // play back.
    click("cmdModifica0");
    EXPECT_TRUE(noteOns().isEmpty());

    // "Inserisci nota" with "p": a rest after the step event, the cursor on it.
    find<QComboBox>("cmbAttributi")->setCurrentText("p");
    find<QComboBox>("cmbDurata")->setCurrentText("1/8");
    click("cmdInsertNote");
    EXPECT_EQ(window->model().NoteString(), "60;65;00;64;");
    EXPECT_EQ(window->model().NoteRitString(), "1;3;0,5;1;");
    EXPECT_EQ(window->model().IndiceNotaPP, 2);
    EXPECT_EQ(text("lblActualNote"), "P");
    EXPECT_EQ(text("lblNfine"), "4");
    EXPECT_EQ(text("lblNt"), "4");

    // "Cancella nota" deletes it again; the cursor is back on the event before.
    click("cmdCancNota");
    EXPECT_EQ(window->model().NoteString(), "60;65;64;");
    EXPECT_EQ(text("lblActualNote"), "Fa");
    EXPECT_EQ(text("lblNe"), "2");
    EXPECT_EQ(text("lblNt"), "3");

    // A value with no name disables "M"; choosing a named one enables it.
    window->model().replaceDuration(0, QStringLiteral("0,666666666666667"));
    click("lblStep1");
    click("lblStep1");
    ASSERT_EQ(window->model().IndiceNotaPP, 0);
    EXPECT_EQ(find<QComboBox>("cmbDurata")->currentText(), "na");
    EXPECT_FALSE(find("cmdModifica0")->isEnabled());
}

TEST_F(Composer, ComputerKeysPlayButLeaveTheEditingListsAlone)
{
    enter({60, 62});
    // Stepping opens the editing panel, so the lists are visible and can take the focus.
    click("lblStep1");
    // T, 3 and 2 are piano keys, and also what items of these lists begin with.
    const struct {
        const char* list;
        char key;
        int note;
    } rows[] = {{"cmbAttributi", 't', 67}, {"cmbPer", '3', 63}, {"cmbDurata", '2', 61}};
    for (const auto& r : rows) {
        auto* box = find<QComboBox>(QString::fromLatin1(r.list));
        box->setFocus();
        const QString before = box->currentText();
        sound.clear();
        // The key goes to the list itself, where a combo box would normally jump to an item
        // starting with that character. The text must stay as it was while the note sounds.
        QTest::keyClick(box, r.key);
        EXPECT_EQ(box->currentText(), before) << r.list;
        EXPECT_EQ(noteOns(), QList<int>{r.note}) << r.list;
    }
}

TEST_F(Composer, CancAndResetAndTheAnomalousCursor)
{
    enter({60, 62});
    click("cmdCanc");
    EXPECT_EQ(window->model().NoteString(), "60;");
    EXPECT_EQ(text("lblNini"), "1");
    EXPECT_EQ(text("lblNfine"), "1");
    sound.clear();
    // Removing the last remaining event leaves the same state as a reset: the range and count
    // labels are blank, not zero.
    click("cmdCanc");
    EXPECT_TRUE(window->model().isEmpty());
    EXPECT_EQ(text("lblNini"), "");
    EXPECT_EQ(text("lblNfine"), "");
    EXPECT_EQ(text("lblNt"), "");
    // The reset silences every key.
    EXPECT_EQ(notes().size(), 60);

    enter({60, 62, 64});
    // The state is forced beyond a melody of three events. The step moves the index from 4 to 5,
    // still within the forced end, finds no event there and reports the values it has reached.
    window->model().Nfine = 5;
    window->model().StepMode = true;
    window->model().IndiceNotaPP = 4;
    click("lblStep1");
    EXPECT_EQ(messages.texts, QStringList{"Nini= 0\r\nNfine= 5\r\nIndiceNotaPP= 5\r\nCondizione anomala !!!"});
}

TEST_F(Composer, InsertingAfterACursorBeyondTheMelodyIsRefusedWithItsReason)
{
    enter({60, 62, 64, 65, 67});
    for (int i = 0; i < 5; ++i)
        click("lblStep1");
    ASSERT_EQ(window->model().IndiceNotaPP, 4);
    // The end arrow held brings the range's end before the cursor; a step then goes past the
    // melody's last event.
    clock.at(clock.now() + 0.35, [&] { QTest::mouseRelease(find("lblid2"), Qt::LeftButton); });
    QTest::mousePress(find("lblid2"), Qt::LeftButton);
    ASSERT_EQ(window->model().Nfine, 2);
    // The cursor at 4 is already past the new end, so the step does not wrap but goes on to 5, one
    // beyond the last event.
    click("lblStep1");
    ASSERT_EQ(window->model().IndiceNotaPP, 5);
    // Discards whatever the step itself reported, so the next comparison covers the insertion
    // alone.
    messages.texts.clear();

    click("cmdInsertNote");
    // The message counts from one, so index 5 is position 6. A refused insertion must leave the
    // notes, the range and the count unchanged.
    EXPECT_EQ(messages.texts, QStringList{"Nessuna nota nella posizione 6: la melodia ne ha 5 !!!"});
    EXPECT_EQ(window->model().NoteString(), "60;62;64;65;67;");
    EXPECT_EQ(text("lblNfine"), "3");
    EXPECT_EQ(text("lblNt"), "5");
}

TEST_F(Composer, TranspositionAcceptedAndRefused)
{
    click("lblIDs1");
    EXPECT_EQ(text("lblSemitoni"), "0") << "no melody, no amount";
    enter({60, 62});
    click("cmdInsPausa");
    enter({64});
    click("lblIDs1");
    click("lblIDs1");
    EXPECT_EQ(text("lblSemitoni"), "2");
    click("lblSemitoni");
    // Pitches rise by 2, the rest keeps its 00, and the amount goes back to 0 so that a second
    // click would not transpose again.
    EXPECT_EQ(window->model().NoteString(), "62;64;00;66;");
    EXPECT_EQ(text("lblNoteString"), "Re;Mi;P;Fa#;");
    EXPECT_EQ(text("lblSemitoni"), "0");
    EXPECT_TRUE(find("cmdPlay")->hasFocus());

    // An octave down twice fits; a third time would take 38 below the five octaves.
    for (int i = 0; i < 14; ++i)
        click("lblIDs0");
    EXPECT_EQ(text("lblSemitoni"), "-12");
    click("lblSemitoni");
    EXPECT_EQ(window->model().NoteString(), "50;52;00;54;");
    for (int i = 0; i < 12; ++i)
        click("lblIDs0");
    click("lblSemitoni");
    EXPECT_EQ(window->model().NoteString(), "38;40;00;42;");
    EXPECT_TRUE(messages.texts.isEmpty());
    // Three semitones down would take 38 to 35, below the lowest key at 36. The 40 and 42 would
    // still fit, but one note out of range refuses the whole transposition, and the amount is
    // reset all the same.
    click("lblIDs0");
    click("lblIDs0");
    click("lblIDs0");
    click("lblSemitoni");
    EXPECT_EQ(messages.texts,
              QStringList{"Trasposizione non riuscita !!!\r\nUna o piu note andrebbero oltre le 5 ottave"});
    EXPECT_EQ(window->model().NoteString(), "38;40;00;42;");
    EXPECT_EQ(text("lblSemitoni"), "0");
}

TEST_F(Composer, EditsDuringANoteWaitForItsEnd)
{
    enter({60, 62, 64});
    sound.clear();
    // Halfway through the first note: transpose a semitone up and take back the last event.
    clock.at(clock.now() + 0.5, [&] {
        click("lblIDs1");
        click("lblSemitoni");
        EXPECT_EQ(window->model().NoteString(), "60;62;64;") << "not before the note ends";
        click("cmdInsPausa");
    });
    click("cmdPlay");
    // The first note was already sounding and stays 60; the other two are read after the edits
    // were applied and come out a semitone higher. The rest appended at the same time makes no
    // sound.
    EXPECT_EQ(noteOns(), (QList<int>{60, 63, 65}));
    EXPECT_EQ(window->model().NoteString(), "61;63;65;00;");
    const auto messages = sound.messages();
    // Messages 0 and 1 are the first note's start and end, so 2 is the start of the second.
    // Applying the waiting edits must not shift it.
    EXPECT_NEAR(messages[2].stamp - messages[0].stamp, 1.0, 1e-9) << "the second note keeps its time";
}

// A MIDI keyboard "K" plugged in before the window opens.
struct ComposerWithMidiKeyboard : Composer {
    // The base opens a window before the keyboard exists, so that one is closed and another is
    // built once the port is present and the input is running.
    void SetUp() override
    {
        Composer::SetUp();
        ports.present = {QStringLiteral("K")};
        mm.setMidiInput(&input);
        input.start();
        window->close();
        open();
    }
    void TearDown() override
    {
        // The window closes while the input is still attached. After that the input is detached,
        // because it belongs to this struct and is destroyed before the base that holds the object
        // using it.
        Composer::TearDown();
        mm.setMidiInput(nullptr);
    }
    FakeMidiPorts ports;
    // Holds on to the ports, so it has to be declared after them: members are built in order and
    // destroyed in reverse.
    MidiInput input{ports};
};

TEST_F(ComposerWithMidiKeyboard, AMidiKeyboardChoosesTheNote)
{

    ports.noteOn(QStringLiteral("K"), 67, 80);
    // Notes from the port reach the window through the event queue, so the queue is run before
    // anything is checked.
    QApplication::processEvents();
    EXPECT_EQ(notes(), QStringList{"on 67 80"});
    EXPECT_TRUE(keyboard()->isKeyLit(31));
    EXPECT_EQ(text("lblActNote"), "Sol");
    ports.noteOff(QStringLiteral("K"), 67);
    // Beyond the five octaves a key sounds but is not a note to write.
    ports.noteOn(QStringLiteral("K"), 100, 64);
    ports.noteOff(QStringLiteral("K"), 100);
    QApplication::processEvents();
    EXPECT_EQ(notes(), (QStringList{"on 67 80", "off 67", "on 100 64", "off 100"}));
    EXPECT_FALSE(keyboard()->isKeyLit(31));
    // The last key played was 100, but it lies above 95, the highest note that can be written, so
    // the insert still uses 67.
    click("cmdInsNota");
    EXPECT_EQ(window->model().NoteString(), "67;");
}

TEST_F(ComposerWithMidiKeyboard, ClosingWithAMidiKeyHeldEndsItsNote)
{

    ports.noteOn(QStringLiteral("K"), 64, 70);
    ports.noteOn(QStringLiteral("K"), 100, 70);
    QApplication::processEvents();
    ASSERT_EQ(notes(), (QStringList{"on 64 70", "on 100 70"}));
    // The window goes while both keys are still down; the main window deletes it at once.
    window->close();
    // Closing and deleting must end both held notes, including 100, which has no key on the
    // drawing to keep track of it.
    window.reset();
    EXPECT_EQ(notes(), (QStringList{"on 64 70", "on 100 70", "off 64", "off 100"}));
    // The real releases come after the window is gone. They must neither reach it nor send a
    // second end for the same notes.
    ports.noteOff(QStringLiteral("K"), 64);
    ports.noteOff(QStringLiteral("K"), 100);
    QApplication::processEvents();
    EXPECT_EQ(notes().size(), 4) << "nothing more once the window is gone";
    // TearDown uses the window, so there has to be one again.
    open();
}

TEST_F(Composer, InstrumentsAndSpeed)
{
    action("mnuPiano")->trigger();
    EXPECT_EQ(settings.Instrument, 0);
    EXPECT_EQ(text("lblInstr"), "0-Acoustic Grand Piano");
    action("mnuOrganoCont")->trigger();
    EXPECT_EQ(settings.Instrument, 16);
    EXPECT_EQ(text("lblInstr"), "16-Hammond Organ");
    action("mnuSs")->trigger();
    EXPECT_TRUE(find("Fr1")->isVisible());
    sound.clear();
    find<QScrollBar>("InstrS")->setValue(40);
    EXPECT_EQ(text("lblInstr"), "40-Violin");
    ASSERT_EQ(sound.messages().size(), 1u);
    // A program change packed into one number: the low byte 0xC0 is the command on the first
    // channel, and 0x28 above it is 40, the violin. Moving the bar sends it at once, before Ok is
    // clicked.
    EXPECT_EQ(sound.messages()[0].message, 0x28C0u);
    click("cmdOk");
    EXPECT_FALSE(find("Fr1")->isVisible());

    find<QScrollBar>("Slider1")->setValue(120);
    EXPECT_EQ(window->model().Tempo, 120);
    EXPECT_EQ(text("Velocità"), "120");
}

TEST_F(Composer, TheSpeedBarIsFastestAtTheTopAndMovesWhereItIsClicked)
{
    auto* bar = find<QScrollBar>("Slider1");
    const int x = bar->width() / 2;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, 2));   // the arrow at the top
    // The top arrow raises the tempo by one, although a plain vertical scroll bar would lower its
    // value there.
    EXPECT_EQ(int(window->model().Tempo), 61);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() - 3));
    EXPECT_EQ(int(window->model().Tempo), 60);
    // At 60 the thumb sits low: a click high in the groove pages it up, towards the click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 4));
    EXPECT_EQ(int(window->model().Tempo), 60 + bar->pageStep());
    QWheelEvent up(QPointF(x, 20), bar->mapToGlobal(QPointF(x, 20)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &up);
    // Only the direction is checked, since how far one wheel notch scrolls depends on the system's
    // settings.
    EXPECT_GT(int(window->model().Tempo), 60 + bar->pageStep()) << "the wheel turned up plays faster";
    EXPECT_EQ(text("Velocità"), QString::number(int(window->model().Tempo)));
}

TEST_F(Composer, ClosingIsRefusedWhilePlaying)
{
    click("cmdSimbNote0");
    enter({60});
    bool stillOpen = false;
    // A whole note at tempo 60 lasts four seconds, so one second in it is still sounding. The
    // outcome is stored in a variable because the check is made after playback ends.
    clock.at(clock.now() + 1.0, [&] {
        window->close();
        stillOpen = window->isVisible() && window->isPlaying();
    });
    click("cmdPlay");
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Composer, RangeBoxesAndHeldArrowsSetWhatPlays)
{
    enter({60, 62, 64, 65});
    auto* start = find<QLineEdit>("lblNini");
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "2");
    QTest::keyClick(start, Qt::Key_Return);
    // The box counts from one and the model from zero, so 2 becomes index 1.
    EXPECT_EQ(window->model().Nini, 1);
    EXPECT_TRUE(find("cmdPlay")->hasFocus());
    auto* end = find<QLineEdit>("lblNfine");
    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, "9");
    QTest::keyClick(end, Qt::Key_Return);
    // 9 is beyond the melody, so the entry is brought back to its last event, 4.
    EXPECT_EQ(text("lblNfine"), "4");

    // Held for 0.35 s the end arrow steps twice, at 0.1 and 0.3 s, but keeps two events.
    clock.at(clock.now() + 0.35, [&] { QTest::mouseRelease(find("lblid2"), Qt::LeftButton); });
    QTest::mousePress(find("lblid2"), Qt::LeftButton);
    // The first step takes the end from 3 to 2. The second would leave the start at 1 as the sole
    // event, so it has no effect.
    EXPECT_EQ(window->model().Nfine, 2);
    EXPECT_EQ(text("lblNfine"), "3");
    sound.clear();
    click("cmdPlay");
    EXPECT_EQ(noteOns(), (QList<int>{62, 64}));
}

TEST_F(Composer, StopDuringALongNoteLetsItFinish)
{
    click("cmdSimbNote0");
    enter({60});
    click("cmdSimbNote2");
    enter({62, 64, 65});
    sound.clear();
    const double t0 = clock.now();
    // Given a whole note sounding, an arrow pressed and released inside it changes nothing...
    clock.at(t0 + 1.0, [&] { QTest::mousePress(find("lblid1"), Qt::LeftButton); });
    clock.at(t0 + 1.2, [&] { QTest::mouseRelease(find("lblid1"), Qt::LeftButton); });
    // ...Stop acts at the note's end, and an arrow held over that end steps from there.
    clock.at(t0 + 1.5, [&] { click("cmdPlay"); });
    clock.at(t0 + 3.5, [&] { QTest::mousePress(find("lblid1"), Qt::LeftButton); });
    // Counting from the note's end at about 4 s, the arrow is held for 0.35 s more. That gives two
    // steps, which take the start from 0 to 2, shown as 3.
    clock.at(t0 + 4.35, [&] { QTest::mouseRelease(find("lblid1"), Qt::LeftButton); });
    click("cmdPlay");
    EXPECT_EQ(notes(), (QStringList{"on 60 100", "off 60"}));
    // The note's end is sent 0.03 s before its full four seconds. Stop was clicked at 1.5 s and
    // did not cut it short.
    EXPECT_NEAR(sound.messages().back().time - t0, 3.97, 1e-9);
    EXPECT_EQ(text("cmdPlay"), "Play");
    EXPECT_EQ(text("lblNe"), "");
    EXPECT_EQ(text("lblPnn"), "");
    EXPECT_EQ(window->model().Nini, 2);
    EXPECT_EQ(text("lblNini"), "3");
}

TEST_F(Composer, RipetiRepeatsAndTheCountDoubleClickTogglesCka)
{
    enter({60, 62});
    QTest::mouseDClick(find("lblNt"), Qt::LeftButton);
    EXPECT_TRUE(window->player().Cka());
    find<QCheckBox>("chekLoop")->click();
    EXPECT_TRUE(find("cmdPlay")->hasFocus());
    // One pass of two quarters takes two seconds, so 2.5 s is in the second pass. Unticking there
    // lets that pass finish and prevents a third, hence four notes.
    clock.at(clock.now() + 2.5, [&] { find<QCheckBox>("chekLoop")->click(); });
    sound.clear();
    click("cmdPlay");
    EXPECT_EQ(noteOns(), (QList<int>{60, 62, 60, 62}));
    QTest::mouseDClick(find("lblNt"), Qt::LeftButton);
    EXPECT_FALSE(window->player().Cka());
}

TEST_F(Composer, ResetDuringPlaybackWaitsForTheNoteThenStopsAndClears)
{
    enter({60, 62, 64});
    sound.clear();
    const double t0 = clock.now();
    clock.at(t0 + 0.5, [&] { click("cmdReset"); });
    click("cmdPlay");
    EXPECT_EQ(noteOns(), QList<int>{60});
    // The reset clicked at 0.5 s takes effect at the note's end, one second in, and the remaining
    // two events are not played.
    EXPECT_NEAR(clock.now() - t0, 1.0, 1e-9);
    EXPECT_TRUE(window->model().isEmpty());
    EXPECT_EQ(text("cmdPlay"), "Play");
    EXPECT_FALSE(window->isPlaying());
    EXPECT_EQ(text("lblNt"), "");
}

TEST_F(Composer, ResetClickedWhileASteppedNoteSoundsClearsTheLabels)
{
    click("cmdSimbNote0");
    enter({60, 62});
    // The stepped whole note is still sounding after one second. What the step does once its note
    // ends must not fill the labels again for a melody that no longer exists.
    clock.at(clock.now() + 1.0, [&] { click("cmdReset"); });
    click("lblStep1");
    EXPECT_TRUE(window->model().isEmpty());
    EXPECT_FALSE(find("frmModifica")->isVisible());
    for (const char* label : {"lblNe", "lblPnn", "lblNt"})
        EXPECT_EQ(text(QString::fromLatin1(label)), "") << label;
}

TEST_F(Composer, DelayedPlayStartsThreeSecondsLater)
{
    enter({60});
    sound.clear();
    const double t0 = clock.now();
    action("mnuPlayRitardo")->trigger();
    ASSERT_EQ(noteOns(), QList<int>{60});
    // The first note comes a lead after the pause, handed over as the pause ends.
    EXPECT_NEAR(sound.messages().front().stamp - t0, 3.0 + FunzioniMM::HandOverLead, 1e-9);
    EXPECT_NEAR(sound.messages().front().time - t0, 3.0, 1e-9);
}

}

namespace {

TEST_F(Composer, ExportWritesTheMelodyInEitherFormatAndReportsAFailure)
{
    QTemporaryDir dir;
    click(QStringLiteral("cmdSimbNote3"));
    enter({60, 62});
    settings.Instrument = 0;
    // Answers for the save dialog, used in order: a name without an extension, one that has it
    // already, and one in a folder that does not exist.
    messages.filesToWrite = {dir.filePath("prova"), dir.filePath("prova.musicxml"), dir.filePath("manca/x.mid")};
    action(QStringLiteral("mnuEsportaMidi"))->trigger();
    action(QStringLiteral("mnuEsportaMusicXml"))->trigger();
    ASSERT_EQ(messages.fileChoosers.size(), 2);
    EXPECT_TRUE(messages.fileChoosers[0].startsWith("Esporta MIDI|"));
    EXPECT_TRUE(messages.fileChoosers[0].endsWith("melodia.mid|File MIDI (*.mid)"));
    // The expected file is encoded from a melody filled in here, so the comparison shows that the
    // window passed on its notes, durations, tempo and instrument unchanged.
    MelodyFile melody;
    melody.NoteString = "60;62;";
    melody.NoteRitString = window->model().NoteRitString();
    melody.NoteAtValString = "n;n;";
    melody.Tempo = 60;
    melody.Instrument = 0;
    QFile mid(dir.filePath("prova.mid"));
    ASSERT_TRUE(mid.open(QIODevice::ReadOnly)) << "the extension is added";
    EXPECT_EQ(mid.readAll(), MidiExport::encode(melody));
    QFile xml(dir.filePath("prova.musicxml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    // D is note 62, the second event, so the export went past the first note.
    EXPECT_TRUE(xml.readAll().contains("<step>D</step>"));
    EXPECT_TRUE(messages.texts.isEmpty());

    // This takes the third name. The missing folder must lead to one message with the path error's
    // own text.
    action(QStringLiteral("mnuEsportaMidi"))->trigger();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], FileError{FileError::PathNotFound}.message());

    // Nothing to export: no file is asked for.
    click(QStringLiteral("cmdReset"));
    action(QStringLiteral("mnuEsportaMusicXml"))->trigger();
    // Still three choosers: two from the successful exports and one from the failed one. The empty
    // melody added none.
    EXPECT_EQ(messages.fileChoosers.size(), 3);
}

}
