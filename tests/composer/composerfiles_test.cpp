/*
 * Drives the composer window through its buttons, menus and lists to check how melodies are saved,
 * listed, loaded and refused. The fixture gives each test a temporary library folder and can
 * replace the window with a new one over the same folder, which stands for a restart. Answers to
 * name prompts are queued before the click that asks for them, and the messages shown are read
 * back afterwards. Playback is compared as text lines built from the recorded MIDI messages, timed
 * from the first note.
 */
#include "bookmarkpanel.h"
#include "frmcomposer.h"
#include "librarypanel.h"
#include "melodyfile.h"
#include "pianokeyboard.h"
#include "programrig.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The composer with a library of its own, opened afresh as each run of the program would.
struct ComposerFiles : ::testing::Test, ProgramRig {
    // The order of these members matters: root is built from dir, and destruction runs in reverse,
    // so the window is gone before the folder is removed.
    QTemporaryDir dir;
    // Ends with a slash because the tests append file names to it directly.
    QString root = dir.path() + "/Melodie/";
    std::unique_ptr<FrmComposer> window;

    void SetUp() override
    {
        QDir().mkpath(root);
        ASSERT_TRUE(mm.MidiOpen(-1));
        open();
    }
    void open()
    {
        if (window)
            window->close();
        // The new window is constructed before the assignment destroys the old one, which is why
        // the old one is closed first.
        window = std::make_unique<FrmComposer>(mm, help, nullptr, root);
        window->show();
        // Leaves out what opening the window sent, so a test sees only the messages of its own
        // actions.
        sound.clear();
    }
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        T* w = window->findChild<T*>(name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    void click(const QString& name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    void trigger(const QString& name) { find<QAction>(name)->trigger(); }
    // Each pitch takes two clicks: one on the piano key to choose the note, one on the button that
    // inserts it.
    void enter(std::initializer_list<int> pitches)
    {
        auto* keys = find<PianoKeyboard>("img2");
        for (int p : pitches) {
            // Key areas are numbered from pitch 36, so pitch 60 is key 24.
            const QPoint at = keys->keyArea(p - 36).center().toPoint();
            QTest::mousePress(keys, Qt::LeftButton, {}, at);
            QTest::mouseRelease(keys, Qt::LeftButton, {}, at);
            click("cmdInsNota");
        }
    }
    // Every short message with its time from the first note.
    QStringList played() const
    {
        QStringList out;
        // Kept in a variable so that both iterators below belong to the same list.
        const auto messagesSent = sound.messages();
        const auto firstNote = std::find_if(messagesSent.begin(), messagesSent.end(),
                                            [](const SoundEvent& e) { return e.status() == 0x90; });
        if (firstNote == messagesSent.end())
            return out;
        const double start = firstNote->stamp;
        for (const SoundEvent& e : messagesSent)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(qRound((e.stamp - start) * 1000))
                       .arg(e.status(), 2, 16)
                       .arg(e.data1())
                       .arg(e.data2());
        return out;
    }
    QStringList listed() const
    {
        QStringList out;
        auto* w = window->findChild<LibraryPanel*>("Fr2")->List1;
        for (int i = 0; i < w->count(); ++i)
            out << w->item(i)->text();
        return out;
    }
    void loadFromList(const QString& name)
    {
        trigger("mnuApri");
        auto* list = window->findChild<LibraryPanel*>("Fr2")->List1;
        const auto items = list->findItems(name, Qt::MatchExactly);
        // Exactly one match: a missing file and a name listed twice both fail.
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list->setCurrentItem(items.front());
        click("cmdEseguiFile");
    }
};

TEST_F(ComposerFiles, SaveRestartLoadSoundsTheSame)
{
    // Two notes with one symbol and two with another, so a load that lost the durations would
    // change the playback.
    click("cmdSimbNote3");
    enter({60, 62});
    click("cmdSimbNote2");
    enter({64, 67});
    find<QScrollBar>("Slider1")->setValue(90);
    trigger("mnuOrgano");
    // Narrows the range to the second and third notes before the bookmark is added; the full range
    // is restored below for playing.
    window->model().Nini = 1;
    window->model().Nfine = 2;
    messages.answers << "Ritornello";
    click("cmdAddBm");
    messages.answers << "Canto";
    trigger("mnuSaveAs");
    EXPECT_EQ(find<QLabel>("lblNome")->text(), "Salvato: Canto");
    EXPECT_EQ(listed(), QStringList{"Canto"});
    window->model().Nini = 0;
    window->model().Nfine = 3;
    sound.clear();
    click("cmdPlay");
    const QStringList before = played();
    // Four notes give eight messages, two for each.
    ASSERT_EQ(before.size(), 8);

    // A new run: the instrument is back at its default and the window empty.
    settings.Instrument = 16;
    // Puts the device on another program, so the load has to send the melody's instrument itself.
    // Opening the window clears this message from the record.
    mm.ProgramChange(0);
    open();
    loadFromList("Canto");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_EQ(find<QLabel>("lblNome")->text(), "Canto");
    EXPECT_EQ(window->model().NoteString(), "60;62;64;67;");
    EXPECT_EQ(window->model().Tempo, 90);
    EXPECT_EQ(find<QLabel>("Velocità")->text(), "90");
    EXPECT_EQ(settings.Instrument, 16);
    const QStringList after = played();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(after.front().endsWith(" c0 16 0")) << "the melody's instrument first";
    // Times count from the first note, so the two playbacks match although they started at
    // different moments.
    EXPECT_EQ(after.mid(1), before);
    EXPECT_EQ(window->findChild<BookmarkPanel*>("frBookMark")->lstBookMark->count(), 2);
    EXPECT_TRUE(window->findChild<BookmarkPanel*>("frBookMark")->isVisible());
}

TEST_F(ComposerFiles, ASavedFileIsTheFormatByteForByte)
{
    click("cmdSimbNote2");
    enter({60, 62, 64});
    find<QScrollBar>("Slider1")->setValue(90);
    messages.answers << "Do Re Mi";
    trigger("mnuSalva");
    QFile f(root + "Do Re Mi.mel");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opened without text mode, so the CR LF line ends are compared too. The lines hold pitches,
    // values, attributes, tempo and instrument; 90 is the slider value set above.
    EXPECT_EQ(f.readAll(), QByteArray("60;62;64;\r\n1;1;1;\r\nn;n;n;\r\n 90 \r\n 16 \r\n"));
}

TEST_F(ComposerFiles, LoadWhilePlayingIsRefusedAndABadFileChangesNothing)
{
    QFile bad(root + "Rotto.mel");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Two pitches but only one value: the lists disagree in length, and the load must fail without
    // touching the melody already entered.
    bad.write("60;62;\r\n1;\r\nn;n;\r\n 60 \r\n 16 \r\n");
    bad.close();
    click("cmdSimbNote2");
    enter({60, 62});
    loadFromList("Rotto");
    EXPECT_EQ(messages.texts, QStringList{"File corrotto !!!"});
    EXPECT_EQ(window->model().NoteString(), "60;62;");
    EXPECT_EQ(window->model().Nt(), 2);

    ASSERT_FALSE(MelodyFormat::save(root + "Canto.mel", MelodyFile{"72;", "1;", "n;", 60, 16, {}}));
    window->findChild<LibraryPanel*>("Fr2")->Aggiorna();
    bool refused = false;
    // Play returns only when the melody has ended, so a callback on the clock is the way to act in
    // the middle of it. If it never ran, refused would stay false and the test would fail.
    clock.at(clock.now() + 0.5, [&] {
        window->library().loadAndPlay("Canto");
        refused = messages.texts.last() == ComposerLibrary::busyLoadMessage() && window->model().NoteString() == "60;62;";
    });
    window->model().Nini = 0;
    window->model().Nfine = 1;
    click("cmdPlay");
    EXPECT_TRUE(refused);
    EXPECT_FALSE(window->isPlaying());
    EXPECT_EQ(window->model().NoteString(), "60;62;");
}

TEST_F(ComposerFiles, ResetForgetsTheNameSoSalvaAsksAgain)
{
    click("cmdSimbNote2");
    enter({60});
    messages.answers << "Uno";
    trigger("mnuSalva");
    click("cmdReset");
    EXPECT_TRUE(window->library().Nf().isEmpty());
    enter({62});
    // An empty answer to the second prompt; what counts is that the prompt appears, since the
    // reset cleared the name given first.
    messages.answers << "";
    trigger("mnuSalvaCont");
    EXPECT_EQ(messages.prompts.size(), 2);
    EXPECT_TRUE(messages.prompts.last().startsWith("Nome melodia|Salva con nome|"));
}

}
