#include "library/bookmarkpanel.h"
#include "library/composerlibrary.h"
#include "core/helptopics.h"
#include "library/librarypanel.h"
#include "recordingsound.h"
#include "scratchmedium.h"
#include "core/settings.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Plays both host roles and records what the library asks for. The calls list keeps the order of
// adopt, instrument and play; showName, focusPlay and playBookmark leave no entry in it.
struct FakeComposer final : ComposerFileHost, BookmarkHost {
    MelodyFile melody;
    bool isPlaying = false;
    qint16 first = 0, last = 0;
    qint32 instrument = -1;
    int plays = 0;
    QString name;
    QStringList calls;

    MelodyFile currentMelody() const override { return melody; }
    bool playing() const override { return isPlaying; }
    void adoptMelody(const MelodyFile& m) override
    {
        melody = m;
        melody.Bookmarks.reset();
        first = 0;
        // Event indexes start at zero and an item ends with a semicolon, so "60;62;00;64;" holds
        // four events and last becomes 3. An empty melody gives -1.
        last = qint16(m.NoteString.count(';') - 1);
        calls << "adopt";
    }
    void setInstrument(qint32 program) override
    {
        instrument = program;
        calls << "instrument";
    }
    void clickPlay() override
    {
        ++plays;
        calls << "play";
    }
    void showName(const QString& text) override { name = text; }
    void focusPlay() override {}

    qint16 Nini() const override { return first; }
    qint16 Nfine() const override { return last; }
    qint16 Nt() const override { return qint16(melody.NoteString.count(';')); }
    void playBookmark(qint16, qint16) override {}
};

struct Composer {
    Composer(Settings& settings, RecordingMessages& messages, const QString& root)
        : library(messages, settings, root, host, host, &window)
    {
    }
    // The library is handed host and window when it is built, so both are declared ahead of it:
    // they are constructed first and destroyed after it.
    QWidget window;
    FakeComposer host;
    ComposerLibrary library;
};

MelodyFile tune()
{
    MelodyFile m;
    m.NoteString = "60;62;00;64;";
    m.NoteRitString = "1;0,5;0,666666666666667;2;";
    m.NoteAtValString = "n;s;p;t;";
    m.Tempo = 132;
    m.Instrument = 40;
    return m;
}

struct Files : ::testing::Test {
    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it.
    QString root = dir.path() + "/Melodie/";
    Settings settings;
    RecordingMessages messages;
    Files() { QDir().mkpath(root); }
};

TEST_F(Files, SaveRestartLoadGivesTheSameMelodyAndPlaysIt)
{
    {
        // The closing brace destroys this Composer, so the next one starts with just the saved
        // file, the settings and the messages, as after a restart.
        Composer first(settings, messages, root);
        first.host.melody = tune();
        // Indexes 1 and 2 show up as "2 ÷ 3" in the bookmark text, which counts from one.
        first.host.first = 1;
        first.host.last = 2;
        messages.answers << "Ritornello" << "Canto";
        first.library.AddBookmark();
        first.library.SalvaConNome();
        EXPECT_EQ(first.host.name, "Salvato: Canto");
        EXPECT_FALSE(first.library.Fr2->isHidden()) << "the list is refilled, and shown";
        EXPECT_EQ(first.library.Fr2->List1->item(0)->text(), "Canto");
    }
    Composer again(settings, messages, root);
    again.library.Apri();
    again.library.Fr2->List1->setCurrentRow(0);
    again.library.Fr2->LoadAndPlay();
    EXPECT_EQ(again.host.calls, (QStringList{"instrument", "adopt", "play"}));
    EXPECT_EQ(again.host.melody.NoteString, tune().NoteString);
    EXPECT_EQ(again.host.melody.NoteRitString, tune().NoteRitString);
    EXPECT_EQ(again.host.melody.NoteAtValString, tune().NoteAtValString);
    EXPECT_EQ(again.host.melody.Tempo, 132);
    EXPECT_EQ(again.host.instrument, 40);
    EXPECT_EQ(again.host.name, "Canto");
    EXPECT_EQ(again.library.Nf(), "Canto");
    EXPECT_EQ(again.library.bookmarks().entries(), (QStringList{"1 ÷ 4 ÷ Tutto", "2 ÷ 3 ÷ Ritornello"}));
    EXPECT_FALSE(again.library.frBookMark->isHidden());
    EXPECT_TRUE(messages.texts.isEmpty());

    // "Salva" right after loading writes back without a question.
    again.host.melody.Tempo = 60;
    again.library.Salva();
    // Both questions were asked before the restart, so an unchanged count shows that Salva reused
    // the loaded name.
    EXPECT_EQ(messages.prompts.size(), 2);
    MelodyFile reread;
    ASSERT_EQ(MelodyFormat::load(root + "Canto.mel", reread), QString());
    EXPECT_EQ(reread.Tempo, 60);
    EXPECT_EQ(reread.Bookmarks, again.library.bookmarks().entries());
}

TEST_F(Files, LoadWhilePlayingAndABadFileChangeNothing)
{
    ASSERT_FALSE(MelodyFormat::save(root + "Canto.mel", tune()));
    writeBytes(root + "Rotto.mel", "60;\r\n1;\r\nn;\r\n 300 \r\n 16 \r\n");
    Composer c(settings, messages, root);
    c.host.melody.NoteString = "72;";
    messages.answers << "Mio";
    c.library.SalvaConNome();
    messages.answers << "Segno";
    c.library.AddBookmark();
    const QStringList marks = c.library.bookmarks().entries();

    c.host.isPlaying = true;
    c.library.loadAndPlay("Canto");
    EXPECT_EQ(messages.texts.last(), "Ferma l'esecuzione prima di caricare un'altra melodia !!!");
    c.host.isPlaying = false;
    c.library.loadAndPlay("Rotto");
    EXPECT_EQ(messages.texts.last(), "380\r\nValore non valido.");
    // Neither refusal may touch the host: an empty list means that setInstrument and adoptMelody
    // did not run, not even for the part of the file that could be read.
    EXPECT_TRUE(c.host.calls.isEmpty());
    EXPECT_EQ(c.host.melody.NoteString, "72;");
    EXPECT_EQ(c.library.Nf(), "Mio");
    EXPECT_EQ(c.library.bookmarks().entries(), marks);
}

TEST_F(Files, ResetForgetsTheNameAndTheBookmarks)
{
    Composer c(settings, messages, root);
    c.host.melody = tune();
    messages.answers << "Segno" << "Canto";
    c.library.AddBookmark();
    c.library.SalvaConNome();
    // The argument is a number of events: 5 turns the four-event "1 ÷ 4" into "1 ÷ 5", in the
    // entries and in the visible list.
    c.library.RefreshWholeBookmark(5);
    EXPECT_EQ(c.library.bookmarks().entries().at(0), "1 ÷ 5 ÷ Tutto");
    EXPECT_EQ(c.library.frBookMark->lstBookMark->item(0)->text(), "1 ÷ 5 ÷ Tutto");
    c.library.melodyReset();
    EXPECT_TRUE(c.library.Nf().isEmpty());
    EXPECT_EQ(c.library.bookmarks().count(), 0);
    EXPECT_FALSE(c.library.frBookMark->isHidden()) << "the reset does not hide the frame";
    c.library.Fr2->List1->setCurrentRow(0);
    messages.answers << "";
    c.library.Salva();
    EXPECT_EQ(messages.prompts.last(), "Nome melodia|Salva con nome|Canto") << "asks again, offering the selection";
}

TEST_F(Files, F1InTheCopyDialogOpensItsHelpPage)
{
    Composer composer(settings, messages, root);
    RecordingHelp help;
    composer.library.setHelpService(help);
    // The dialog blocks inside CopyFromA, so the key press is queued beforehand and runs in the
    // dialog's own event loop. Closing the dialog there lets CopyFromA return. With no modal
    // widget up, no topic is recorded and the check below fails.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->activateWindow();
            QApplication::processEvents();
            QTest::keyClick(modal, Qt::Key_F1);
            modal->close();
        }
    });
    composer.library.CopyFromA();
    EXPECT_EQ(help.topics, std::vector<int>{HelpTopic::CopyFromFloppy});
}

}
