/*
 * Exports the composer's melody as MIDI or MusicXML into a temporary folder where a file already
 * stands, then checks the question asked and what is left on disk. A ReplaceCase row drives one
 * run: the scripted answers go into messages, the menu action is triggered, and the file is read
 * back. The old file holds a marker word, so any other content counts as a replacement.
 */
#include "composerdriver.h"
#include "composer/frmcomposer.h"
#include "library/midiexport.h"
#include "resources/pianokeyboard.h"
#include "programrig.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ReplaceCase {
    const char* action;
    const char* chosen;    // as the file chooser gives it
    const char* existing;  // already in the folder
    bool answerYes;
    bool asked;
    bool replaced;
};

// GoogleTest finds this through the argument's namespace and prints the case in words instead of
// raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.action << ' ' << c.chosen << ", there: " << c.existing << (c.answerYes ? ", Yes" : ", No");
}

// The composer's File menu exports over a file that is already there.
class ComposerExport : public ::testing::TestWithParam<ReplaceCase>, public ProgramRig, public ComposerDriver {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mm.MidiOpen(-1));
        window = std::make_unique<FrmComposer>(mm, help);
        window->show();
        enter({60});
        ASSERT_FALSE(window->model().isEmpty());
    }
    void TearDown() override { window->close(); }
};

TEST_P(ComposerExport, AsksBeforeReplacingAFileTheChooserDidNotSee)
{
    const ReplaceCase& c = GetParam();
    QTemporaryDir dir;
    QFile old(dir.filePath(c.existing));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecchio");
    old.close();
    messages.answerYes = c.answerYes;
    messages.filesToWrite = {dir.filePath(c.chosen)};
    window->findChild<QAction*>(QString::fromLatin1(c.action))->trigger();

    // The question names the existing file, not the choice: for "prova" it must say "prova.mid",
    // so the extension has to be added before looking for a file.
    const QStringList question{QStringLiteral("E' già presente un file dal nome: ") + c.existing
                               + QStringLiteral("\r\nVuoi sostituirlo ?")};
    EXPECT_EQ(messages.texts, c.asked ? question : QStringList{});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray now = old.readAll();
    EXPECT_EQ(now != "vecchio", c.replaced);
    // MThd opens every standard MIDI file; the MusicXML rows check only that the marker is gone.
    if (c.replaced && QByteArray(c.action) == "mnuEsportaMidi") {
        EXPECT_TRUE(now.startsWith("MThd"));
    }
}

// The chooser itself asks about the name it gives; only Yes replaces the file.
INSTANTIATE_TEST_SUITE_P(
    Names, ComposerExport,
    ::testing::Values(ReplaceCase{"mnuEsportaMidi", "prova", "prova.mid", false, true, false},
                      ReplaceCase{"mnuEsportaMidi", "prova", "prova.mid", true, true, true},
                      ReplaceCase{"mnuEsportaMusicXml", "prova", "prova.musicxml", false, true, false},
                      ReplaceCase{"mnuEsportaMusicXml", "prova", "prova.musicxml", true, true, true},
                      ReplaceCase{"mnuEsportaMidi", "prova.mid", "prova.mid", false, false, true}));

}
