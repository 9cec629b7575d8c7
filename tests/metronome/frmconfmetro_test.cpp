/*
 * Checks the metronome dialog: its texts, the filter on the pattern box, what closing it stores,
 * and which sounds it sends at what moment. Each dialog is opened on the settings and the sound
 * output that the fixture holds, so a second open() finds what the first dialog left there. Sounds
 * are recorded and time is virtual, so a pattern of several seconds plays to its end inside the
 * click and its times can be compared exactly. Whatever a test wants to do during the playing must
 * therefore be scheduled on the clock before the click.
 */
#include "metronome/frmconfmetro.h"
#include "sound/funzionimm.h"
#include "programrig.h"
#include "recordingsound.h"
#include "virtualclock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The settings and the sound output sit in the ProgramRig base, so they are destroyed after the
// dialog that uses them.
struct DialogFixture : ::testing::Test, ProgramRig {
    std::unique_ptr<FrmConfMetro> dialog;

    void open()
    {
        // The new dialog is built before the old one is destroyed, so on reopening it must get its
        // state from the settings.
        dialog = std::make_unique<FrmConfMetro>(settings, mm);
        dialog->show();
    }
    void openWithOutput()
    {
        ASSERT_TRUE(mm.MidiOpen(-1));
        // Drops what opening the output may have recorded, so the log starts with the dialog's own
        // sounds.
        sound.clear();
        open();
    }
    // Looks a control up by both type and object name. A missing one is reported with its name,
    // but null is still returned, so the caller has to stop by itself if it goes on to use the
    // pointer.
    template <class T>
    T* control(const char* name)
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* pattern() { return control<QLineEdit>("txtPattern"); }
    QLineEdit* tempo() { return control<QLineEdit>("txtTempo"); }
    // Keeps the message words in order and leaves their times out, so a test can compare them with
    // a plain list.
    std::vector<quint32> sent() const
    {
        std::vector<quint32> out;
        for (const auto& e : sound.messages())
            out.push_back(e.message);
        return out;
    }
};

TEST_F(DialogFixture, ControlsCarryTheirTextsAndTooltips)
{
    open();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("frmConfMetro"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configurazione metronomo"));
    const struct {
        const char *name, *text, *tip;
    } rows[] = {
        {"lblA", "a", ""},
        {"lblB1", "b", ""},
        {"lblC", "c", ""},
        {"Label2", "Sequenze predefinite", ""},
        {"seqPreset", "", "Esempi di sequenze predefinite"},
        {"Label3", "Sequenze personalizzate", "Max 20 caratteri"},
        {"txtPattern", "ab", "Caratteri abc in qualsiasi ordine"},
        {"Label1", "Tempo", ""},
        {"txtTempo", "2/4", "Inserisci il tempo relativo alla sequenza composta"},
        {"cmdTest", "Test", ""},
        {"cmdOk", "OK", ""},
    };
    for (const auto& r : rows) {
        QWidget* w = control<QWidget>(r.name);
        ASSERT_NE(w, nullptr);
        // A combo box has no "text" property, so its row is checked for the tooltip alone and its
        // entries are compared further down.
        if (!w->inherits("QComboBox")) {
            EXPECT_EQ(w->property("text").toString(), QString::fromUtf8(r.text)) << r.name;
        }
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(r.tip)) << r.name;
    }
    EXPECT_EQ(pattern()->maxLength(), 20);
    EXPECT_EQ(tempo()->maxLength(), 5);
    EXPECT_EQ(control<QLabel>("lblA")->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    EXPECT_EQ(control<QLabel>("lblB1")->palette().color(QPalette::Window), QColor(0, 0xFF, 0));
    EXPECT_EQ(control<QLabel>("lblC")->palette().color(QPalette::Window), QColor(0, 0, 0xFF));

    const struct {
        const char* name;
        QStringList items;
    } lists[] = {
        {"InstrA", {"38", "40", "46", "49", "53", "61", "65", "66", "76", "77", "81"}},
        {"InstrB1", {"27", "35", "36", "45", "48", "54", "69", "75", "82", "85"}},
        {"InstrC", {"31", "33", "34", "37", "42", "43", "44", "51"}},
        {"seqPreset", {"abcb", "abcbcb", "abcbcbcb"}},
    };
    // The order of the entries matters as well as their values, because the settings remember a
    // choice by its index.
    for (const auto& l : lists) {
        auto* box = control<QComboBox>(l.name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, l.items) << l.name;
    }
    // With fresh settings the dialog selects index 8 for a, 9 for b and 1 for c in the lists
    // above.
    EXPECT_EQ(control<QComboBox>("InstrA")->currentText(), QStringLiteral("76"));
    EXPECT_EQ(control<QComboBox>("InstrB1")->currentText(), QStringLiteral("85"));
    EXPECT_EQ(control<QComboBox>("InstrC")->currentText(), QStringLiteral("33"));
}

TEST_F(DialogFixture, InstructionsAreFiveExactLines)
{
    const QString expected = QStringLiteral(
        "Puoi comporre a piacere  una sequenza di pulsazioni (abc)  fino a \r\n"
        "un massimo di 20 caratteri. Inserisci il tempo corrispondente nella \r\n"
        "relativa casella.\r\n"
        "\r\n"
        "Clicca sulle lettere colorate per sentire il suono delle pulsazioni.\r\n");
    EXPECT_EQ(FrmConfMetro::instructions(), expected);
    open();
    auto* text = control<QPlainTextEdit>("Text1");
    EXPECT_TRUE(text->isReadOnly());
    // The text box hands its lines back separated by a bare line feed, so the expected text is
    // converted before comparing.
    EXPECT_EQ(text->toPlainText(), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(DialogFixture, PatternBoxKeepsOnlyLowerCaseABC)
{
    open();
    pattern()->clear();
    // Capitals are turned into small letters rather than refused, while the digit is dropped.
    QTest::keyClicks(pattern(), QStringLiteral("AbC1"));
    EXPECT_EQ(pattern()->text(), QStringLiteral("abc"));
    QTest::keyClick(pattern(), Qt::Key_Backspace);
    EXPECT_EQ(pattern()->text(), QStringLiteral("ab"));
    // Pasted or inserted text goes through the same filter
    pattern()->insert(QStringLiteral("x-CaB z"));
    // "x-CaB z" shrinks to "cab", which is added after the "ab" already there.
    EXPECT_EQ(pattern()->text(), QStringLiteral("abcab"));
    // The cursor stands after the first letter, so the typed C lands at index 1 and the cursor
    // moves on to 2. It must not jump to the end when the filter changes the text.
    pattern()->setCursorPosition(1);
    QTest::keyClicks(pattern(), QStringLiteral("C?"));
    EXPECT_EQ(pattern()->text(), QStringLiteral("acbcab"));
    EXPECT_EQ(pattern()->cursorPosition(), 2);
    // Six letters are already there, so only 14 of the 20 typed ones fit.
    QTest::keyClicks(pattern(), QStringLiteral("aaaaaaaaaaaaaaaaaaaa"));
    EXPECT_EQ(pattern()->text().size(), 20);
}

// One way of filling in and closing the dialog, with the pattern and time signature that must then
// be stored. In the typed fields nullptr leaves a box untouched, whereas an empty string clears
// it.
struct ClosingCase {
    const char* story;
    const char* initialSignature;
    int preset;                // -1: none chosen
    const char* typedPattern;  // nullptr: leave the box as it is
    const char* typedTempo;
    bool byFrame;
    const char* pattern;
    const char* signature;
};

// DialogFixture already derives from the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class ClosingRules : public DialogFixture, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingRules, StorePatternAndSignature)
{
    const ClosingCase& c = GetParam();
    // Set before opening, so that the dialog starts out from this signature.
    settings.TimeSignature = QString::fromLatin1(c.initialSignature);
    open();
    // Nothing is selected at first, so the first Down reaches entry 0. Preset 2 takes three
    // presses, and -1 takes none.
    for (int i = 0; i <= c.preset; ++i)
        QTest::keyClick(control<QComboBox>("seqPreset"), Qt::Key_Down);
    if (c.typedPattern) {
        pattern()->clear();
        QTest::keyClicks(pattern(), QString::fromLatin1(c.typedPattern));
    }
    if (c.typedTempo) {
        tempo()->clear();
        QTest::keyClicks(tempo(), QString::fromLatin1(c.typedTempo));
    }
    // Closing by the window frame and by OK must store the same things, so the cases use both
    // ways.
    if (c.byFrame)
        dialog->close();
    else
        control<QPushButton>("cmdOk")->click();
    EXPECT_FALSE(dialog->isVisible()) << c.story;
    EXPECT_EQ(settings.AccentPattern, QString::fromLatin1(c.pattern)) << c.story;
    EXPECT_EQ(settings.TimeSignature, QString::fromLatin1(c.signature)) << c.story;
}

// A preset brings its own signature: abcbcb turns 2/4 into 3/4. An empty pattern resets both
// values to ab and 2/4, even with 7/8 typed. Other patterns take the typed tempo, or "P." when
// that box is empty. The patterns abb and abbcbb keep the signature the dialog opened with, so a
// typed 9/8 is ignored, and so is the 2/4 of a preset chosen before editing.
INSTANTIATE_TEST_SUITE_P(Cases, ClosingRules,
    ::testing::Values(
        ClosingCase{"preset abcb", "2/4", 0, nullptr, nullptr, false, "abcb", "2/4"},
        ClosingCase{"preset abcbcb", "2/4", 1, nullptr, nullptr, false, "abcbcb", "3/4"},
        ClosingCase{"preset abcbcbcb by the frame", "2/4", 2, nullptr, nullptr, true, "abcbcbcb", "4/4"},
        ClosingCase{"empty pattern", "6/8", -1, "", "7/8", false, "ab", "2/4"},
        ClosingCase{"empty pattern by the frame", "6/8", -1, "", nullptr, true, "ab", "2/4"},
        ClosingCase{"custom pattern, empty tempo", "2/4", -1, "acca", "", false, "acca", "P."},
        ClosingCase{"custom pattern and tempo", "2/4", -1, "acca", "5/8", true, "acca", "5/8"},
        ClosingCase{"cycle pattern keeps the signature", "6/8", -1, "abb", "9/8", false, "abb", "6/8"},
        ClosingCase{"preset then edited to a cycle pattern", "4/4", 0, "abbcbb", nullptr, false, "abbcbb", "4/4"}));

TEST_F(DialogFixture, ReopeningSelectsTheSameEntries)
{
    open();
    // Index 3 of the first list is note 49, index 0 of the second is 27 and index 7 of the third
    // is 51. The notes are in the settings as soon as the selection changes; the indices are
    // checked after OK.
    control<QComboBox>("InstrA")->setCurrentIndex(3);
    control<QComboBox>("InstrB1")->setCurrentIndex(0);
    control<QComboBox>("InstrC")->setCurrentIndex(7);
    EXPECT_EQ(std::tuple(settings.MetroNoteA, settings.MetroNoteB, settings.MetroNoteC), std::tuple(49, 27, 51));
    control<QPushButton>("cmdOk")->click();
    EXPECT_EQ(std::tuple(settings.MetroChoiceA, settings.MetroChoiceB, settings.MetroChoiceC), std::tuple(3, 0, 7));
    // This second dialog can know the choices only from the settings, and restoring them must give
    // the same notes again.
    open();
    EXPECT_EQ(control<QComboBox>("InstrA")->currentIndex(), 3);
    EXPECT_EQ(control<QComboBox>("InstrB1")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>("InstrC")->currentIndex(), 7);
    EXPECT_EQ(std::tuple(settings.MetroNoteA, settings.MetroNoteB, settings.MetroNoteC), std::tuple(49, 27, 51));
}

TEST_F(DialogFixture, PreviewsAreSilentWhileLoadingAndWithoutOutput)
{
    // These indices stand for notes 46, 27 and 43. Loading them changes the selection in the
    // boxes, which would count as a preview if loading were not told apart from a choice by the
    // user.
    settings.MetroChoiceA = 2;
    settings.MetroChoiceB = 0;
    settings.MetroChoiceC = 5;
    openWithOutput();
    EXPECT_FALSE(dialog->loadingChoices());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(std::tuple(settings.MetroNoteA, settings.MetroNoteB, settings.MetroNoteC), std::tuple(46, 27, 43));

    control<QComboBox>("InstrA")->setCurrentIndex(4);
    QTest::mouseClick(control<QLabel>("lblC"), Qt::LeftButton);
    // Each preview is two messages. The low byte is the MIDI status, then come note and velocity:
    // 0x003C90 is note 60 on the first channel with velocity 0, which ends a note, and 0x7F3599
    // strikes note 53 on the percussion channel. The last word carries 0x2B, which is 43, the note
    // loaded for c.
    EXPECT_EQ(sent(), (std::vector<quint32>{0x003C90, 0x7F3599, 0x003C90, 0x7F2B99}));

    // With the output closed, the same kinds of action must send nothing and must not bring up a
    // message either.
    mm.MidiClose();
    sound.clear();
    QTest::mouseClick(control<QLabel>("lblA"), Qt::LeftButton);
    control<QComboBox>("InstrB1")->setCurrentIndex(1);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(DialogFixture, TestPlaysThePatternOnceAtFixedPace)
{
    openWithOutput();
    pattern()->setText(QStringLiteral("abc"));
    control<QPushButton>("cmdTest")->click();
    // The first reset at once; every later one meant for its tick's moment, just before it,
    // so that each tick sounds until the next begins.
    const double lead = sound.lead;
    // Each row gives the moment an event is handed over and the moment it is meant to be heard,
    // which lie one lead apart except for the first reset. The first tick comes 0.8 s after the
    // click. The notes are the defaults: 0x4C is 76 for a, 0x55 is 85 for b and 0x21 is 33 for c.
    const struct {
        SoundEvent::Kind kind;
        double sent, heard;
        quint32 message;
    } expected[] = {
        {SoundEvent::Reset, 0.0, 0.0, 0},
        {SoundEvent::Message, 0.8 - lead, 0.8, 0x7F4C99},
        {SoundEvent::Reset, 1.6 - lead, 1.6, 0},
        {SoundEvent::Message, 1.6 - lead, 1.6, 0x7F5599},
        {SoundEvent::Reset, 2.4 - lead, 2.4, 0},
        {SoundEvent::Message, 2.4 - lead, 2.4, 0x7F2199},
    };
    // Asserted before the loop, which would otherwise index past the end of a shorter log.
    ASSERT_EQ(sound.events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(sound.events[i].kind, expected[i].kind) << i;
        EXPECT_NEAR(sound.events[i].time, expected[i].sent, 1e-9) << i;
        EXPECT_NEAR(sound.events[i].heard, expected[i].heard, 1e-9) << i;
        EXPECT_EQ(sound.events[i].message, expected[i].message) << i;
    }
    EXPECT_DOUBLE_EQ(clock.now(), 2.4) << "over when the last tick sounds";
    // The tick note and the light colour keep the values of the last letter, c.
    EXPECT_EQ(settings.MetroTickNote, 33);
    EXPECT_EQ(settings.BeatLightColour, QColor(0, 0, 0xFF));

    mm.MidiClose();
    sound.clear();
    // Without an output the click returns at once: no event is recorded and the clock stays at
    // 2.4.
    control<QPushButton>("cmdTest")->click();
    EXPECT_TRUE(sound.events.empty());
    EXPECT_DOUBLE_EQ(clock.now(), 2.4);
    EXPECT_TRUE(messages.texts.isEmpty());
}

}

namespace {

// Paint events anywhere in one window: its controls cover it whole.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* window)
        : m_window(window)
    {
        // Installed on the application, the filter sees the events of all widgets, so the controls
        // inside the window are counted too. Qt drops the filter by itself when this object is
        // destroyed.
        QCoreApplication::instance()->installEventFilter(this);
    }
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget check comes before the cast, because the application's filter also receives
        // events for objects that are no widgets.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window)
            ++paints;
        // Returning false passes the event on, so counting does not keep anything from being
        // painted.
        return false;
    }

private:
    QWidget* m_window;
};

TEST_F(DialogFixture, TestLetsTheWindowRepaintAndDefersAClose)
{
    openWithOutput();
    pattern()->setText(QStringLiteral("abcb"));
    auto* cmdTest = control<QPushButton>("cmdTest");
    PaintCounter counter(dialog.get());
    int paintsBefore = -1, paintsAfter = -1;
    bool testDisabled = false, stillOpen = false, repeatIgnored = false;
    // Asks for a repaint in the middle of the first beat. The count can rise by 0.6 s only if the
    // dialog handles window events while it waits.
    clock.at(0.5, [&] {
        paintsBefore = counter.paints;
        pattern()->update();
    });
    clock.at(0.6, [&] { paintsAfter = counter.paints; });
    // At 1.0 s the first tick has sounded and the second, due at 1.6, has not. The box changes to
    // "ab" here, yet the running test goes on with the four letters it started with.
    clock.at(1.0, [&] {
        testDisabled = !cmdTest->isEnabled();
        const size_t events = sound.events.size();
        cmdTest->click();
        // Compared at once, within the same callback, so the pattern already playing cannot add an
        // event in between.
        repeatIgnored = sound.events.size() == events;
        dialog->close();
        stillOpen = dialog->isVisible();
        pattern()->setText(QStringLiteral("ab"));
    });
    // All the callbacks above run inside this click, which returns when the pattern is over.
    cmdTest->click();
    EXPECT_GT(paintsAfter, paintsBefore) << "repainted during the test";
    EXPECT_TRUE(testDisabled);
    EXPECT_TRUE(repeatIgnored);
    EXPECT_TRUE(stillOpen) << "the close waits for the pattern";
    EXPECT_FALSE(dialog->isVisible()) << "then it happens";
    EXPECT_EQ(settings.AccentPattern, QStringLiteral("ab")) << "with what the dialog showed";
    // Four letters at 0.8 s each make 3.2 s, so the request to close at 1.0 s did not cut the
    // pattern short.
    EXPECT_DOUBLE_EQ(clock.now(), 3.2) << "the whole pattern played, 0.8 s a letter";
    int ticks = 0;
    for (const auto& e : sound.messages())
        ticks += e.status() == 0x99 ? 1 : 0;
    EXPECT_EQ(ticks, 4);
    // The button works again afterwards, although the dialog has closed by now.
    EXPECT_TRUE(cmdTest->isEnabled());
}

}
