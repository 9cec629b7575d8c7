/*
 * Drives the real main window through its actions, buttons and keys, and checks what it sends to
 * the sound device, which messages it shows and what it leaves in the settings. The rig supplies
 * the recorded sound events, messages, help topics and the clock the window runs on. Most tests
 * call activate() first, which plays the start-up sequence to its end, and then clear the records
 * so that just their own step is seen. Actions that open modal dialogs block until the dialog
 * closes, so a callback queued beforehand does the checking and closing.
 */
#include "drill/drillpanel.h"
#include "sound/funzionimm.h"
#include "eartraining/frminto.h"
#include "app/mainwindow.h"
#include "metronome/metronomepanel.h"
#include "programrig.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Widgets are looked up by object name, so renaming one in the window breaks these tests. The
// window is a member of the derived class and is therefore destroyed before the rig it refers to.
struct MainWindowFixture : ::testing::Test, ProgramRig {
    std::unique_ptr<MainWindow> window;

    // Kept apart from activate() for tests that must change the window, or look at it, before the
    // intro has run.
    void create() { window = std::make_unique<MainWindow>(mm, help, QStringLiteral("/snd/")); }

    void activate()
    {
        if (!window)
            create();
        window->show();
        window->activateWindow();
        // Activation can take several turns of the event loop, so a few are allowed; the loop is
        // bounded in case it does not come.
        for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
            QApplication::processEvents();
        // One more turn for work queued by the activation itself.
        QApplication::processEvents();
        ASSERT_TRUE(window->firstActivationDone());
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) const
    {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Reduces the recorded events to their kinds, so that a whole sequence can be compared in one
    // assertion.
    std::vector<SoundEvent::Kind> kinds() const
    {
        std::vector<SoundEvent::Kind> out;
        for (const auto& e : sound.events)
            out.push_back(e.kind);
        return out;
    }
};

TEST_F(MainWindowFixture, StartUpPlaysTheIntroThenOpensTheOutput)
{
    activate();
    using K = SoundEvent::Kind;
    // The order matters: the intro is closed before the output is opened, and the instrument is
    // sent last, once there is a device to take it.
    ASSERT_EQ(kinds(), (std::vector<K>{K::MidiFileOpen, K::MidiFilePlay, K::MidiFileClose, K::Open, K::Message}));
    EXPECT_EQ(sound.events[0].path, "/snd/ap.mid");
    EXPECT_EQ(sound.events[1].time, 0.0);
    EXPECT_DOUBLE_EQ(sound.events[2].time, 2.2) << "the intro plays for 2.2 s";
    EXPECT_EQ(sound.events[3].message, quint32(-1)) << "the built-in synthesizer";
    EXPECT_DOUBLE_EQ(sound.events[3].time, 2.2);
    // A short MIDI message, lowest byte first: 0xC0 is a program change on the first channel and
    // 0x10 is program 16.
    EXPECT_EQ(sound.events[4].message, 0x10C0u) << "the instrument, Hammond Organ";
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(window->windowTitle(), "Esercizi di Pentaro");
    EXPECT_TRUE(button("Start")->isEnabled());
    EXPECT_TRUE(button("Start")->hasFocus());
    EXPECT_TRUE(button("cmdEsci")->isEnabled());
}

TEST_F(MainWindowFixture, EveryControlStaysReachableOnAScreenSmallerThanTheWindow)
{
    create();
    window->show();
    window->resize(600, 360);
    QApplication::processEvents();
    // The window has to accept the smaller size; a minimum size taken from its contents would keep
    // it larger and fail here.
    EXPECT_LE(window->width(), 600);
    EXPECT_LE(window->height(), 360);
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (const char* name : {"Start", "cmdEsci", "psi"}) {
        QPushButton* control = button(name);
        scroll->ensureWidgetVisible(control, 0, 0);
        QApplication::processEvents();
        // The button's rectangle in viewport coordinates. The whole of it has to fit, so a button
        // showing just an edge after scrolling fails.
        const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name;
    }
}

TEST_F(MainWindowFixture, ReactivationDoesNotReplayTheIntro)
{
    activate();
    // Drops the start-up events, so the final check fails on a second intro as well as on a second
    // open or program change.
    sound.clear();
    window->hide();
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(sound.events.empty());
}

TEST_F(MainWindowFixture, MissingSoundFolderSkipsTheIntroSilentlyButStillWaits)
{
    sound.midiFileMissing = true;
    activate();
    using K = SoundEvent::Kind;
    // With no file there is no open, play or close of the intro, yet the output still opens at 2.2
    // s, just as when the intro plays.
    ASSERT_EQ(kinds(), (std::vector<K>{K::Open, K::Message}));
    EXPECT_DOUBLE_EQ(sound.events[0].time, 2.2);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(MainWindowFixture, NoOutputDeviceGivesOneMessageAndTheWindowStaysUsable)
{
    sound.failOpen = true;
    activate();
    // Exactly one message: opening fails once, and the instrument change that would follow is not
    // tried.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], QStringLiteral("Operation:Open\r\nNessun dispositivo audio disponibile: "
                                                "il sintetizzatore interno non può suonare."));
    // Zero stands for no open output.
    EXPECT_EQ(settings.MidiOutHandle, 0);
    EXPECT_EQ(sound.messages().size(), 0u) << "no program change without a device";

    // The drill must still run without sound, since it can be practised by eye.
    QTest::mouseClick(button("Start"), Qt::LeftButton);
    EXPECT_EQ(button("Start")->text(), "Stop");
    EXPECT_EQ(window->drill()->state().DrillRunning, true);
}

TEST_F(MainWindowFixture, StartupProblemIsToldOnce)
{
    // Created by hand so that the source is set before the first activation; activate() then keeps
    // this window instead of making another.
    create();
    window->setStartupProblemSource([] { return QStringLiteral("Nessun SoundFont"); });
    activate();
    EXPECT_EQ(messages.texts, QStringList{"Nessun SoundFont"});
}

TEST_F(MainWindowFixture, OrganAndPianoChangeTheInstrument)
{
    activate();
    sound.clear();
    action("mnuPiano")->trigger();
    EXPECT_EQ(settings.Instrument, 0);
    action("mnuOrgano")->trigger();
    EXPECT_EQ(settings.Instrument, 16);
    ASSERT_EQ(sound.messages().size(), 2u);
    // Program 0 in the second byte is the piano and 0x10 the organ, matching the instrument
    // numbers 0 and 16 in the settings.
    EXPECT_EQ(sound.messages()[0].message, 0x00C0u);
    EXPECT_EQ(sound.messages()[1].message, 0x10C0u);
}

TEST_F(MainWindowFixture, SoundStyleItems)
{
    activate();
    QAction* generic = action("Suono1");
    EXPECT_FALSE(generic->isChecked());
    generic->trigger();
    EXPECT_TRUE(generic->isChecked());
    EXPECT_FALSE(window->drill()->state().NoteSound);
    // This item has a submenu, and opening it is what selects the note sound. The signal is
    // emitted directly, so no popup has to be shown.
    emit action("Suono2")->menu()->aboutToShow();
    EXPECT_FALSE(generic->isChecked());
    EXPECT_TRUE(window->drill()->state().NoteSound);
}

TEST_F(MainWindowFixture, MenusAreLockedDuringARun)
{
    activate();
    QTest::mouseClick(button("Start"), Qt::LeftButton);
    for (const char* menu : {"f1", "es", "Opzioni"})
        EXPECT_FALSE(window->findChild<QMenu*>(menu)->menuAction()->isEnabled()) << menu;
    EXPECT_FALSE(action("Esci")->isEnabled());
    EXPECT_FALSE(action("Nominote2")->isEnabled()) << "a locked menu's shortcuts are locked too";
    EXPECT_FALSE(button("cmdEsci")->isEnabled());
    // The same button stops the run, and the menus must unlock with it.
    QTest::mouseClick(button("Start"), Qt::LeftButton);
    EXPECT_TRUE(action("Esci")->isEnabled());
    EXPECT_TRUE(button("cmdEsci")->isEnabled());
    // The shortcuts must have survived the lock, not just the enabled state.
    EXPECT_EQ(action("Esci")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(action("mnuAutomatico")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
}

TEST_F(MainWindowFixture, ExerciseItemsOpenTheEarTrainingWindowWithTheirRequest)
{
    activate();
    const struct {
        const char* item;
        int mode;
        bool interval;
        bool chord;
        const char* panel;
    } cases[] = {
        {"Intonazione", 3, false, false, nullptr},
        {"mnuRint", 5, true, false, "FrmIntervalli"},
        {"mnuRac", 7, false, true, "frmRacc"},
        {"Intonazione", 3, false, false, nullptr},  // the flags were cleared at the close
    };
    // For every row the request flags must be set while the window is open and cleared once it has
    // closed, while the mode stays in the settings.
    for (const auto& c : cases) {
        bool seen = false;
        // Queued before the trigger below, which does not return until the window closes; the
        // callback runs in that window's own event loop. It may capture locals by reference
        // because they outlive the trigger.
        QTimer::singleShot(0, window.get(), [&] {
            FrmInto* into = window->earTraining();
            ASSERT_NE(into, nullptr);
            seen = into->isVisible() && into->isModal();
            EXPECT_EQ(into->helpTopic(), c.mode) << c.item;
            EXPECT_EQ(settings.RequestIntervalDrill, c.interval) << c.item;
            EXPECT_EQ(settings.RequestChordDrill, c.chord) << c.item;
            // At most one of the two panels shows. A null `panel` in the row means neither may,
            // and it is tested first so that the comparison does not see a null pointer.
            for (const char* panel : {"FrmIntervalli", "frmRacc"})
                EXPECT_EQ(into->findChild<QWidget*>(panel)->isVisible(), c.panel && QString(panel) == c.panel)
                    << c.item << " " << panel;
            into->close();
        });
        action(c.item)->trigger();
        // Stays false if the callback did not run or the window was not modal, so the checks
        // inside cannot be skipped unnoticed.
        EXPECT_TRUE(seen) << c.item;
        EXPECT_EQ(settings.EarTrainingMode, c.mode);
        EXPECT_FALSE(settings.RequestIntervalDrill);
        EXPECT_FALSE(settings.RequestChordDrill);
    }
    EXPECT_EQ(action("Intonazione")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(action("mnuRint")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(action("mnuRac")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
}

TEST_F(MainWindowFixture, ComposerOpensModallyWithAnEmptyMelody)
{
    activate();
    ASSERT_TRUE(action("mnuComposer")->isEnabled());
    QString seen;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        // Name and title are joined into one string, so a single comparison covers both; it stays
        // empty if no modal window came up.
        seen = modal->objectName() + u'|' + modal->windowTitle();
        modal->close();
    });
    action("mnuComposer")->trigger();
    EXPECT_EQ(seen, "frmComposer|Composizione melodie");
}

TEST_F(MainWindowFixture, MenuItemsCarryTheirCaptionsShortcutsAndCheckMarks)
{
    activate();
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        bool checkable, checked;
    } items[] = {
        {"Esci", "Esci", Qt::CTRL | Qt::Key_Q, false, false},
        {"mnuLettura", "Pentaro", {}, false, false},
        {"Intonazione", "Intonazione", Qt::CTRL | Qt::Key_O, false, false},
        {"mnuRint", "Riconoscimento intervallo", Qt::CTRL | Qt::Key_I, false, false},
        {"mnuRac", "Riconoscimento tipo accordo", Qt::CTRL | Qt::Key_T, false, false},
        {"mnuComposer", "Composizione Melodie", Qt::CTRL | Qt::Key_S, false, false},
        {"mnuPromemoria", "Promemoria", Qt::CTRL | Qt::Key_R, false, false},
        {"mnuMetro", "Metronomo", Qt::CTRL | Qt::Key_M, false, false},
        {"Nominote1", "Do,Re,Mi...", Qt::CTRL | Qt::Key_D, true, true},
        {"Nominote2", "C,D,E...", Qt::CTRL | Qt::Key_C, true, false},
        {"Suono1", "Suono Generico", Qt::CTRL | Qt::Key_N, true, false},
        {"Suono2", "Suono Nota", {}, false, false},
        {"mnuOrgano", "Organo", {}, false, false},
        {"mnuPiano", "Pianoforte", {}, false, false},
        {"mnuNormale", "Normale", Qt::CTRL | Qt::Key_P, true, true},
        {"mnuAutomatico", "Automatico", Qt::CTRL | Qt::Key_A, true, false},
        {"mnuMidiTest", "MIDI Test ...", {}, false, false},
        {"mnuAiuto", "Aiuto", {}, false, false},
        {"mnuVersione", "Versione", {}, false, false},
    };
    // The table describes the state right after start-up: note names as Do, Re, Mi and the normal
    // mode are checked. An empty key sequence asserts that the item has no shortcut.
    for (const auto& item : items) {
        QAction* a = action(item.name);
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.caption)) << item.name;
        EXPECT_EQ(a->shortcut(), item.shortcut) << item.name;
        EXPECT_EQ(a->isCheckable(), item.checkable) << item.name;
        EXPECT_EQ(a->isChecked(), item.checked) << item.name;
    }
    const struct {
        const char *name, *caption;
    } menus[] = {{"f1", "&File"}, {"es", "&Esercizi"}, {"Opzioni", "&Opzioni"}, {"Help", "&?"}};
    for (const auto& m : menus)
        EXPECT_EQ(window->findChild<QMenu*>(m.name)->title(), QString::fromUtf8(m.caption)) << m.name;
    // This one opens a submenu, which is why the table has it as not checkable.
    EXPECT_NE(action("Suono2")->menu(), nullptr);

    // The check marks move in pairs.
    action("Nominote2")->trigger();
    EXPECT_TRUE(action("Nominote2")->isChecked());
    EXPECT_FALSE(action("Nominote1")->isChecked());
    action("mnuAutomatico")->trigger();
    EXPECT_TRUE(action("mnuAutomatico")->isChecked());
    EXPECT_FALSE(action("mnuNormale")->isChecked());
    // Back again, since a pair that moves in one direction could still stick in the other.
    action("mnuNormale")->trigger();
    EXPECT_TRUE(action("mnuNormale")->isChecked());
    EXPECT_FALSE(action("mnuAutomatico")->isChecked());
}

TEST_F(MainWindowFixture, F1AndAiutoOpenTheHelpAtTheWindowsTopic)
{
    activate();
    QTest::keyClick(window.get(), Qt::Key_F1);
    action("mnuMetro")->trigger();
    // The key goes to a control inside the metronome panel, and the topic must follow the open
    // panel: 8 instead of the window's 2.
    QTest::keyClick(button("cmdSSmetro"), Qt::Key_F1);
    action("mnuAiuto")->trigger();
    // Closing the panel brings the topic back to 2, which gives the sequence 2, 8, 8, 2 below.
    QTest::mouseClick(window->findChild<QWidget*>("lblCloseMetro"), Qt::LeftButton);
    action("mnuAiuto")->trigger();
    EXPECT_EQ(help.topics, (std::vector<int>{2, 8, 8, 2}));
    EXPECT_TRUE(action("mnuAiuto")->isEnabled());

    help.topics.clear();
    // The panel was closed above and has to be open again for its setup button to be used.
    action("mnuMetro")->trigger();
    // Queued first because the click on the setup button blocks while its dialog is open. The
    // callback presses F1 there and closes it, which lets the click return.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->activateWindow();
            QApplication::processEvents();
            QTest::keyClick(modal, Qt::Key_F1);
            modal->close();
        }
    });
    QTest::mouseClick(window->findChild<QPushButton*>("cmdSetup"), Qt::LeftButton);
    EXPECT_EQ(help.topics, (std::vector<int>{9})) << "the metronome's configuration";
}

TEST_F(MainWindowFixture, ReferenceMidiTestAndVersionOpenAsModalDialogs)
{
    activate();
    for (const auto& [item, dialog] : std::vector<std::pair<const char*, const char*>>{
             {"mnuPromemoria", "frmOptions"}, {"mnuMidiTest", "frmMidiTest"}, {"mnuVersione", "frmAbout"}}) {
        // Fresh for each dialog, so a name left from the one before cannot pass for this one.
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->objectName();
                modal->close();
            }
        });
        ASSERT_TRUE(action(item)->isEnabled()) << item;
        action(item)->trigger();
        EXPECT_EQ(shown, dialog) << item;
    }
    EXPECT_EQ(action("mnuPromemoria")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_NE(settings.MidiOutHandle, 0) << "the MIDI test left the program on its first device";
}

TEST_F(MainWindowFixture, ClosingIsRefusedWhileTheMetronomeTicks)
{
    activate();
    // The flag alone is set, with no real ticking, so the test isolates the rule that closing
    // looks at it.
    settings.MetronomeRunning = true;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    settings.MetronomeRunning = false;
    EXPECT_TRUE(window->close());
    // An accepted close also releases the output: the device is closed last and the handle goes
    // back to 0.
    EXPECT_EQ(sound.events.back().kind, SoundEvent::Close);
    EXPECT_EQ(settings.MidiOutHandle, 0);
}

TEST_F(MainWindowFixture, ClosingDuringANormalRunWithNoDeviceShowsNothing)
{
    sound.failOpen = true;
    activate();
    messages.texts.clear();
    QTest::mouseClick(button("Start"), Qt::LeftButton);
    ASSERT_TRUE(window->drill()->state().DrillRunning);
    // Cleared again after the start, so that the last check sees just what the close itself shows.
    messages.texts.clear();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(" | ").toStdString();
}

TEST_F(MainWindowFixture, ClosingDuringAnAutomaticRunEndsItsLoopFirst)
{
    activate();
    action("mnuAutomatico")->trigger();
    bool closed = false;
    // Scheduled before the run starts, because the click below holds the test until the run is
    // over; the close therefore arrives from inside the loop, 3 s in.
    clock.at(clock.now() + 3.0, [&] { closed = window->close(); });
    QTest::mouseClick(button("Start"), Qt::LeftButton);   // returns once the loop has ended
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->drill()->state().DrillRunning);
    // The device must be closed after the last note, so no sound event may follow the close.
    EXPECT_EQ(sound.events.back().kind, SoundEvent::Close);
}

TEST_F(MainWindowFixture, MetronomePanelLocksTheWindowWhileItTicks)
{
    activate();
    auto* panel = window->metronome();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window->helpTopic(), 2);
    action("mnuMetro")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(window->helpTopic(), 8);

    bool lockedWhileTicking = false, closeRefused = false;
    // Runs inside the metronome's loop, 2.5 s after the start. The findings go into locals and are
    // checked once the loop has ended.
    clock.at(clock.now() + 2.5, [&] {
        lockedWhileTicking = !window->findChild<QMenu*>("Opzioni")->menuAction()->isEnabled()
            && !button("cmdEsci")->isEnabled() && !action("mnuMetro")->isEnabled();
        closeRefused = !window->close() && window->isVisible();
        // Stops the metronome from within; without this click the one below would not return.
        QTest::mouseClick(panel->startStopButton(), Qt::LeftButton);
    });
    QTest::mouseClick(panel->startStopButton(), Qt::LeftButton);
    EXPECT_TRUE(lockedWhileTicking);
    EXPECT_TRUE(closeRefused);
    // The stop must clear the flag, or the window would go on refusing to close.
    EXPECT_FALSE(settings.MetronomeRunning);
    EXPECT_TRUE(action("mnuMetro")->isEnabled());
    EXPECT_TRUE(button("cmdEsci")->isEnabled());

    QTest::mouseClick(window->findChild<QWidget*>("lblCloseMetro"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(window->helpTopic(), 2);
}

}
