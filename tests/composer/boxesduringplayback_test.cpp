/*
 * Gives the composer a command in the middle of a melody and checks that any box it opens waits
 * until no note is sounding, and that the melody's notes keep their length. Time comes from a
 * virtual clock, on which the test schedules the command before it starts playback. The message
 * service stands in for the student: at each box it looks through the recorded sound for an
 * unfinished note, then lets four seconds pass. A table supplies the commands, what each needs
 * beforehand and the first box expected.
 */
#include "library/bookmarkpanel.h"
#include "composerdriver.h"
#include "composer/frmcomposer.h"
#include "sound/funzionimm.h"
#include "library/librarypanel.h"
#include "library/melodyfile.h"
#include "resources/pianokeyboard.h"
#include "recordingsound.h"
#include "core/settings.h"
#include "virtualclock.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Boxes that stay open a while, as the student reads and answers them: time goes on and
// nothing else of the window runs meanwhile. Each box notes whether a note of the melody
// had been started and not yet ended when it opened.
class LingeringBoxes final : public MessageService {
public:
    LingeringBoxes(VirtualClock& clock, const RecordingSound& sound) : m_clock(clock), m_sound(sound) {}

    // Longer than the three notes of the melody together (3 x 970 ms = 2.91 s), so a box opened
    // too early would visibly stretch a note.
    static constexpr double OpenSeconds = 4.0;

    void inform(const QString& text, const QString&) override { opened(text); }
    bool ask(const QString& text, const QString&) override
    {
        opened(text);
        return false;
    }
    QString askText(const QString& prompt, const QString&, const QString&) override
    {
        opened(prompt);
        // Answers are used up in the order they were queued; with none left, the reply is a null
        // string.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString chooseFolder(const QString& title, const QString&) override
    {
        opened(title);
        return {};
    }
    QString chooseFileToWrite(const QString& title, const QString&, const QString&) override
    {
        opened(title);
        return {};
    }

    void opened(const QString& what)
    {
        // Counts up for a note-on and down for one with velocity 0, over the whole recording. A
        // key struck and released comes to 0, while one struck and still held stays at 1 and marks
        // the box.
        std::map<int, int> held;
        for (const SoundEvent& e : m_sound.messages())
            if ((e.status() & 0xF0) == 0x90)
                held[e.data1()] += e.data2() > 0 ? 1 : -1;
        bool sounding = false;
        for (const auto& [key, count] : held)
            sounding = sounding || count > 0;
        boxes << what + (sounding ? QStringLiteral(" (during a note)") : QString());
        // Comes after the box is noted, so the mark describes the moment of opening and not the
        // end of the wait.
        m_clock.advance(OpenSeconds);
    }

    QStringList answers;
    QStringList boxes;

private:
    VirtualClock& m_clock;
    const RecordingSound& m_sound;
};

// The copy-from-diskette dialog is a window of its own: shown, it counts as a box, and
// the student closes it after a while.
class DialogCloser final : public QObject {
public:
    // Installed on the application, the filter sees the events of every widget, so it finds the
    // dialog without being given a pointer to it.
    explicit DialogCloser(LingeringBoxes& boxes) : m_boxes(boxes) { qApp->installEventFilter(this); }
    ~DialogCloser() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->objectName() == u"frmCopyFromA") {
            m_boxes.opened(dialog->windowTitle());
            // The filter runs before the dialog itself receives its Show event, so the rejection
            // is queued to come after the showing is done.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        // The event is never consumed, so the dialog is shown as usual.
        return false;
    }

private:
    LingeringBoxes& m_boxes;
};

// The order of the members matters: each is built from those above it, and they are destroyed in
// reverse. The one recorder fills all three sound roles of FunzioniMM.
struct Rig {
    VirtualClock clock;
    RecordingSound sound{clock};
    LingeringBoxes boxes{clock, sound};
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, boxes};
    RecordingHelp help;
};

// Declared ahead because Command's functions take the fixture, while the fixture is itself
// parameterised by Command.
struct BoxesDuringPlayback;

// The first member also names the test, so it must be unique and hold only letters, digits or
// underscores.
struct Command {
    const char* what;
    // Before playing: what the command needs (a melody in the library, a bookmark...).
    std::function<void(BoxesDuringPlayback&)> prepare;
    std::function<void(BoxesDuringPlayback&)> run;
    const char* box;   // the first box it opens; empty when it opens none
};

// ComposerDriver comes after Rig in the list of bases, so the window it owns is destroyed before
// the clock, sound and settings it works with.
struct BoxesDuringPlayback : ::testing::TestWithParam<Command>, Rig, ComposerDriver {
    QTemporaryDir dir;
    QString root = dir.path() + "/Melodie/";
    DialogCloser closer{boxes};

    void SetUp() override
    {
        QDir().mkpath(root);
        // A true result from save means failure. The library lists this file without its
        // extension, as "Canto".
        ASSERT_FALSE(MelodyFormat::save(root + "Canto.mel", MelodyFile{"72;", "1;", "n;", 60, 16, {}}));
        settings.RemovableFolder = dir.path() + "/dischetto/";
        ASSERT_TRUE(mm.MidiOpen(-1));
        window = std::make_unique<FrmComposer>(mm, help, nullptr, root);
        window->show();
        window->activateWindow();
        for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
            QApplication::processEvents();
        // These notes sound as they are entered, which is one reason the test clears the recording
        // before it plays.
        enter({60, 62, 64});
    }
    void TearDown() override { window->close(); }

    void openLibraryOn(const QString& entry)
    {
        trigger("mnuApri");
        QListWidget* list = window->findChild<LibraryPanel*>("Fr2")->List1;
        const auto items = list->findItems(entry, Qt::MatchExactly);
        // Exactly one match is required, so that the command acts on the entry that was meant.
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items.front());
    }
    void tap(Qt::Key key)
    {
        // Without a focus widget the key goes to the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    }
    // Each note of the melody, as "key: from its start to its end" in milliseconds of its own;
    // a note-off sent after its time ends the note when it is sent.
    QStringList noteLengths(const std::vector<SoundEvent>& sent) const
    {
        // A note-off stamped 0.97 s but sent at 4.9 s counts as ending at 4.9, so a note begun at
        // 0 reads 4900 and not 970. One sent ahead of its stamp ends at the stamp. A note that
        // never ends adds no entry, and a second note-off adds one more, so both spoil the
        // comparison.
        QStringList out;
        std::map<int, double> started;
        for (const SoundEvent& e : sent) {
            if ((e.status() & 0xF0) != 0x90)
                continue;
            if (e.data2() > 0)
                started[e.data1()] = e.stamp;
            else if (started.contains(e.data1()))
                out << QStringLiteral("%1: %2").arg(e.data1()).arg(
                    qRound((std::max(e.time, e.stamp) - started[e.data1()]) * 1000));
        }
        return out;
    }
};

TEST_P(BoxesDuringPlayback, ACommandGivenDuringANoteWaitsForItsEnd)
{
    const Command& command = GetParam();
    if (command.prepare)
        command.prepare(*this);
    // Done after the preparation, which may itself open a box, as adding a bookmark does.
    boxes.boxes.clear();
    sound.clear();
    // Entering notes and preparing may already have moved the clock, so the command's time is
    // counted from here.
    const double t0 = clock.now();
    // Near the end of the first note, where its note-off is about to be handed over.
    clock.at(t0 + 0.9, [&] { command.run(*this); });
    // The command is on the clock before playback starts. It falls due at 900 ms, while the first
    // note still has 70 ms to go.
    click("cmdPlay");
    clock.runAll();
    // An empty text means that no particular box is expected; any box that does open is still
    // checked below.
    if (*command.box) {
        ASSERT_FALSE(boxes.boxes.isEmpty());
        EXPECT_EQ(boxes.boxes.first(), QString::fromUtf8(command.box));
    }
    for (const QString& box : boxes.boxes)
        EXPECT_FALSE(box.endsWith(" (during a note)")) << box.toStdString();
    // The melody's notes keep their length whatever was open meanwhile.
    std::vector<SoundEvent> melody;
    // The melody has no note 61, so leaving that key out cannot hide a fault in the melody.
    for (const SoundEvent& e : sound.messages())
        if (e.data1() != 61)   // the ruler's own short note
            melody.push_back(e);
    EXPECT_EQ(noteLengths(melody), (QStringList{"60: 970", "62: 970", "64: 970"}));
}

void none(BoxesDuringPlayback&) {}

// The expected texts must match what the window shows letter for letter: a message, a prompt or a
// title, depending on the kind of box.
INSTANTIATE_TEST_SUITE_P(
    Composer, BoxesDuringPlayback,
    ::testing::Values(
        Command{"MR", none, [](BoxesDuringPlayback& t) { t.click("cmdAddBm"); }, "Nome riferimento (Max 12c.)"},
        Command{"Salva", none, [](BoxesDuringPlayback& t) { t.trigger("mnuSalva"); }, "Nome melodia"},
        Command{"SalvaConNome", none, [](BoxesDuringPlayback& t) { t.trigger("mnuSaveAsCont"); }, "Nome melodia"},
        Command{"SalvaA", none, [](BoxesDuringPlayback& t) { t.trigger("mnuSalvaA"); }, "Nome melodia"},
        Command{"CopiaDaA", none, [](BoxesDuringPlayback& t) { t.trigger("mnuCopyFromA"); },
                "Copia files da dischetto"},
        Command{"CartellaA", none, [](BoxesDuringPlayback& t) { t.trigger("mnuCartellaA"); },
                "Cartella del dischetto"},
        Command{"EsportaMidi", none, [](BoxesDuringPlayback& t) { t.trigger("mnuEsportaMidi"); }, "Esporta MIDI"},
        Command{"EsportaMusicXml", none, [](BoxesDuringPlayback& t) { t.trigger("mnuEsportaMusicXml"); },
                "Esporta MusicXML"},
        Command{"CreaCartella", [](BoxesDuringPlayback& t) { t.openLibraryOn("Canto"); },
                [](BoxesDuringPlayback& t) { t.click("cmdMkdir"); }, "Nome cartella"},
        Command{"RinominaMelodia", [](BoxesDuringPlayback& t) { t.openLibraryOn("Canto"); },
                [](BoxesDuringPlayback& t) { t.click("cmdRename"); }, "Rinominare"},
        Command{"EliminaMelodia", [](BoxesDuringPlayback& t) { t.openLibraryOn("Canto"); },
                [](BoxesDuringPlayback& t) { t.click("cmdDelete"); }, "Eliminare il file: Canto ?"},
        Command{"CaricaMelodia", [](BoxesDuringPlayback& t) { t.openLibraryOn("Canto"); },
                [](BoxesDuringPlayback& t) { t.click("cmdEseguiFile"); },
                "Ferma l'esecuzione prima di caricare un'altra melodia !!!"},
        Command{"RinominaRiferimento",
                [](BoxesDuringPlayback& t) {
                    // Queued before the click, because the box asks for the name while the click
                    // is still being handled.
                    t.boxes.answers << "Coda";
                    t.click("cmdAddBm");
                    // Rows count from 0, so this selects the second entry.
                    t.window->findChild<BookmarkPanel*>("frBookMark")->lstBookMark->setCurrentRow(1);
                },
                [](BoxesDuringPlayback& t) { t.click("cmdRenameBm"); }, "Rinominare"},
        // No box, but the ruler's note holds the window 150 ms.
        Command{"FrecciaSu", none, [](BoxesDuringPlayback& t) { t.tap(Qt::Key_Up); }, ""}),
    [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.what); });

}
