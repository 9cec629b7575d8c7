// The ear-training window through its real controls: the three drills, held clicks, the
// keyboard, the computer keys and the MIDI keyboard, on one fixture. Long because the window
// is; the drills' plain state and the held input have files of their own.

#include "resources/clicklabel.h"
#include "eartesting.h"
#include "fakemidiports.h"
#include "eartraining/frminto.h"
#include "core/instruments.h"
#include "sound/midiinput.h"
#include "resources/pianokeyboard.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <set>

namespace {

// Finds controls by object name, so a control renamed in the window fails here at run time, not
// when compiling. The window is destroyed before the base class whose output, settings and help it
// uses.
struct WindowFixture : SoundFixture {
    std::unique_ptr<FrmInto> window;

    void SetUp() override
    {
        openOutput();
        window = std::make_unique<FrmInto>(mm, help);
    }
    void open(int mode = 3, bool interval = false, bool chord = false)
    {
        // The window learns which drill to open from these settings, so they must be written
        // before show(). Mode 3 goes with the note drill, 5 with the interval request and 7 with
        // the chord request.
        settings.EarTrainingMode = mode;
        settings.RequestIntervalDrill = interval;
        settings.RequestChordDrill = chord;
        window->show();
    }
    template <typename T = QWidget> T* child(const QString& name) const
    {
        T* w = window->findChild<T*>(name);
        // EXPECT records the missing name but does not stop the test, so a null pointer still goes
        // back to the caller; this message is then the clue to what follows.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString& name) const { return child<QLabel>(name)->text(); }
    QString prompt() const { return text("lblStep"); }
    void click(const QString& name) { QTest::mouseClick(child(name), Qt::LeftButton); }
    void clickKey(int key)
    {
        PianoKeyboard* k = window->keyboard();
        // The events go straight to the keyboard widget. Tests that care about the path through
        // the window send them to windowHandle() instead.
        QTest::mouseClick(k, Qt::LeftButton, {}, k->keyArea(key).center().toPoint());
    }
    QAction* action(const QString& name) const { return child<QAction>(name); }
    bool shown(const QString& name) const { return child(name)->isVisible(); }
};

TEST_F(WindowFixture, NoteDrillFromOpeningToStop)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Riconoscimento altezza nota / intervallo / tipo accordo");
    EXPECT_EQ(prompt(), "Scegli la nota inferiore dell'intervallo");
    for (const char* hidden : {"IntoStart", "cmdReimposta", "FrmIntervalli", "frmRacc", "Fr1", "lblOk", "lblKo"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_EQ(text("lblMod"), "o");

    clickKey(20);
    EXPECT_EQ(prompt(), "Scegli la nota superiore dell'intervallo");
    EXPECT_FALSE(shown("cmdEsci"));
    clickKey(26);
    EXPECT_EQ(prompt(), "Scegli la nota di riferimento e premi Start");
    EXPECT_TRUE(window->keyboard()->hasMarker(20));
    EXPECT_TRUE(window->keyboard()->hasMarker(26));
    window->close();
    EXPECT_TRUE(window->isVisible()) << "no close while the reference is to be chosen";

    clickKey(24);
    EXPECT_TRUE(shown("IntoStart"));
    // A widget has focus only in an active window, so the focus is checked just where the window
    // system has activated this one.
    EXPECT_TRUE(child("IntoStart")->hasFocus() || !window->isActiveWindow());
    // Key 24 is middle C, 24 + 36 = 60, sounded at the reference's velocity of 100, not at the
    // helper's default 90.
    EXPECT_EQ(sent().back(), on(0, 60, 100));
    EXPECT_FALSE(window->keyboard()->isKeyLit(24)) << "the key lights only while the mouse holds it";

    click("IntoStart");
    EXPECT_EQ(child<QPushButton>("IntoStart")->text(), "Stop");
    EXPECT_EQ(prompt(), "Riconosci la nota suonata");
    EXPECT_FALSE(child<QMenu>("Esercizio")->menuAction()->isEnabled());
    const int asked = settings.CurrentNote;
    EXPECT_EQ(sent().back(), on(0, asked + 36, 100));
    const auto before = sent().size();
    // Picks a wrong key inside the range 20 to 26: 21, or 22 when 21 is the one asked.
    clickKey(asked == 21 ? 22 : 21);
    EXPECT_EQ(sent().size(), before) << "a click sounds nothing by itself";
    EXPECT_EQ(text("txtRerrate"), "1");
    EXPECT_TRUE(shown("lblKo"));
    clickKey(asked);
    EXPECT_EQ(text("txtResatte"), "1");
    // One right of two. The decimal comma comes from the locale, so this text holds only under one
    // that writes numbers that way.
    EXPECT_EQ(text("lblPerc"), "50,00%");
    EXPECT_TRUE(shown("lblOk"));
    EXPECT_FALSE(shown("lblKo"));
    window->close();
    EXPECT_TRUE(window->isVisible()) << "no close while the drill runs";

    click("IntoStart");
    EXPECT_EQ(child<QPushButton>("IntoStart")->text(), "Start");
    EXPECT_EQ(prompt(), "Reimposta l'intervallo");
    EXPECT_TRUE(shown("cmdReimposta"));
    EXPECT_TRUE(shown("cmdEsci"));
    EXPECT_TRUE(child<QMenu>("Esercizio")->menuAction()->isEnabled());
    click("cmdEsci");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowFixture, IntervalDrillFromOpeningToStop)
{
    open(5, true);
    EXPECT_TRUE(shown("FrmIntervalli"));
    EXPECT_EQ(text("lblModo"), ":");
    EXPECT_EQ(child("Il3")->toolTip(), "Intervallo disponibile");
    // Twelve semitones up from middle C: keys 24 and 36, notes 60 and 72. In the harmonic mode
    // both start together and the upper one is sent last, hence the 72 found at the back.
    click("LblSemi12");
    EXPECT_TRUE(window->keyboard()->isKeyLit(24));
    EXPECT_TRUE(window->keyboard()->isKeyLit(36));
    EXPECT_EQ(sent().back(), on(0, 72));

    // Press and release are sent apart so that the look of the number can be checked between them.
    QTest::mousePress(child("LblSemi5"), Qt::LeftButton);
    EXPECT_FALSE(child("LblSemi5")->autoFillBackground()) << "the number's background goes while held";
    QTest::mouseRelease(child("LblSemi5"), Qt::LeftButton);
    EXPECT_TRUE(child("LblSemi5")->autoFillBackground());
    QTest::mouseDClick(child("Il0"), Qt::LeftButton);
    for (int i = 1; i < 14; ++i)
        EXPECT_EQ(child(QStringLiteral("Il%1").arg(i))->toolTip(), "Intervallo escluso") << i;
    QTest::mouseDClick(child("Il0"), Qt::LeftButton);
    EXPECT_EQ(child("Il1")->toolTip(), "Intervallo disponibile");
    EXPECT_EQ(child("Il0")->toolTip(), "Intervallo disponibile");
    click("lblModo");
    EXPECT_EQ(text("lblModo"), "/");
    // A click on Label7 changes the mode just as one on lblModo does; three clicks in all bring
    // the cycle back to its start.
    click("Label7");
    EXPECT_EQ(text("lblModo"), "/ :");
    EXPECT_EQ(child("lblModo")->toolTip(), "Suona intervallo melodico e armonico");
    click("lblModo");
    EXPECT_EQ(text("lblModo"), ":");
    click("Il3");
    EXPECT_EQ(child("Il3")->toolTip(), "Intervallo escluso");
    EXPECT_EQ(child("Il3")->palette().color(QPalette::Window), QColor(255, 0, 0));
    click("CmdIntStart");
    EXPECT_EQ(child<QPushButton>("CmdIntStart")->text(), "Stop");
    EXPECT_EQ(prompt(), "Riconosci intervallo suonato");
    // Key 36 was lit by the example of twelve semitones; starting the drill must put it out, or it
    // would stay on view during the questions.
    EXPECT_FALSE(window->keyboard()->isKeyLit(36));
    const int asked = window->intervalDrill().CurrentInterval;
    EXPECT_NE(asked, 3);
    click(QStringLiteral("LblSemi%1").arg(asked));
    // The right answer before this has already drawn a new question, so the wrong number is chosen
    // against the new one. With 13 asked first, (13 + 1) % 14 gives 0, and 1 is clicked instead if
    // 0 is the new question.
    click(QStringLiteral("LblSemi%1").arg((asked + 1) % 14 == window->intervalDrill().CurrentInterval ? (asked + 2) % 14
                                                                                                      : (asked + 1) % 14));
    EXPECT_EQ(text("txtResatte"), "1");
    EXPECT_EQ(text("txtRerrate"), "1");
    const auto before = sent().size();
    clickKey(10);
    EXPECT_EQ(sent().size(), before) << "keyboard clicks are ignored while the interval drill runs";
    window->close();
    EXPECT_TRUE(window->isVisible());
    click("CmdIntStart");
    click("LblSemi4");  // an example left sounding is silenced by the close
    sound.clear();
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The close ends the example's two notes, 60 and 64, and also sends an end for 36, the lowest
    // key, which nothing in this test had sounded.
    EXPECT_EQ(sent(), (std::vector<Sent>{off(0, 36), off(0, 60), off(0, 64)}));

    open(3);  // reopened from "Intonazione": the note drill, exclusions cleared
    EXPECT_FALSE(shown("FrmIntervalli"));
    EXPECT_EQ(child("Il3")->toolTip(), "Intervallo disponibile");
    // Excluded before the close, interval 3 is available again: exclusions do not outlive an
    // opening.
    EXPECT_FALSE(window->intervalDrill().IntervalExcluded[3]);
}

TEST_F(WindowFixture, ChordDrillFromOpeningToStop)
{
    open(7, false, true);
    EXPECT_TRUE(shown("frmRacc"));
    EXPECT_FALSE(shown("cmdEsci"));
    EXPECT_FALSE(shown("ComdRacStart"));
    EXPECT_EQ(text("lblVt"), "VT");
    click("EsclTa2");
    EXPECT_EQ(child("EsclTa2")->toolTip(), "Tipo accordo escluso");
    // Key 52 is one above the highest root allowed, so it is refused and the next click still
    // gives the first limit.
    clickKey(52);
    EXPECT_EQ(messages.texts, QStringList{"Limite non consentito !!!"});
    clickKey(12);
    clickKey(14);
    EXPECT_EQ(prompt(), "Riconosci tipo accordo suonato");
    EXPECT_TRUE(shown("ComdRacStart"));
    click("TipoAcc0");
    EXPECT_EQ(text("txtResatte"), "0") << "no chord to judge before Start";

    click("ComdRacStart");
    EXPECT_EQ(child<QPushButton>("ComdRacStart")->text(), "Stop");
    // Limits 12 and 14 stand for the notes 48 to 50.
    EXPECT_GE(settings.ChordRoot, 48);
    EXPECT_LE(settings.ChordRoot, 50);
    EXPECT_NE(settings.ChordType, 2);
    EXPECT_TRUE(window->keyboard()->isKeyLit(settings.ChordRoot - 36));
    click(QStringLiteral("TipoAcc%1").arg(settings.ChordType));
    // By now ChordType holds the chord that followed the right answer, so the wrong type is worked
    // out from that one: 1 for type 0, otherwise 0.
    click(QStringLiteral("TipoAcc%1").arg(settings.ChordType == 0 ? 1 : 0));
    EXPECT_EQ(text("txtResatte"), "1");
    EXPECT_EQ(text("txtRerrate"), "1");
    clickKey(20);
    EXPECT_EQ(messages.texts.last(), "Riconosci il tipo di accordo suonato !!!");
    window->close();
    EXPECT_TRUE(window->isVisible());

    click("ComdRacStart");
    EXPECT_TRUE(shown("cmdRes"));
    EXPECT_TRUE(shown("cmdEsci"));
    EXPECT_EQ(sent().back().velocity, 0);
    click("cmdEsci");
    EXPECT_FALSE(window->isVisible());
    // A request left set would ask for the chord drill again at the next opening, whatever was
    // chosen then.
    EXPECT_FALSE(settings.RequestChordDrill);

    open(7, false, true);  // reopened: every type available again
    EXPECT_EQ(child("EsclTa2")->palette().color(QPalette::Window), QColor(128, 255, 128));
    EXPECT_FALSE(window->chordDrill().ChordTypeExcluded[2]);
}

TEST_F(WindowFixture, ChordPanelControlsStayPutWhenItsButtonsAppear)
{
    open(7, false, true);
    auto placeOf = [&](const char* name) {
        // Qt moves widgets when a posted LayoutRequest is delivered. Without this the old
        // positions would be read and the comparison would pass even if the controls had moved.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return child(name)->mapTo(window.get(), QPoint(0, 0));
    };
    const QPoint vt = placeOf("lblVt");
    const QPoint modo = placeOf("lblModoVt");
    clickKey(12);
    clickKey(14);
    ASSERT_TRUE(shown("ComdRacStart"));
    EXPECT_EQ(placeOf("lblVt"), vt) << "Start appearing moves nothing under the mouse";
    // Start, then Stop: the button for a new range appears after a Stop.
    click("ComdRacStart");
    click("ComdRacStart");
    ASSERT_TRUE(shown("cmdRes"));
    EXPECT_EQ(placeOf("lblVt"), vt);
    EXPECT_EQ(placeOf("lblModoVt"), modo);
}

TEST_F(WindowFixture, SpaceAndEnterDoNotCloseTheWindow)
{
    // Enter lies beside the keys that play the top notes; neither it nor the space bar
    // reaches "Chiudi" unless the student has put the focus there.
    for (int mode : {3, 5, 7}) {
        open(mode, mode == 5, mode == 7);
        window->activateWindow();
        // Activation reaches the window through events, so a few rounds are processed. The loop is
        // bounded, because some platforms never activate a window in a test run.
        for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
            QCoreApplication::processEvents();
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            // Key events go to the widget with the focus, where a button would react to them; the
            // window itself is the fallback when nothing has it.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
            QTest::keyClick(target, key);
            EXPECT_TRUE(window->isVisible()) << mode << " " << key;
        }
        // No drill is running, so this close is accepted and the next mode starts from a hidden
        // window.
        window->close();
    }
}

TEST_F(WindowFixture, ClicksDuringASoundSequenceAreJudgedAfterIt)
{
    open();
    clickKey(10);
    clickKey(14);
    clickKey(12);
    click("lblMod");
    EXPECT_EQ(text("lblMod"), "/");
    EXPECT_EQ(child("lblMod")->toolTip(), "Suona intervallo melodico");
    const double t0 = clock.now();
    QString wrongDuring;
    // The action runs when the virtual clock passes this moment, which happens while the click on
    // Start is still waiting for its sequence to end.
    clock.at(t0 + 0.5, [&] { clickKey(30); });  // outside the range: always wrong
    // Looks at the counter half a second after the click on key 30 but before the sequence is
    // over, which tells a click held back from one judged at once.
    clock.at(t0 + 1.0, [&] { wrongDuring = text("txtRerrate"); });
    click("IntoStart");
    EXPECT_EQ(wrongDuring, "0") << "the click waits for the end of the sequence";
    EXPECT_EQ(text("txtRerrate"), "1");
    // The sequence begins a lead after the click.
    EXPECT_NEAR(clock.now() - t0, FunzioniMM::HandOverLead + 2.2, 1e-9);

    // The same through the window system, which hands the click to the window first.
    const double t1 = clock.now();
    clock.at(t1 + 0.5, [&] {
        PianoKeyboard* k = window->keyboard();
        // The native window takes coordinates of the whole window, so the key's centre is mapped
        // out of the keyboard first.
        const QPoint at = k->mapTo(window.get(), k->keyArea(30).center().toPoint());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    });
    clock.at(t1 + 1.0, [&] { wrongDuring = text("txtRerrate"); });
    // A right answer, so the next question begins and the planned click on key 30 falls inside it.
    clickKey(settings.CurrentNote);
    // Still the one wrong answer from the first part; the second is counted once the sequence is
    // over.
    EXPECT_EQ(wrongDuring, "1");
    EXPECT_EQ(text("txtResatte"), "1");
    EXPECT_EQ(text("txtRerrate"), "2");
}

TEST_F(WindowFixture, ACloseRequestDuringASequenceWaitsForItsEnd)
{
    // An example interval played melodically while the drill is stopped: the window
    // closes once the notes have sounded, not in the middle.
    open(5, true);
    // One click leads from the harmonic to the melodic mode; a harmonic example would take no time
    // and leave nothing for the close to interrupt.
    click("lblModo");
    ASSERT_EQ(text("lblModo"), "/");
    sound.clear();
    const double t0 = clock.now();
    bool visibleMeanwhile = false;
    clock.at(t0 + 0.5, [&] { window->close(); });
    clock.at(t0 + 1.0, [&] { visibleMeanwhile = window->isVisible(); });
    click("LblSemi7");
    EXPECT_TRUE(visibleMeanwhile);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(settings.RequestIntervalDrill);
    const double first = t0 + FunzioniMM::HandOverLead;
    const std::vector<Sent> expected = {off(t0, 0), off(t0, 0), on(first, 60), off(first + 0.7, 60),
                                        on(first + 0.8, 67), off(first + 1.5, 67)};
    const std::vector<Sent> got = sent();
    // Just the beginning is compared, since the close adds ends of its own after the sequence. The
    // ASSERT keeps the copy below from reaching past the end of a shorter recording.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<Sent>(got.begin(), got.begin() + long(expected.size())), expected);

    // A question of the running note drill: the request is refused once the notes are over.
    open(3);
    clickKey(10);
    clickKey(14);
    clickKey(12);
    click("lblMod");
    click("IntoStart");
    const double t1 = clock.now();
    clock.at(t1 + 0.5, [&] { window->close(); });
    // The right answer starts the next question, and the close requested half a second into it
    // must wait for the end. There the drill is still running, so the request is refused.
    clickKey(settings.CurrentNote);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(text("txtResatte"), "1");
    click("IntoStart");
    click("cmdEsci");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowFixture, HelpKeyWorksDuringASequence)
{
    open(5, true);
    window->activateWindow();
    for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    click("lblModo");
    const double t0 = clock.now();
    // The key goes to whatever has the focus at that moment, half a second into the melodic
    // example.
    clock.at(t0 + 0.5, [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F1); });
    click("LblSemi7");
    // One request, for topic 5, the interval panel's: the key is neither lost nor answered twice.
    EXPECT_EQ(help.topics, std::vector<int>{5});
}

TEST_F(WindowFixture, ClicksHeldBackKeepTheirOrder)
{
    // Only the unison, played melodically: every question is a sequence of 1.8 s.
    open(5, true);
    // Excludes 1 to 13, so the right answer is known to be 0 before anything is asked.
    QTest::mouseDClick(child("Il0"), Qt::LeftButton);
    click("lblModo");
    const double t0 = clock.now();
    // During the first interval: a right answer, then Stop. The right answer plays the
    // next interval, during which another "0" is clicked: it comes after the Stop, so it
    // is an example, not a second answer.
    clock.at(t0 + 0.5, [&] { click("LblSemi0"); });
    clock.at(t0 + 0.6, [&] { click("CmdIntStart"); });
    // With L for HandOverLead, the first interval is over at L + 1.8. The right answer then judged
    // plays the second up to 2L + 3.6, so 2.5 falls inside that one as long as L is under 0.7.
    clock.at(t0 + 2.5, [&] { click("LblSemi0"); });
    click("CmdIntStart");
    // The count is 1: had the click at 2.5 overtaken the Stop, it would have been a second right
    // answer.
    EXPECT_EQ(text("txtResatte"), "1");
    EXPECT_EQ(child<QPushButton>("CmdIntStart")->text(), "Start");
    // A running drill lights no key, so a lit middle C shows that the click was handled after the
    // Stop.
    EXPECT_TRUE(window->keyboard()->isKeyLit(24)) << "the last click played an example";
}

TEST_F(WindowFixture, EveryAnswerHeldBackBySequencesInARowIsJudged)
{
    // Melodic intervals, each answered through the window system half a second after its
    // second note: every answer waits for its interval's end, and each right answer plays
    // the next interval, during which the next answer is clicked.
    open(5, true);
    click("lblModo");
    ASSERT_EQ(text("lblModo"), "/");
    const double lead = FunzioniMM::HandOverLead;
    const int intervals = 8;
    int answered = 0;
    std::vector<int> asked;
    // A std::function, so that the lambda can name itself when it plans the next click. It holds
    // references to locals, so clock.runAll() must come before the test returns.
    std::function<void()> answer = [&] {
        // Read at the moment of the click, when the interval now sounding is the one to be
        // answered.
        asked.push_back(window->intervalDrill().CurrentInterval);
        QWidget* number = child(QStringLiteral("LblSemi%1").arg(asked.back()));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, number->mapTo(window.get(), number->rect().center()));
        // The next interval begins when this one ends, a lead later its first note.
        if (++answered < intervals)
            clock.at(clock.now() + 0.5 + lead + 1.3, answer);
    };
    // The second note starts 0.8 s after the first, so 1.3 is half a second into it and leaves 0.5
    // s until the interval ends at 1.8.
    clock.at(clock.now() + lead + 1.3, answer);
    click("CmdIntStart");
    // Carries out whatever is still planned, in case the click on Start returned before the last
    // answers were due.
    clock.runAll();
    EXPECT_EQ(asked.size(), size_t(intervals));
    EXPECT_EQ(text("txtResatte"), QString::number(intervals));
    EXPECT_EQ(text("txtRerrate"), "0");
    const std::vector<Sent> notes = sent();
    // One interval from Start and one after each of the 8 answers make 9, at two notes each: 18
    // note-ons.
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](const Sent& e) { return e.velocity > 0; }), 2 * (intervals + 1))
        << "a new interval after every answer";
}

TEST_F(WindowFixture, OnlyALeftClickOnAKeyIsAClickOfIt)
{
    // Through the window system, as the student clicks: the middle-C mark, the other mouse
    // buttons and the second press of a double click are no click on a key, whatever the
    // drill waits for.
    PianoKeyboard* keys = window->keyboard();
    // Where they are once the window is laid out.
    QPoint mark, key30;
    // Called after every opening, as the panels on show decide where the keyboard lies. The
    // gestures hold mark and key30 by reference and so use the latest positions.
    auto place = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        mark = keys->mapTo(window.get(), keys->middleCMark()->geometry().center());
        key30 = keys->mapTo(window.get(), keys->keyArea(30).center().toPoint());
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } gestures[] = {
        {"click on the mark", [&] { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, mark); }},
        {"double click on the mark", [&] { QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, mark); }},
        {"right click on a key", [&] { QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, key30); }},
        {"middle click on a key", [&] { QTest::mouseClick(window->windowHandle(), Qt::MiddleButton, {}, key30); }},
        {"right double click on a key", [&] { QTest::mouseDClick(window->windowHandle(), Qt::RightButton, {}, key30); }},
    };
    // Each entry brings the window to a state where a left click on a key would show: as a limit
    // with its marker, as a wrong answer, or as a message.
    const struct {
        const char* drill;
        std::function<void()> enter;
    } drills[] = {
        {"note drill, first limit", [&] { open(3); }},
        {"note drill running", [&] {
             open(3);
             clickKey(10);
             clickKey(14);
             clickKey(12);
             click("IntoStart");
         }},
        {"chord drill, first limit", [&] { open(7, false, true); }},
        {"chord drill ready", [&] {
             open(7, false, true);
             clickKey(12);
             clickKey(14);
         }},
    };
    for (const auto& d : drills) {
        // Every gesture meets every drill state in a newly opened window: 4 states by 5 gestures,
        // 20 runs.
        for (const auto& g : gestures) {
            d.enter();
            place();
            const QString prompt = this->prompt();
            const QString wrong = text("txtRerrate");
            // Opening and choosing the range are over, so any message found after the gesture was
            // caused by it.
            messages.texts.clear();
            g.act();
            EXPECT_EQ(this->prompt(), prompt) << d.drill << ", " << g.what;
            // In the running note drill key 30 lies outside the range 10 to 14, so a click taken
            // for it would raise this count whatever note is asked.
            EXPECT_EQ(text("txtRerrate"), wrong) << d.drill << ", " << g.what;
            EXPECT_TRUE(messages.texts.isEmpty()) << d.drill << ", " << g.what;
            EXPECT_FALSE(keys->hasMarker(30)) << d.drill << ", " << g.what;
            // Key 24 is the middle C under the mark: it must not light when the mark is clicked.
            EXPECT_FALSE(keys->isKeyLit(24)) << d.drill << ", " << g.what;
            // A running drill refuses the close; without this Stop the next row would start in a
            // window still open and still asking.
            if (window->noteDrill().running())
                click("IntoStart");
            window->close();
        }
    }

    // The mark's double click still moves the computer keyboard's octave.
    open(3);
    place();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, mark);
    // One octave up from the base of 48 that the window opens with.
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 60);

    // A double click on a wrong key is one wrong answer.
    clickKey(10);
    clickKey(14);
    clickKey(12);
    click("IntoStart");
    // Qt reports the second press as a double-click event, not as another press; handling both
    // alike would count two wrong answers.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, key30);
    EXPECT_EQ(text("txtRerrate"), "1");
    click("IntoStart");
}

TEST_F(WindowFixture, ComputerKeyboardPlaysOnceAndAlwaysReleases)
{
    open();
    sound.clear();
    auto press = [&](Qt::Key key, bool repeat = false) {
        // Built by hand to carry the auto-repeat flag, which is how the presses of a key held down
        // arrive.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(window.get(), &e);
    };
    auto release = [&](Qt::Key key) {
        QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &e);
    };
    press(Qt::Key_Z);
    press(Qt::Key_Z, true);
    press(Qt::Key_Z, true);
    // With the base at 48, Z plays note 48, which is key 12.
    EXPECT_TRUE(window->keyboard()->isKeyLit(12));
    release(Qt::Key_Z);
    EXPECT_FALSE(window->keyboard()->isKeyLit(12));
    press(Qt::Key_P);
    release(Qt::Key_P);
    press(Qt::Key_Backspace);
    press(Qt::Key_Comma);
    release(Qt::Key_Comma);
    // The repeat comes after another key was played and let go. Backspace is still held, so it
    // must not sound a second time: 80 appears once in the list below.
    press(Qt::Key_Backspace, true);
    // P sounds at velocity 100 while the other keys of this list use 90, which is why on() gets a
    // third argument there.
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 48), off(0, 48), on(0, 76, 100), off(0, 76), on(0, 80), on(0, 60),
                                         off(0, 60)}));
    release(Qt::Key_Backspace);

    // An octave change while a key is held: the release silences what sounded, and the
    // note of the new base too.
    sound.clear();
    press(Qt::Key_Q);
    // A double click on lblPerc moves the base from 48 to 60, so Q, which meant note 60 when
    // pressed, means 72 when let go.
    QTest::mouseDClick(child("lblPerc"), Qt::LeftButton);
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 60);
    release(Qt::Key_Q);
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 60), off(0, 60), off(0, 72)}));
    QTest::mouseDClick(window->keyboard()->middleCMark(), Qt::LeftButton);
    QTest::mouseDClick(window->keyboard()->middleCMark(), Qt::LeftButton);
    EXPECT_EQ(window->pcKeyboard().KeyboardBase, 48) << "60 -> 36 -> 48";

    // Focus lost while held: released at once.
    sound.clear();
    press(Qt::Key_Egrave);
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers at once, without any real change of focus, so the result does not depend
    // on the window system.
    QCoreApplication::sendEvent(window.get(), &deactivate);
    // One on and one off: note 77 is key 41, and its end comes without a key release.
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 77), off(0, 77)}));
    EXPECT_FALSE(window->keyboard()->isKeyLit(41));

    // Closing while held: released too.
    sound.clear();
    press(Qt::Key_Igrave);
    window->close();
    // The held note 78 is ended first; the end for 36 is the one the close sends besides.
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 78), off(0, 78), off(0, 36)}));
}

// Messages as the window system shows them: a modal box takes the focus from the window
// behind it while it is up, and the keys let go meanwhile are the box's.
struct BoxMessages final : MessageService {
    // Needs the window's address before the first box appears, so SetUp fills it as soon as the
    // window exists.
    QWidget* behind = nullptr;
    QStringList texts;
    void inform(const QString& text, const QString& title) override
    {
        Q_UNUSED(title);
        texts << text;
        QEvent deactivate(QEvent::WindowDeactivate);
        // Both events are delivered inside inform(), that is, while the key press that brought up
        // the message is still being handled. Code running after the message finds that the focus
        // has gone and come back.
        QCoreApplication::sendEvent(behind, &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(behind, &activate);
    }
    bool ask(const QString&, const QString&) override { return false; }
};

// Gives the window an output whose messages go to BoxMessages, while settings, recorded sound and
// clock stay those of the base.
struct BoxWindow : SoundFixture {
    BoxMessages box;
    // Holds a reference to box and so has to be declared after it; the window, which uses this
    // object, comes last and is destroyed first.
    FunzioniMM boxMm{settings, sound, sound, sound, clock, box};
    std::unique_ptr<FrmInto> window;

    void SetUp() override
    {
        // The output to open is boxMm: openOutput() would open the base's mm, which this window
        // does not use.
        ASSERT_TRUE(boxMm.MidiOpen(-1));
        window = std::make_unique<FrmInto>(boxMm, help);
        box.behind = window.get();
        settings.EarTrainingMode = 3;
        window->show();
        sound.clear();
    }
    void key(QEvent::Type type, Qt::Key key)
    {
        QKeyEvent e(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &e);
    }
};

TEST_F(BoxWindow, AComputerKeyWhoseNoteFailsLightsNothing)
{
    // From here sends fail, so pressing the key brings up a message box in place of a note.
    sound.failSendCode = 5;
    key(QEvent::KeyPress, Qt::Key_Z);
    EXPECT_EQ(box.texts.size(), 1);
    EXPECT_FALSE(window->keyboard()->isKeyLit(12)) << "no note sounds, no key lights";
    key(QEvent::KeyRelease, Qt::Key_Z);   // the box had it
    EXPECT_FALSE(window->keyboard()->isKeyLit(12));

    // Once the output works again the key plays as ever.
    sound.failSendCode = 0;
    key(QEvent::KeyPress, Qt::Key_Z);
    EXPECT_TRUE(window->keyboard()->isKeyLit(12));
    key(QEvent::KeyRelease, Qt::Key_Z);
    EXPECT_FALSE(window->keyboard()->isKeyLit(12));
    // The failed press and its release have left nothing in the recording; the one pair comes from
    // the second press.
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 48), off(0, 48)}));
}

TEST_F(WindowFixture, InstrumentMenuAndPanel)
{
    open();
    sound.clear();
    action("mnuPiano")->trigger();
    EXPECT_EQ(settings.Instrument, 0);
    EXPECT_EQ(text("lblInstr"), "0-Acoustic Grand Piano");
    EXPECT_EQ(child<QScrollBar>("InstrS")->value(), 0);
    // Choosing the instrument already in use must leave the label as it is.
    action("mnuPiano")->trigger();
    EXPECT_EQ(text("lblInstr"), "0-Acoustic Grand Piano");
    EXPECT_EQ(sound.messages().back().message, 0x00C0u);
    action("mnuSs")->trigger();
    EXPECT_TRUE(shown("Fr1"));
    child<QScrollBar>("InstrS")->setValue(40);
    EXPECT_EQ(settings.Instrument, 40);
    EXPECT_EQ(text("lblInstr"), "40-Violin");
    // The low byte is the status, C0 for a program change on channel 1, and the next byte the
    // program: 0x28 is 40, the value just set on the scroll bar. In the same way 0x00C0 above is
    // program 0.
    EXPECT_EQ(sound.messages().back().message, 0x28C0u);
    click("cmdOk");
    EXPECT_FALSE(shown("Fr1"));
    action("mnuOrgano")->trigger();
    EXPECT_EQ(text("lblInstr"), "16-Hammond Organ");
}

TEST_F(WindowFixture, ExerciseMenuSwitchesDrillsAndHelpTopics)
{
    open(3);
    window->activateWindow();
    for (int i = 0; i < 5 && !window->isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    QTest::keyClick(window.get(), Qt::Key_F1);
    action("mnuRint")->trigger();
    EXPECT_TRUE(shown("FrmIntervalli"));
    QTest::keyClick(window.get(), Qt::Key_F1);
    action("mnuRicTa")->trigger();
    EXPECT_TRUE(shown("frmRacc"));
    EXPECT_FALSE(shown("FrmIntervalli"));
    QTest::keyClick(window.get(), Qt::Key_F1);
    action("mnuNota")->trigger();
    EXPECT_FALSE(shown("frmRacc"));
    QTest::keyClick(window.get(), Qt::Key_F1);
    // The topics carry the same numbers as the drills' opening modes, although here the drills
    // were changed from the menu.
    EXPECT_EQ(help.topics, (std::vector<int>{3, 5, 7, 3}));

    // Back to the first limit from the reference prompt.
    clickKey(10);
    clickKey(14);
    clickKey(12);
    EXPECT_TRUE(shown("IntoStart"));
    // Choosing the current drill again drops the limits and the reference and asks for the first
    // limit anew.
    action("mnuNota")->trigger();
    EXPECT_EQ(prompt(), "Scegli la nota inferiore dell'intervallo");
    EXPECT_FALSE(shown("IntoStart"));
    clickKey(30);
    clickKey(33);
    EXPECT_EQ(prompt(), "Scegli la nota di riferimento e premi Start");
}

}

namespace {

// A MIDI keyboard on the ear-training window.
struct MidiWindow : SoundFixture {
    FakeMidiPorts ports;
    MidiInput input{ports};
    std::unique_ptr<FrmInto> window;

    void SetUp() override
    {
        openOutput();
        ports.present = {QStringLiteral("K")};
        input.start();
        mm.setMidiInput(&input);
        window = std::make_unique<FrmInto>(mm, help);
        settings.EarTrainingMode = 3;
        window->show();
        sound.clear();
    }
    void play(int key, int velocity = 100)
    {
        ports.noteOn(QStringLiteral("K"), key, velocity);
        // Lets whatever the note posted to the event loop run before the test looks at the result.
        QCoreApplication::processEvents();
    }
    void lift(int key)
    {
        ports.noteOff(QStringLiteral("K"), key);
        QCoreApplication::processEvents();
    }
    QString text(const char* name) const { return window->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QWidget* widget(const char* name) const { return window->findChild<QWidget*>(QString::fromLatin1(name)); }
    void click(const char* name) { QTest::mouseClick(widget(name), Qt::LeftButton); }
    void clickKey(int key)
    {
        PianoKeyboard* k = window->keyboard();
        QTest::mouseClick(k, Qt::LeftButton, {}, k->keyArea(key).center().toPoint());
    }
    void playKey(int key)
    {
        // Takes a key position as clickKey() does; the port speaks in MIDI notes, 36 higher.
        play(key + 36);
        lift(key + 36);
    }
    // A new window, opened as the main window's entries open it.
    void reopen(int mode, bool interval, bool chord)
    {
        // The new window is built before the old one is destroyed, so for a moment both exist on
        // the same output and MIDI input. The recording is cleared at the end, after the old one
        // has gone.
        window = std::make_unique<FrmInto>(mm, help);
        settings.EarTrainingMode = mode;
        settings.RequestIntervalDrill = interval;
        settings.RequestChordDrill = chord;
        window->show();
        messages.texts.clear();
        sound.clear();
    }
    // The last message for a key is a note-on: it sounds.
    bool sounds(int key) const
    {
        // sent() builds a new vector at every call, so one copy is kept: iterators taken from two
        // calls could not be compared.
        const std::vector<Sent> notes = sent();
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->key == key)
                return it->velocity > 0;
        // A pitch with no message since the last clear counts as silent.
        return false;
    }
};

TEST_F(MidiWindow, AKeyPlayedActsAsAClickOnItAndSoundsUntilItsNoteOff)
{
    // The note sounds with the velocity it was played at, here 70, not with a fixed one.
    play(56, 70);   // key 20: the lower limit
    EXPECT_TRUE(window->keyboard()->isKeyLit(20));
    EXPECT_EQ(text("lblStep"), "Scegli la nota superiore dell'intervallo");
    lift(56);
    EXPECT_FALSE(window->keyboard()->isKeyLit(20));
    EXPECT_EQ(sent(), (std::vector<Sent>{on(0, 56, 70), off(0, 56)}));

    // Beyond the keyboard nothing happens.
    play(30);
    // The 60 keys cover notes 36 to 95: 30 lies below them and 100 above.
    play(100);
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_EQ(text("lblStep"), "Scegli la nota superiore dell'intervallo");

    play(62);
    lift(62);
    EXPECT_EQ(text("lblStep"), "Scegli la nota di riferimento e premi Start");
    EXPECT_TRUE(window->keyboard()->hasMarker(26));
}

TEST_F(MidiWindow, DuringASoundSequenceTheKeySoundsAtOnceAndItsClickWaits)
{
    for (int key : {46, 50, 48}) {   // range 10..14, reference 12
        play(key);
        lift(key);
    }
    // Must come before Start: in the other mode there would be no melodic sequence to play into.
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("lblMod")), Qt::LeftButton);   // melodic: 2.2 s
    const double t0 = clock.now();
    QString wrongDuring;
    clock.at(t0 + 0.5, [&] { play(66); });   // key 30, outside the range: wrong
    clock.at(t0 + 0.6, [&] { lift(66); });
    clock.at(t0 + 1.0, [&] { wrongDuring = text("txtRerrate"); });
    // Drops the notes of the range choice and the reference, so what is recorded belongs to the
    // sequence and to the key played into it.
    sound.clear();
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("IntoStart")), Qt::LeftButton);
    // At 1.0 the key had sounded for 0.1 s and been let go, yet its click was still waiting to be
    // judged.
    EXPECT_EQ(wrongDuring, "0");
    EXPECT_EQ(text("txtRerrate"), "1");
    const std::vector<Sent> notes = sent();
    // Looked up one by one, as the key's on and off lie among the notes of the question, each at
    // the time it was played.
    EXPECT_NE(std::find(notes.begin(), notes.end(), on(t0 + 0.5, 66, 100)), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), off(t0 + 0.6, 66)), notes.end());
}

TEST_F(MidiWindow, AMessageBoxInFrontTakesTheKeys)
{
    QDialog box(window.get());
    box.setModal(true);
    box.show();
    // An ASSERT, since without a modal box in front the silence checked next would prove nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    play(56);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(text("lblStep"), "Scegli la nota inferiore dell'intervallo");
    box.close();
    // The first press was never let go, yet this one counts as the first limit: a key pressed
    // behind the box is not remembered as held.
    play(56);
    EXPECT_EQ(text("lblStep"), "Scegli la nota superiore dell'intervallo");
}

// States no expected values of its own: every row is run once with the mouse and once with the
// MIDI keyboard, and both must leave the same prompt, counters, messages and markers.
TEST_F(MidiWindow, AKeyActsWhereAClickOnItWould)
{
    const struct {
        const char* story;
        int mode;
        bool interval, chord;
        std::function<void()> before;
        int key;
    } cases[] = {
        {"note drill, first limit", 3, false, false, [] {}, 20},
        {"note drill running, a key outside the range", 3, false, false, [&] {
             clickKey(10);
             clickKey(14);
             clickKey(12);
             click("IntoStart");
         }, 30},
        {"interval panel, drill stopped", 5, true, false, [] {}, 20},
        {"interval drill running", 5, true, false, [&] { click("CmdIntStart"); }, 20},
        {"chord drill, first limit", 7, false, true, [] {}, 20},
        {"chord drill, a first limit too high", 7, false, true, [] {}, 55},
        {"chord drill, second limit", 7, false, true, [&] { clickKey(12); }, 10},
        {"chord drill ready", 7, false, true, [&] {
             clickKey(12);
             clickKey(14);
         }, 20},
        {"chord drill from the menu", 3, false, false, [&] { window->findChild<QAction*>("mnuRicTa")->trigger(); }, 55},
        {"chord drill stopped", 7, false, true, [&] {
             clickKey(12);
             clickKey(14);
             click("ComdRacStart");
             click("ComdRacStart");
         }, 20},
        {"chord drill, new range", 7, false, true, [&] {
             clickKey(12);
             clickKey(14);
             click("ComdRacStart");
             click("ComdRacStart");
             click("cmdRes");
         }, 55},
        {"interval panel from the menu", 3, false, false, [&] { window->findChild<QAction*>("mnuRint")->trigger(); }, 20},
        {"interval drill stopped", 5, true, false, [&] {
             click("CmdIntStart");
             click("CmdIntStart");
         }, 20},
    };
    struct Seen {
        QString prompt, right, wrong;
        QStringList messages;
        std::set<int> markers;
        // The defaulted comparison takes in every member, so a field added to Seen is compared as
        // well. Sounds are left out on purpose of the struct, as a played key sounds where a click
        // may not.
        bool operator==(const Seen&) const = default;
    };
    auto seen = [&] {
        Seen s{text("lblStep"), text("txtResatte"), text("txtRerrate"), messages.texts, {}};
        for (int k = 0; k < 60; ++k)
            if (window->keyboard()->hasMarker(k))
                s.markers.insert(k);
        return s;
    };
    for (const auto& c : cases) {
        reopen(c.mode, c.interval, c.chord);
        c.before();
        // Messages brought up by the preparation are dropped, so the comparison covers just the
        // key under test.
        messages.texts.clear();
        // Rows with a running drill use keys whose effect does not depend on the random question:
        // key 30 lies outside 10 to 14 and is wrong whatever is asked.
        clickKey(c.key);
        const Seen clicked = seen();
        // The second run starts from a new window too; otherwise the click just made would count
        // towards the played result.
        reopen(c.mode, c.interval, c.chord);
        c.before();
        messages.texts.clear();
        playKey(c.key);
        const Seen played = seen();
        EXPECT_TRUE(played == clicked) << c.story << ": played " << played.prompt.toStdString() << " / "
                                       << played.messages.join("|").toStdString() << ", clicked "
                                       << clicked.prompt.toStdString() << " / "
                                       << clicked.messages.join("|").toStdString();
    }
}

TEST_F(MidiWindow, AKeyLetGoEndsOnlyTheNoteItsPressStarted)
{
    // Each time the key is let go while a note of the drill's own sounds on its pitch: the
    // reference it has just chosen, the next question on the pitch it answered right, the
    // interval or the chord sounding.
    const struct {
        const char* story;
        int mode;
        bool interval, chord;
        std::function<int()> hold;   // presses a key and returns it
    } cases[] = {
        {"the reference it chose", 3, false, false, [&] {
             playKey(10);
             playKey(14);
             play(48);
             EXPECT_EQ(sent().back(), on(clock.now(), 48, 100));
             return 48;
         }},
        {"the next question on its pitch", 3, false, false, [&] {
             playKey(10);
             playKey(12);
             playKey(11);
             click("IntoStart");
             // Right answers until one asks its own pitch again.
             for (int i = 0; i < 100; ++i) {
                 // The range 10 to 12 has just three keys, so the same pitch is soon asked twice
                 // in a row; the limit of 100 keeps the loop from running on if it never is.
                 const int asked = settings.CurrentNote + 36;
                 play(asked);
                 // Returns with the key still held, while the new question sounds on the same
                 // pitch; letting it go is the caller's step.
                 if (settings.CurrentNote + 36 == asked)
                     return asked;
                 lift(asked);
             }
             // The 0 returned next is no note of the keyboard, so the sounds() check in the loop
             // below fails and ends the test.
             ADD_FAILURE() << "never the same pitch twice";
             return 0;
         }},
        {"the interval sounding", 5, true, false, [&] {
             click("CmdIntStart");
             // Every interval is built up from middle C, so 60 belongs to the one sounding
             // whichever was drawn.
             play(60);
             return 60;
         }},
        {"the chord sounding", 7, false, true, [&] {
             clickKey(12);
             // The same key as both limits leaves 48 as the one possible root, so the key played
             // next shares a pitch with the chord.
             clickKey(12);
             click("ComdRacStart");
             play(48);
             return 48;
         }},
    };
    for (const auto& c : cases) {
        reopen(c.mode, c.interval, c.chord);
        const int key = c.hold();
        // Without this the check after the release would say nothing about who ended the note.
        ASSERT_TRUE(sounds(key)) << c.story;
        lift(key);
        EXPECT_TRUE(sounds(key)) << c.story << ": the drill's note goes on";
    }

    // During a melodic question the key sounds at once; let go, it leaves the reference on.
    reopen(3, false, false);
    playKey(10);
    playKey(14);
    playKey(12);
    click("lblMod");
    sound.clear();
    const double t0 = clock.now();
    clock.at(t0 + 0.3, [&] { play(48); });
    // The reference sounds from the lead until 1.2 s later, so this release comes while it is
    // still on.
    clock.at(t0 + 0.6, [&] { lift(48); });
    click("IntoStart");
    const double reference = t0 + FunzioniMM::HandOverLead;
    std::vector<Sent> offs;
    for (const Sent& e : sent())
        if (e.key == 48 && e.velocity == 0)
            offs.push_back(e);
    // Guards front(), which must not be called on an empty vector.
    ASSERT_FALSE(offs.empty());
    // The release at 0.6 must send no end for 48: the first one recorded has to be the drill's
    // own, 1.2 s after the reference began.
    EXPECT_EQ(offs.front(), off(reference + 1.2, 48)) << "the reference ends when the drill ends it";

    // A key no note of the drill shares ends its own note.
    sound.clear();
    play(90);
    lift(90);
    // Note 90 is key 54, a wrong answer for the range 10 to 14: the drill plays nothing on it, so
    // the key's own on and off are all that is recorded.
    EXPECT_EQ(sent(), (std::vector<Sent>{on(clock.now(), 90, 100), off(clock.now(), 90)}));
}

TEST_F(MidiWindow, AKeyWhoseNoteFailsLightsNothingAndStillClicks)
{
    // Makes the sends fail: the played key must then act as a click without a sound or a light.
    sound.failSendCode = 5;
    play(56);
    EXPECT_FALSE(window->keyboard()->isKeyLit(20));
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(text("lblStep"), "Scegli la nota superiore dell'intervallo");
    lift(56);
    EXPECT_EQ(messages.texts.size(), 1) << "no note-off for a note that never sounded";
}

TEST_F(MidiWindow, ClosingEndsAHeldNoteAndAClosedWindowTakesNone)
{
    play(60);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Kept as it stood at the close, so that anything sent afterwards shows as a difference.
    const std::vector<Sent> atClose = sent();
    // Counts the ends of 60 alone, since the close may send ends for other notes too.
    EXPECT_EQ(std::count(atClose.begin(), atClose.end(), off(0, 60)), 1);
    // The close has already ended this note, so letting the key go must not send a second end.
    lift(60);
    play(64);
    EXPECT_EQ(sent(), atClose) << "nothing more once closed";
}

}
