// Every control of the program that sounds, pressed once in the program as main builds it
// and judged by the audio the synthesizer renders. One file, since the cases share one
// fixture and its listening helpers; it grows by a case for each window.

#include "core/apppaths.h"
#include "drill/drillpanel.h"
#include "fakemidiports.h"
#include "composer/frmcomposer.h"
#include "metronome/frmconfmetro.h"
#include "eartraining/frminto.h"
#include "dialogs/frmmiditest.h"
#include "heardsound.h"
#include "eartraining/intervaldrill.h"
#include "library/librarypanel.h"
#include "resources/pianokeyboard.h"
#include "app/program.h"
#include "recordingsound.h"
#include "soundingclock.h"
#include "drill/staffgeometry.h"
#include "synthaudio.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

// The program composed as main composes it, with stand-ins only at its edges: the built-in
// synthesizer renders offline as virtual time passes instead of playing on the sound server,
// message boxes are recorded, and the MIDI keyboard plays into the real input through a fake
// port. Each control that sounds is pressed and judged by what the rendered audio holds:
// where sounds start, which keys they hold, which feedback wave is heard. It is heard with the
// SoundFont the program chooses, and again with the fallback alone, as on a machine that has
// only that one.

namespace {

const QString kKeyboard = QStringLiteral("Tastiera");
const char* const kAnswerButtons[7] = {"pdo", "pre", "pmi", "pfa", "psol", "pla", "psi"};

// The program's own list: the user's SoundFont (the tests' data folder has none), the
// default, the fallback, the system's.
QStringList programsSoundFonts() { return SynthEngine::standardSoundFonts(); }
// As on a machine without the default: from the fallback on, the one the sound tests measure.
QStringList fallbackSoundFonts()
{
    QStringList list = SynthEngine::standardSoundFonts();
    const qsizetype fallback = list.indexOf(testSoundFonts().front());
    if (fallback > 1)
        list.remove(1, fallback - 1);
    return list;
}

struct SoundFonts {
    const char* name;
    QStringList (*list)();
};
void PrintTo(const SoundFonts& soundFonts, std::ostream* out) { *out << soundFonts.name; }

struct ProgramTest : ::testing::TestWithParam<SoundFonts> {
    SoundingClock clock;
    RecordingMessages messages;
    FakeMidiPorts ports;
    std::unique_ptr<Program> program;

    void SetUp() override
    {
        // One run's questions, the same every time, so that a failure can be seen again.
        qputenv(RandomGenerator::SeedVariable, "7");
        ports.present = {kKeyboard};
        Program::Services services;
        services.clock = &clock;
        services.messages = &messages;
        services.midiInputPorts = &ports;
        services.synth = offline([this] { return clock.now(); });
        // Test mode keeps the user's own folders out of reach: no pentaro.sf2 of theirs is heard.
        ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
        const QDir userData(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        ASSERT_FALSE(QFileInfo::exists(userData.filePath(QStringLiteral("pentaro.sf2"))))
            << "a SoundFont of the user's in the tests' data folder";
        services.synth.soundFonts = GetParam().list();
        program = std::make_unique<Program>(std::move(services));
        REQUIRE_SOUNDFONT(program->sound().synth());
        clock.listenTo(program->sound().synth());
        // As main: the window is shown, its first activation plays the intro and opens the output.
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return program->settings().MidiOutHandle != 0; }, 5000));
    }
    void TearDown() override
    {
        if (program) {
            EXPECT_EQ(messages.texts, QStringList()) << "no message box";
        }
        program.reset();
        qunsetenv(RandomGenerator::SeedVariable);
    }

    MainWindow& window() { return program->window(); }
    QAction* action(const char* name) { return window().findChild<QAction*>(QString::fromLatin1(name)); }
    template <typename T = QWidget> static T* child(QWidget* in, const QString& name)
    {
        T* w = in->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* button(const QString& name) { return child<QPushButton>(&window(), name); }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // A click on key `k` (0..59) of an on-screen keyboard.
    static void clickKey(PianoKeyboard* keys, int k)
    {
        QTest::mouseClick(keys, Qt::LeftButton, {}, keys->keyArea(k).center().toPoint());
    }
    // A key of the computer keyboard going down or up, as the window with the focus gets it.
    static void sendKey(QWidget& window, Qt::Key key, bool down)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // Quarter notes written in the composer: each key played on the on-screen keyboard, then "Ins. Nota".
    static void enter(FrmComposer& composer, std::initializer_list<int> pitches)
    {
        auto* keys = child<PianoKeyboard>(&composer, QStringLiteral("img2"));
        for (int pitch : pitches) {
            clickKey(keys, pitch - 36);
            click(child(&composer, QStringLiteral("cmdInsNota")));
        }
    }
    // The student waits a moment: the sound of the last action comes to an end.
    void pause(double seconds = 1.0) { clock.pass(seconds); }

    // ---- what was heard ----
    // A sequence of timed notes is sent this long ahead of its first one, which is meant
    // for one lead after the click.
    static constexpr double kLead = FunzioniMM::HandOverLead;
    const std::vector<float>& audio() const { return clock.audio(); }
    double rate() const { return clock.rate(); }
    size_t frame(double time) const { return clock.frameAt(time); }
    size_t frames(double seconds) const { return size_t(seconds * rate()); }
    double timeOf(size_t frame) const { return clock.start() + double(frame) / rate(); }
    double latency() const { return program->sound().synth().latencyFrames() / rate(); }

    // The student listens on until `time`, the window going on meanwhile.
    void listenUntil(double time)
    {
        if (clock.now() < time)
            clock.pass(time - clock.now());
    }
    // The first sound that starts within `within` of `from`.
    std::optional<double> onsetAfter(double from, double within = 0.1)
    {
        listenUntil(from + within + 0.02);
        const auto onset = onsetIn(audio(), frame(from), frame(from + within), rate());
        return onset ? std::optional<double>(timeOf(*onset)) : std::nullopt;
    }
    // The key held from `time` on, over `length`.
    int keyAt(double time, double length = 0.15)
    {
        listenUntil(time + length + 0.04);
        return keyHeld(audio(), frame(time), frames(length), rate());
    }
    // The key of a note that starts at `onset` and lasts `lasting`, as it is heard once its
    // attack has passed (a real piano's first tens of milliseconds are its hammer) and the
    // release of the note before has faded: the first key read over 0.15 s, from 0.1 s on in
    // steps of 0.1 s; in a shorter note, over its middle.
    int keyOfNote(double onset, double lasting = 0.5)
    {
        if (lasting < 0.3)
            return keyAt(onset + lasting / 3, lasting / 2);
        int key = -1;
        for (double from = 0.1; key < 0 && from + 0.15 <= lasting + 1e-9; from += 0.1)
            key = keyAt(onset + from);
        return key;
    }

    // A note the program sends at `pressed`, lasting `lasting`: it starts one latency later
    // (and the few milliseconds its sample takes to rise), and holds `key`.
    void expectNote(double pressed, int key, const std::string& what, double lasting = 0.5)
    {
        const auto onset = onsetAfter(pressed);
        ASSERT_TRUE(onset) << what << ": nothing starts";
        EXPECT_GE(*onset, pressed + latency() - 0.001) << what;
        EXPECT_LE(*onset, pressed + latency() + 0.015) << what;
        EXPECT_EQ(keyOfNote(*onset, lasting), key) << what;
    }
    // Several keys struck together at `pressed`.
    void expectKeys(double pressed, const std::vector<int>& keys, const std::string& what)
    {
        const auto onset = onsetAfter(pressed);
        ASSERT_TRUE(onset) << what << ": nothing starts";
        EXPECT_GE(*onset, pressed + latency() - 0.001) << what;
        EXPECT_LE(*onset, pressed + latency() + 0.015) << what;
        listenUntil(*onset + 0.35);
        EXPECT_TRUE(holdsKeys(audio(), frame(*onset + 0.1), frames(0.2), rate(), keys)) << what;
    }
    // Quarter notes at 60 a minute, started by a click at `played`: a second apart each.
    void expectMelody(double played, const std::vector<int>& keys, const std::string& what)
    {
        const auto first = onsetAfter(played, 0.2);
        ASSERT_TRUE(first) << what << " is not heard";
        for (size_t i = 0; i < keys.size(); ++i) {
            const double due = *first + double(i);
            const std::string note = what + ", note " + std::to_string(i);
            const auto onset = onsetAfter(due - 0.01, 0.03);
            ASSERT_TRUE(onset) << note;
            // Each piano key's sample takes its own few milliseconds to rise.
            EXPECT_NEAR(*onset, due, 0.01) << note;
            EXPECT_EQ(keyOfNote(*onset), keys[i]) << note;
        }
        // The last one sounds 970 ms.
        const double end = *first + double(keys.size()) - 0.03;
        expectQuiet(end + 0.4, end + 0.63, levelBefore(end), what + " ends");
    }
    // A feedback wave played by an action at `pressed`: it starts one latency later.
    void expectWave(double pressed, const char* file, const std::string& what)
    {
        const QString path = AppPaths::soundFolder() + QString::fromLatin1(file);
        listenUntil(pressed + 0.5);
        const auto at = waveIn(audio(), frame(pressed), frame(pressed + 0.05), rate(), path);
        ASSERT_TRUE(at) << what << ": " << file << " is not heard";
        EXPECT_NEAR(timeOf(*at), pressed + latency(), 0.002) << what;
    }
    void expectNoWave(double pressed, const char* file, const std::string& what)
    {
        const QString path = AppPaths::soundFolder() + QString::fromLatin1(file);
        listenUntil(pressed + 0.5);
        EXPECT_FALSE(waveIn(audio(), frame(pressed), frame(pressed + 0.05), rate(), path)) << what << ": " << file;
    }
    // The level of what sounds just before `end`: the peak of its last 0.2 s.
    float levelBefore(double end)
    {
        listenUntil(end);
        return peak(audio(), frame(end - 0.2), frame(end));
    }
    // Nothing sounds in [from, to) but the fading tail of what went before, which sounded at
    // `level`: 0.4 s after its end, release and reverb have taken a note more than 30 dB
    // below that (35 dB or more here), while a piano note left on, fading by itself, is
    // still within 20 dB of it up to an octave above middle C, and an organ's within 1 dB.
    void expectQuiet(double from, double to, float level, const std::string& what)
    {
        listenUntil(to);
        EXPECT_LT(peak(audio(), frame(from), frame(to)), std::max(kSilence, 0.03f * level))
            << what << " (after a sound of " << level << ")";
    }

    // ---- the windows ----

    // Opens the modal window `opener` opens, runs `body` on it once it is up and closes it.
    template <typename W> void inWindow(QAction* opener, const std::function<void(W&)>& body)
    {
        inWindow<W>([opener] { opener->trigger(); }, body);
    }
    template <typename W> void inWindow(const std::function<void()>& open, const std::function<void(W&)>& body)
    {
        bool ran = false;
        QTimer::singleShot(0, &window(), [&] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w) {
                ADD_FAILURE() << "the window did not open";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            // A window that does not become active is driven all the same.
            (void)QTest::qWaitFor([w] { return w->isActiveWindow(); }, 2000);
            body(*w);
            ran = true;
            w->close();
            if (w->isVisible()) {
                ADD_FAILURE() << "the window refused to close";
                w->done(QDialog::Rejected);
            }
        });
        open();
        EXPECT_TRUE(ran);
    }
};

// ---- start-up ----

TEST_P(ProgramTest, TheIntroTunePlaysFromTheFirstActivationAndEndsWithItsTwoSeconds)
{
    // The tune in note/ap.mid: eight quavers at 150 crotchets a minute, C E G E F A G B, over
    // a bass, then a closing chord of C.
    const int melody[] = {72, 76, 79, 76, 77, 81, 79, 71};
    const auto first = onsetAfter(0.0, 0.05);
    ASSERT_TRUE(first) << "the intro is not heard at the first activation";
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(holdsKeys(audio(), frame(*first + 0.2 * i + 0.03), frames(0.15), rate(), {melody[i]}))
            << "quaver " << i;
    EXPECT_TRUE(holdsKeys(audio(), frame(*first + 1.63), frames(0.3), rate(), {72, 76, 79, 84})) << "the chord";
    // Closed after its 2.2 s: nothing more until the student acts.
    expectQuiet(2.2 + 0.5, 3.5, levelBefore(2.2), "after the intro");
}

// ---- the note-reading drill ----

TEST_P(ProgramTest, NormalDrillSoundsEachShownNoteAndTheWrongAnswer)
{
    DrillPanel* drill = window().drill();
    auto shownKey = [drill] { return StaffPosition::midiKey(drill->state().I); };
    auto answerButton = [&](bool right) {
        const int name = drill->state().ShownName;
        return button(QString::fromLatin1(kAnswerButtons[(right ? name - 1 : name % 7)]));
    };
    pause();

    // The first note on the organ, the program's own instrument: its name is heard (the
    // organ's lowest pipe may sound an octave below its key).
    double t = clock.now();
    click(button("Start"));
    const auto organ = onsetAfter(t);
    ASSERT_TRUE(organ);
    EXPECT_NEAR(*organ, t + latency(), 0.015);
    EXPECT_EQ(keyOfNote(*organ) % 12, shownKey() % 12);
    pause(0.5);
    t = clock.now();
    click(button("Start"));
    expectQuiet(t + 0.4, t + 1.0, levelBefore(t), "Stop ends the note");
    pause();

    // On the piano the key itself is heard.
    action("mnuPiano")->trigger();
    t = clock.now();
    click(button("Start"));
    expectNote(t, shownKey(), "the first note");
    pause(0.5);
    for (int i = 0; i < 3; ++i) {
        t = clock.now();
        click(answerButton(true));
        expectNote(t, shownKey(), "the note after a right answer " + std::to_string(i));
        pause(0.5);
    }
    // Typed while Start has the focus, a name answers as its button.
    t = clock.now();
    QTest::keyClick(button("Start"), "d1f2g3h"[drill->state().ShownName - 1]);
    expectNote(t, shownKey(), "the note after a typed answer");
    pause(0.5);

    // A wrong answer plays rko.wav over the note, which goes on.
    const int held = shownKey();
    t = clock.now();
    click(answerButton(false));
    expectWave(t, "rko.wav", "a wrong answer");
    expectNoWave(t, "rok.wav", "a wrong answer");
    EXPECT_EQ(keyAt(t + 0.5), held) << "the note still sounds after the wave";
    pause(0.5);

    t = clock.now();
    click(button("Start"));
    expectQuiet(t + 0.4, t + 1.0, levelBefore(t), "Stop ends the note");
}

TEST_P(ProgramTest, AMidiKeyboardAnswersInTheDrill)
{
    DrillPanel* drill = window().drill();
    auto shownKey = [drill] { return StaffPosition::midiKey(drill->state().I); };
    action("mnuPiano")->trigger();
    pause();
    click(button("Start"));
    pause(0.5);
    // The note of the shown name, in an octave of its own: the next note sounds.
    double t = clock.now();
    static const int whiteOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
    const int named = 36 + whiteOffsets[drill->state().ShownName - 1];
    ports.noteOn(kKeyboard, named, 90);
    clock.pass(0);
    expectNote(t, shownKey(), "the note after a right MIDI answer");
    ports.noteOff(kKeyboard, named);
    pause(0.5);
    // A black key is a wrong answer.
    t = clock.now();
    ports.noteOn(kKeyboard, 61, 90);
    clock.pass(0);
    expectWave(t, "rko.wav", "a black MIDI key");
    pause(0.5);
    click(button("Start"));
}

TEST_P(ProgramTest, GenericSoundPlaysRokForEachNoteAndRkoForAWrongAnswer)
{
    DrillPanel* drill = window().drill();
    action("Suono1")->trigger();
    pause();
    double t = clock.now();
    click(button("Start"));
    expectWave(t, "rok.wav", "the first note");
    expectNoWave(t, "rko.wav", "the first note");
    pause(0.6);
    t = clock.now();
    click(button(QString::fromLatin1(kAnswerButtons[drill->state().ShownName - 1])));
    expectWave(t, "rok.wav", "a right answer");
    pause(0.6);
    t = clock.now();
    click(button(QString::fromLatin1(kAnswerButtons[drill->state().ShownName % 7])));
    expectWave(t, "rko.wav", "a wrong answer");
    expectNoWave(t, "rok.wav", "a wrong answer");
    pause(0.6);
    click(button("Start"));
}

TEST_P(ProgramTest, AutomaticDrillSoundsANoteEveryTwoSecondsAndJudgesKeysAndMidiNotes)
{
    DrillPanel* drill = window().drill();
    action("mnuPiano")->trigger();
    action("mnuAutomatico")->trigger();
    pause();
    const double start = clock.now();
    std::vector<int> keys;
    for (int i = 0; i < 3; ++i)
        clock.at(start + 2.0 * i + 0.1, [&] { keys.push_back(StaffPosition::midiKey(drill->state().I)); });
    // The first note answered right on the computer's keys, the second wrong on the MIDI
    // keyboard, the third right on it.
    static const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } answerKeys[7] = {{Qt::Key_D, {}}, {Qt::Key_1, Qt::KeypadModifier}, {Qt::Key_F, {}},
                       {Qt::Key_2, Qt::KeypadModifier}, {Qt::Key_G, {}}, {Qt::Key_3, Qt::KeypadModifier},
                       {Qt::Key_H, {}}};
    clock.at(start + 0.5, [&] {
        const auto& k = answerKeys[drill->state().ShownName - 1];
        QTest::keyPress(button("Start"), k.key, k.modifiers);
        QTest::keyRelease(button("Start"), k.key, k.modifiers);
    });
    clock.at(start + 2.5, [&] { ports.noteOn(kKeyboard, 61, 90); });
    static const int whiteOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
    clock.at(start + 4.5, [&] { ports.noteOn(kKeyboard, 60 + whiteOffsets[drill->state().ShownName - 1], 90); });
    clock.at(start + 5.5, [&] { click(button("Start")); });
    click(button("Start"));
    ASSERT_EQ(keys.size(), 3u);

    for (int i = 0; i < 3; ++i)
        expectNote(start + 2.0 * i, keys[size_t(i)], "note " + std::to_string(i));
    expectWave(start + 0.5, "rok.wav", "a right key");
    expectWave(start + 2.5, "rko.wav", "a wrong MIDI note");
    expectWave(start + 4.5, "rok.wav", "a right MIDI note");
    expectQuiet(start + 5.5 + 0.4, clock.now(), levelBefore(start + 5.5), "after Stop");
}

// ---- the metronome ----

TEST_P(ProgramTest, TheMetronomeTicksEveryBeatWithItsAccents)
{
    action("mnuMetro")->trigger();
    QPushButton* startStop = button("cmdSSmetro");
    pause();
    const double start = clock.now();
    clock.at(start + 4.5, [&] { click(startStop); });
    click(startStop);

    // At 60 a minute a tick every second, each after a silent tenth; "ab": a, b, a, b.
    std::vector<size_t> ticks;
    for (int beat = 1; beat <= 4; ++beat) {
        const double due = start + beat;
        const auto onset = onsetAfter(due - 0.01, 0.05);
        ASSERT_TRUE(onset) << "beat " << beat;
        EXPECT_GE(*onset, due + latency() - 0.001) << "beat " << beat;
        EXPECT_LE(*onset, due + latency() + 0.01) << "beat " << beat;
        // Quiet against the tick that ends it.
        expectQuiet(due - 0.09 + latency(), due - 0.01 + latency(), peak(audio(), frame(*onset), frame(*onset + 0.05)),
                    "the gap before beat " + std::to_string(beat));
        ticks.push_back(frame(*onset));
    }
    auto alike = [&](size_t a, size_t b) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < frames(0.05); ++i) {
            ab += double(audio()[a + i]) * audio()[b + i];
            aa += double(audio()[a + i]) * audio()[a + i];
            bb += double(audio()[b + i]) * audio()[b + i];
        }
        return ab / std::sqrt(aa * bb);
    };
    EXPECT_GT(alike(ticks[0], ticks[2]), 0.9) << "two a ticks sound alike";
    EXPECT_GT(alike(ticks[1], ticks[3]), 0.9) << "two b ticks sound alike";
    EXPECT_LT(alike(ticks[0], ticks[1]), 0.5) << "an a tick is not a b tick";
    float ticking = 0;
    for (size_t tick : ticks)
        ticking = std::max(ticking, peak(audio(), tick, tick + frames(0.05)));
    expectQuiet(start + 4.6, clock.now(), ticking, "after Stop");
}

TEST_P(ProgramTest, TheMetronomeDialogPreviewsALetterAndTestsThePattern)
{
    action("mnuMetro")->trigger();
    pause();
    double preview = 0, test = 0;
    inWindow<FrmConfMetro>([this] { click(button("cmdSetup")); }, [&](FrmConfMetro& dialog) {
        preview = clock.now();
        click(child(&dialog, QStringLiteral("lblA")));
        pause();
        child<QLineEdit>(&dialog, QStringLiteral("txtPattern"))->setText(QStringLiteral("abc"));
        test = clock.now();
        click(child(&dialog, QStringLiteral("cmdTest")));
        pause();
    });

    const auto onset = onsetAfter(preview);
    ASSERT_TRUE(onset) << "the preview of a";
    EXPECT_NEAR(*onset, preview + latency(), 0.01);
    // Every letter at its beat, 0.8 s apart.
    for (int beat = 1; beat <= 3; ++beat) {
        const double due = test + 0.8 * beat;
        const auto tick = onsetAfter(due - 0.05, 0.1);
        ASSERT_TRUE(tick) << "letter " << beat << " is silent";
        EXPECT_GE(*tick, due + latency() - 0.001) << "letter " << beat;
        EXPECT_LE(*tick, due + latency() + 0.01) << "letter " << beat;
    }
}

// ---- ear training ----

TEST_P(ProgramTest, EarTrainingNoteDrillSoundsTheReferenceAndTheQuestions)
{
    pause();
    struct Heard {
        double at;
        int key;
    };
    std::vector<Heard> expected;
    double stopped = 0;
    inWindow<FrmInto>(action("Intonazione"), [&](FrmInto& into) {
        PianoKeyboard* keys = into.keyboard();
        child<QAction>(&into, QStringLiteral("mnuPiano"))->trigger();
        clickKey(keys, 20);
        clickKey(keys, 26);
        double t = clock.now();
        clickKey(keys, 24);
        expected.push_back({t, 60});   // the reference, middle C
        pause();
        t = clock.now();
        click(child(&into, QStringLiteral("IntoStart")));
        expected.push_back({t, program->settings().CurrentNote + 36});
        pause();
        t = clock.now();
        clickKey(keys, program->settings().CurrentNote);
        expected.push_back({t, program->settings().CurrentNote + 36});
        pause();
        // Melodic: the reference for 1.2 s, a tenth's rest, then the question for 0.9 s.
        click(child(&into, QStringLiteral("lblMod")));
        t = clock.now();
        clickKey(keys, program->settings().CurrentNote);
        expected.push_back({t + kLead, 60});
        expected.push_back({t + kLead + 1.3, program->settings().CurrentNote + 36});
        pause(2.5);
        stopped = clock.now();
        click(child(&into, QStringLiteral("IntoStart")));
    });
    for (size_t i = 0; i < expected.size(); ++i)
        expectNote(expected[i].at, expected[i].key, "sound " + std::to_string(i));
    const double held = expected.back().at + 0.9;
    expectQuiet(held + 0.4, stopped, levelBefore(held), "the melodic question is held 0.9 s");
}

TEST_P(ProgramTest, EarTrainingIntervalDrillSoundsTheExampleAndTheQuestions)
{
    pause();
    double example = 0, asked = 0, answered = 0;
    int first = 0, second = 0;
    inWindow<FrmInto>(action("mnuRint"), [&](FrmInto& into) {
        child<QAction>(&into, QStringLiteral("mnuPiano"))->trigger();
        // An example, harmonic: middle C and the E above together.
        example = clock.now();
        click(child(&into, QStringLiteral("LblSemi4")));
        pause();
        // Melodic questions: the lower note 0.7 s, a tenth's rest, the upper one 0.7 s.
        click(child(&into, QStringLiteral("lblModo")));
        asked = clock.now();
        click(child(&into, QStringLiteral("CmdIntStart")));
        first = into.intervalDrill().CurrentInterval;
        pause();
        answered = clock.now();
        click(child(&into, QStringLiteral("LblSemi%1").arg(first)));
        second = into.intervalDrill().CurrentInterval;
        pause(2.0);
        click(child(&into, QStringLiteral("CmdIntStart")));
    });
    expectKeys(example, {60, 64}, "the example of a major third");
    for (const auto& [at, interval] : {std::pair{asked, first}, std::pair{answered, second}}) {
        const std::string what = "the interval of " + std::to_string(interval) + " semitones";
        expectNote(at + kLead, 60, what + ", its lower note");
        expectNote(at + kLead + 0.8, 60 + interval, what + ", its upper note");
        const double over = at + kLead + 1.5;
        expectQuiet(over + 0.4, over + 0.6, levelBefore(over), what + ": over after 1.5 s");
    }
}

TEST_P(ProgramTest, EarTrainingChordDrillSoundsItsChords)
{
    pause();
    const Settings& s = program->settings();
    double asked = 0, answered = 0;
    std::vector<int> first, second;
    inWindow<FrmInto>(action("mnuRac"), [&](FrmInto& into) {
        child<QAction>(&into, QStringLiteral("mnuPiano"))->trigger();
        PianoKeyboard* keys = into.keyboard();
        clickKey(keys, 12);
        clickKey(keys, 24);
        asked = clock.now();
        click(child(&into, QStringLiteral("ComdRacStart")));
        first = {s.ChordRoot, s.ChordThird, s.ChordFifth};
        pause();
        answered = clock.now();
        click(child(&into, QStringLiteral("TipoAcc%1").arg(s.ChordType)));
        second = {s.ChordRoot, s.ChordThird, s.ChordFifth};
        pause();
        click(child(&into, QStringLiteral("ComdRacStart")));
    });
    expectKeys(asked, first, "the first chord");
    // A right answer ends the chord and, a pause of 0.3 s later, sounds the next.
    listenUntil(answered + 0.3);
    EXPECT_LT(peak(audio(), frame(answered + 0.2), frame(answered + 0.3)),
              0.05f * peak(audio(), frame(asked + 0.1), frame(asked + 0.3)))
        << "the first chord ends before the pause";
    expectKeys(answered + 0.3, second, "the chord after a right answer");
}

TEST_P(ProgramTest, AMidiKeyboardPlaysInTheEarTrainingWindowAndLeavesTheDrillsNoteAlone)
{
    pause();
    double on = 0, off = 0, reference = 0, again = 0, letGo = 0;
    inWindow<FrmInto>(action("Intonazione"), [&](FrmInto& into) {
        PianoKeyboard* keys = into.keyboard();
        child<QAction>(&into, QStringLiteral("mnuPiano"))->trigger();
        // A MIDI key sounds while it is held; as a click on its key it is the range's first limit.
        on = clock.now();
        ports.noteOn(kKeyboard, 64, 100);
        pause(0.5);
        off = clock.now();
        ports.noteOff(kKeyboard, 64);
        pause();
        clickKey(keys, 22);
        // On the organ, which holds a note as long as it is left on, the reference middle C.
        child<QAction>(&into, QStringLiteral("mnuOrgano"))->trigger();
        reference = clock.now();
        clickKey(keys, 24);
        pause();
        // The same C from the MIDI keyboard chooses it again; let go, the reference sounds on.
        again = clock.now();
        ports.noteOn(kKeyboard, 60, 100);
        pause(0.5);
        letGo = clock.now();
        ports.noteOff(kKeyboard, 60);
        pause();
        // Back to the range's first limit, where the window may close.
        child<QAction>(&into, QStringLiteral("mnuNota"))->trigger();
    });
    expectNote(on, 64, "a MIDI key");
    expectQuiet(off + 0.4, off + 1.0, levelBefore(off), "the key let go");
    const auto organ = onsetAfter(reference);
    ASSERT_TRUE(organ) << "the reference";
    EXPECT_EQ(keyOfNote(*organ) % 12, 0);
    const float held = peak(audio(), frame(again - 0.3), frame(again));
    EXPECT_GT(peak(audio(), frame(letGo + 0.4), frame(letGo + 1.0)), 0.5f * held)
        << "the reference goes on after the MIDI key of its pitch is let go";
}

// ---- the composer ----

TEST_P(ProgramTest, TheComposerSoundsItsKeysItsCursorAndItsMelody)
{
    pause();
    struct Heard {
        double at;
        int key;
        double until;
    };
    std::vector<Heard> expected;
    double played = 0;
    inWindow<FrmComposer>(action("mnuComposer"), [&](FrmComposer& composer) {
        child<QAction>(&composer, QStringLiteral("mnuPiano"))->trigger();
        auto* keys = child<PianoKeyboard>(&composer, QStringLiteral("img2"));
        // The on-screen keys sound while the mouse holds them.
        for (int key : {60, 64, 67}) {
            const QPoint at = keys->keyArea(key - 36).center().toPoint();
            const double t = clock.now();
            QTest::mousePress(keys, Qt::LeftButton, {}, at);
            pause(0.4);
            QTest::mouseRelease(keys, Qt::LeftButton, {}, at);
            expected.push_back({t, key, t + 0.4});
            pause(0.6);
            click(child(&composer, QStringLiteral("cmdInsNota")));
        }
        // The computer key Z plays the C below middle C.
        double t = clock.now();
        sendKey(composer, Qt::Key_Z, true);
        pause(0.4);
        sendKey(composer, Qt::Key_Z, false);
        expected.push_back({t, 48, t + 0.4});
        pause(0.6);
        // The cursor a semitone up from middle C sounds its note for 150 ms.
        t = clock.now();
        sendKey(composer, Qt::Key_Up, true);
        sendKey(composer, Qt::Key_Up, false);
        expected.push_back({t, 61, t + 0.15});
        pause();
        played = clock.now();
        click(child(&composer, QStringLiteral("cmdPlay")));
        pause();
    });
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const std::string what = "sound " + std::to_string(i) + " of key " + std::to_string(e.key);
        expectNote(e.at, e.key, what, e.until - e.at);
        expectQuiet(e.until + 0.4, e.until + 0.45, levelBefore(e.until), what + " ends");
    }
    expectMelody(played, {60, 64, 67}, "the melody");

    // Kept in the library, it plays from there in the next opening of the composer.
    // A name of each SoundFont's own: the two run side by side on one library.
    const QString name = QStringLiteral("Esempio ") + QString::fromLatin1(GetParam().name);
    const QString kept = AppPaths::libraryFolder() + name + QStringLiteral(".mel");
    QFile::remove(kept);
    messages.answers << name;
    inWindow<FrmComposer>(action("mnuComposer"), [&](FrmComposer& composer) {
        enter(composer, {67, 72, 76});
        child<QAction>(&composer, QStringLiteral("mnuSaveAs"))->trigger();
    });
    ASSERT_TRUE(QFile::exists(kept));
    double fromLibrary = 0;
    inWindow<FrmComposer>(action("mnuComposer"), [&](FrmComposer& composer) {
        child<QAction>(&composer, QStringLiteral("mnuApri"))->trigger();
        auto* list = child<LibraryPanel>(&composer, QStringLiteral("Fr2"))->List1;
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items.front());
        pause();
        fromLibrary = clock.now();
        click(child(&composer, QStringLiteral("cmdEseguiFile")));
        pause();
    });
    QFile::remove(kept);
    expectMelody(fromLibrary, {67, 72, 76}, "the melody from the library");
}

TEST_P(ProgramTest, TheRulersNoteAskedForDuringPlaybackSoundsAtTheNextEventBoundary)
{
    pause();
    double played = 0;
    inWindow<FrmComposer>(action("mnuComposer"), [&](FrmComposer& composer) {
        child<QAction>(&composer, QStringLiteral("mnuPiano"))->trigger();
        enter(composer, {60, 64, 67});
        pause();
        played = clock.now();
        // Halfway through the first note the cursor goes a semitone up.
        clock.at(played + 0.5, [&] {
            sendKey(composer, Qt::Key_Up, true);
            sendKey(composer, Qt::Key_Up, false);
        });
        click(child(&composer, QStringLiteral("cmdPlay")));
        pause();
    });
    const auto first = onsetAfter(played, 0.2);
    ASSERT_TRUE(first) << "the melody is not heard";
    EXPECT_EQ(keyOfNote(*first), 60);
    EXPECT_FALSE(onsetAfter(*first + 0.05, 0.85)) << "nothing breaks into the first note";
    EXPECT_EQ(keyAt(*first + 0.75), 60);
    // Its note, once the first note has ended, before the melody goes on.
    const auto cursor = onsetAfter(*first + 0.9, 0.15);
    ASSERT_TRUE(cursor) << "the ruler's note is not heard";
    EXPECT_NEAR(*cursor, *first + 1.0, 0.035);
    EXPECT_EQ(keyOfNote(*cursor, 0.15), 61);
    // Struck as the ruler's note is let go, while its release still rings.
    listenUntil(*cursor + 0.4);
    const auto second = strokeIn(audio(), frame(*cursor + 0.05), frame(*cursor + 0.35), rate());
    ASSERT_TRUE(second) << "the melody does not go on";
    EXPECT_GE(timeOf(*second), *cursor + 0.15 - 0.01);
    EXPECT_EQ(keyOfNote(timeOf(*second)), 64);
}

TEST_P(ProgramTest, AMidiKeyboardPlaysInTheComposer)
{
    pause();
    double on = 0, off = 0;
    inWindow<FrmComposer>(action("mnuComposer"), [&](FrmComposer& composer) {
        child<QAction>(&composer, QStringLiteral("mnuPiano"))->trigger();
        on = clock.now();
        ports.noteOn(kKeyboard, 67, 100);
        pause(0.5);
        off = clock.now();
        ports.noteOff(kKeyboard, 67);
        pause();
    });
    expectNote(on, 67, "a MIDI key");
    expectQuiet(off + 0.4, off + 1.0, levelBefore(off), "the key let go");
}

// ---- MIDI Test ----

TEST_P(ProgramTest, MidiTestSoundsTheAUntilOffAndUntilTheDialogCloses)
{
    pause();
    double test = 0, offClicked = 0, again = 0, closed = 0;
    inWindow<FrmMidiTest>(action("mnuMidiTest"), [&](FrmMidiTest& dialog) {
        auto* instrument = child<QScrollBar>(&dialog, QStringLiteral("InstrS"));
        instrument->setValue(0);   // the piano: the A itself is heard
        test = clock.now();
        click(child(&dialog, QStringLiteral("cmdTest")));
        pause(0.5);
        offClicked = clock.now();
        click(child(&dialog, QStringLiteral("cmdOff")));
        pause();
        instrument->setValue(16);   // the organ, which holds its note as long as it is left on
        again = clock.now();
        click(child(&dialog, QStringLiteral("cmdTest")));
        pause(0.5);
        closed = clock.now();
        click(child(&dialog, QStringLiteral("cmdChiudi")));
    });
    expectNote(test, 69, "Test (La)");
    expectQuiet(offClicked + 0.4, again, levelBefore(offClicked), "Off");
    const auto organ = onsetAfter(again);
    ASSERT_TRUE(organ) << "Test (La) on the organ";
    EXPECT_EQ(keyOfNote(*organ) % 12, 69 % 12);
    expectQuiet(closed + 0.4, closed + 1.5, levelBefore(closed), "closing the dialog");
}

INSTANTIATE_TEST_SUITE_P(, ProgramTest,
                         ::testing::Values(SoundFonts{"ProgramsOwn", programsSoundFonts},
                                           SoundFonts{"FallbackOnly", fallbackSoundFonts}),
                         [](const auto& info) { return std::string(info.param.name); });

}
