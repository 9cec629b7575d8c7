/*
 * Drives the composer window through its library: melodies are entered, saved, listed, reloaded
 * and played, with results read from the model, the labels, the files on disk or the recorded
 * sound. The fixture gives every test a temporary library folder, and open() replaces the window
 * while the settings, the sound device and the scripted messages live on, which imitates a
 * restart. Answers to a prompt must be queued in messages.answers before the click that raises it.
 * played() turns the recorded sound into text, so that two performances can be compared.
 */
#include "library/bookmarkpanel.h"
#include "composerdriver.h"
#include "composer/frmcomposer.h"
#include "library/librarypanel.h"
#include "library/melodyfile.h"
#include "resources/pianokeyboard.h"
#include "programrig.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
struct ComposerFiles : ::testing::Test, ProgramRig, ComposerDriver {
    // Declared before root, whose initialiser needs the path; the folder is deleted when dir is
    // destroyed.
    QTemporaryDir dir;
    QString root = dir.path() + "/Melodie/";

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
        // The new window is built before the assignment destroys the old one, so the old one is
        // closed first.
        window = std::make_unique<FrmComposer>(mm, help, nullptr, root);
        window->show();
        // What opening sent is dropped, so a test hears only what it causes afterwards.
        sound.clear();
    }
    // Before the library folder goes.
    void TearDown() override { window.reset(); }
    // Every short message with its time from the first note.
    QStringList played() const
    {
        QStringList out;
        const auto messagesSent = sound.messages();
        // Times count from the first note on of the first channel, so two runs started at
        // different clock times compare equal.
        const auto firstNote = std::find_if(messagesSent.begin(), messagesSent.end(),
                                            [](const SoundEvent& e) { return e.status() == 0x90; });
        if (firstNote == messagesSent.end())
            return out;
        const double start = firstNote->stamp;
        // A note on for key 60 half a second in begins "500 90 60", with the status in hexadecimal
        // and the velocity last. Messages sent ahead of the first note are kept too, with a time
        // of zero or less.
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
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list->setCurrentItem(items.front());
        click("cmdEseguiFile");
    }
};

TEST_F(ComposerFiles, SaveRestartLoadSoundsTheSame)
{
    click("cmdSimbNote3");
    enter({60, 62});
    click("cmdSimbNote2");
    enter({64, 67});
    find<QScrollBar>("Slider1")->setValue(90);
    trigger("mnuOrgano");
    // The bookmark is made on the inner range 1 to 2; further down the range goes back to the
    // whole melody, 0 to 3, before playing.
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
    // Four notes, each with its on and its off.
    ASSERT_EQ(before.size(), 8);

    // A new run: the instrument is back at its default and the window empty.
    settings.Instrument = 16;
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
    // Loading plays at once and puts one message in front, the program change; without it both
    // performances must match in time, pitch and loudness.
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
    // Five lines, each ended by CR LF: pitches, durations in quarters, attribute letters, then the
    // tempo from the slider and the instrument, these two with a space on both sides.
    EXPECT_EQ(f.readAll(), QByteArray("60;62;64;\r\n1;1;1;\r\nn;n;n;\r\n 90 \r\n 16 \r\n"));
}

TEST_F(ComposerFiles, LoadWhilePlayingIsRefusedAndABadFileChangesNothing)
{
    QFile bad(root + "Rotto.mel");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Two pitches but one duration: the counts disagree, which makes the file corrupt.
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
    // Asked for during the first note, the load is refused when that note ends.
    clock.at(clock.now() + 0.5, [&] { window->library().loadAndPlay("Canto"); });
    window->model().Nini = 0;
    window->model().Nfine = 1;
    // The click returns only when playing has ended, so the scheduled load has already run when
    // the checks follow.
    click("cmdPlay");
    EXPECT_EQ(messages.texts.last(), ComposerLibrary::busyLoadMessage());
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
    messages.answers << "";
    trigger("mnuSalvaCont");
    // One prompt came from the first save and the second from after the reset; had the name
    // survived, there would be no second.
    EXPECT_EQ(messages.prompts.size(), 2);
    EXPECT_TRUE(messages.prompts.last().startsWith("Nome melodia|Salva con nome|"));
}

TEST_F(ComposerFiles, UpAndDownMoveTheSelectionOfTheLibraryAndBookmarkLists)
{
    window->activateWindow();
    // Keys reach a widget only in the active window, and activation may arrive a few events late,
    // so the queue gets up to five rounds.
    for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    for (const char* name : {"Alfa", "Beta", "Gamma"})
        ASSERT_FALSE(MelodyFormat::save(root + name + ".mel", MelodyFile{"72;", "1;", "n;", 60, 16, {}}));
    trigger("mnuApri");
    click("cmdSimbNote2");
    enter({60, 62, 64});
    window->model().Nini = 1;
    messages.answers << "Coda" << "Fine";
    click("cmdAddBm");
    click("cmdAddBm");
    sound.clear();

    for (QListWidget* list : {window->findChild<LibraryPanel*>("Fr2")->List1,
                              window->findChild<BookmarkPanel*>("frBookMark")->lstBookMark}) {
        // Both lists hold three rows: three files in one, and two added bookmarks beside the row
        // already there in the other.
        ASSERT_EQ(list->count(), 3) << list->objectName().toStdString();
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 2) << list->objectName().toStdString();
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(list->currentRow(), 1) << list->objectName().toStdString();
        EXPECT_TRUE(list->hasFocus()) << list->objectName().toStdString();
    }
    EXPECT_EQ(window->keys().CursorNote, 60) << "the arrows in a list leave the ruler alone";
    EXPECT_TRUE(sound.messages().empty());

    // The editing panel's lists keep their choice: there the arrows choose the note.
    click("lblStep1");
    auto* durata = find<QComboBox>("cmbDurata");
    durata->setFocus();
    QTest::keyClick(durata, Qt::Key_Down);
    // The box keeps its text while the ruler goes from 60 down to 59: the key went to the note and
    // not to the list.
    EXPECT_EQ(durata->currentText(), "1/4");
    EXPECT_EQ(window->keys().CursorNote, 59);
}

TEST_F(ComposerFiles, TiesStopWhereTheFileStopsSoTheMelodyLoadsBack)
{
    click("cmdSimbNote0");
    enter({60});
    // Kept attributes hold the tie for all the clicks that follow; otherwise the first tied note
    // would release it.
    find<QCheckBox>("ckConsAtt")->setChecked(true);
    click("cmdAttrNota2");
    // Whole notes tied: 250 of them make the longest note a file holds.
    for (int i = 1; i < 250; ++i)
        click("cmdInsNota");
    // One plain note and 249 tied ones, four quarters each: 250 * 4 = 1000.
    ASSERT_EQ(window->model().NoteRitString(), "1000;");
    ASSERT_TRUE(messages.texts.isEmpty());
    click("cmdInsNota");
    EXPECT_EQ(messages.texts, QStringList{"Legatura non possibile: una nota dura al massimo 1000 quarti !!!"});
    EXPECT_EQ(window->model().NoteRitString(), "1000;");
    EXPECT_EQ(window->entry().SelectedAttribute, EntryState::Tie) << "the tie stays chosen";

    messages.answers << "Lunga";
    trigger("mnuSaveAs");
    open();
    loadFromList("Lunga");
    // The one message is the refusal above, still in the list; loading added none.
    EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join("|").toStdString();
    EXPECT_EQ(window->model().NoteString(), "60;");
    EXPECT_EQ(window->model().NoteRitString(), "1000;");
}

TEST_F(ComposerFiles, BookmarkNamesWithControlCharactersAreRefusedSoTheFileLoadsBack)
{
    click("cmdSimbNote2");
    enter({60, 62, 64});
    messages.answers << "Coda";
    click("cmdAddBm");
    auto* frame = window->findChild<BookmarkPanel*>("frBookMark");
    ASSERT_EQ(frame->lstBookMark->count(), 2);
    const QStringList before = window->library().bookmarks().entries();
    // Line feed and carriage return would break a file made of lines; the tab, 1, 0x7F and 0x81
    // cover control characters that do not end a line.
    for (const QString& name : {QStringLiteral("Rit\nornello"), QStringLiteral("Rit\r\nornello"),
                                QStringLiteral("Rit\rornello"), QStringLiteral("Rit\tornello"),
                                QStringLiteral("Rit") + QChar(1), QStringLiteral("Rit") + QChar(0x7F),
                                QStringLiteral("Rit") + QChar(0x81)}) {
        const std::string shown = name.toUtf8().toStdString();
        messages.texts.clear();
        messages.answers << name;
        click("cmdAddBm");
        EXPECT_EQ(messages.texts, QStringList{"Nome con carattere non consentito !!!"}) << shown;
        frame->lstBookMark->setCurrentRow(1);
        messages.texts.clear();
        messages.answers << name;
        click("cmdRenameBm");
        EXPECT_EQ(messages.texts, QStringList{"Nome non valido !!!"}) << shown;
        EXPECT_EQ(window->library().bookmarks().entries(), before) << shown;
    }

    messages.texts.clear();
    messages.answers << "Segni";
    trigger("mnuSaveAs");
    open();
    loadFromList("Segni");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_EQ(window->library().bookmarks().entries(), before);
}

TEST_F(ComposerFiles, TwoDotsInsideANameAreJustPartOfIt)
{
    ASSERT_FALSE(MelodyFormat::save(root + "Tema..bis.mel", MelodyFile{"72;", "1;", "n;", 60, 16, {}}));
    QDir().mkpath(root + "Vol..2");
    ASSERT_FALSE(MelodyFormat::save(root + "Vol..2/Inno.mel", MelodyFile{"67;", "1;", "n;", 60, 16, {}}));

    loadFromList("Tema..bis");
    click("cmdSimbNote2");
    enter({74});
    // No answer is queued: the name known from loading is used, and the file gains the 74.
    trigger("mnuSalva");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_EQ(find<QLabel>("lblNome")->text(), "Salvato: Tema..bis");
    MelodyFile saved;
    ASSERT_EQ(MelodyFormat::load(root + "Tema..bis.mel", saved), QString());
    EXPECT_EQ(saved.NoteString, "72;74;");

    // The sign » in front marks a folder row; running it enters the folder, where "» .." is listed
    // first.
    loadFromList("» Vol..2");
    EXPECT_EQ(find<QLabel>("lblPercorso")->text(), "..\\Melodie\\Vol..2\\");
    EXPECT_EQ(listed(), (QStringList{"» ..", "Inno"}));

    // What leaves the folder is still refused.
    for (const char* name : {".", "..", "../Fuori", "a/b", "a\\b"}) {
        messages.texts.clear();
        messages.answers << name;
        trigger("mnuSaveAs");
        EXPECT_EQ(messages.texts, QStringList{"Nome non valido !!!"}) << name;
    }
    // The library is the Melodie folder inside dir, so "../Fuori" would land here beside it; an
    // empty list shows that nothing did.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

}
