/*
 * Runs the real metronome panel against a virtual clock and a recording sound output, so that
 * whole runs can be checked to the exact moment. A test queues its actions and samples on the
 * virtual clock, then clicks Start; that click returns only when a queued Stop has ended the loop.
 * What reached the output is then read back from the recorded events, each with the time it was
 * handed over and the stamp it was meant for. Further tests drive the volume bar with real input
 * events and check layout and painting on the widgets themselves.
 */
#include "costlyeventsclock.h"
#include "metronome/frmconfmetro.h"
#include "sound/funzionimm.h"
#include "metronome/metrolamp.h"
#include "metronome/metronomeengine.h"
#include "metronome/metronomepanel.h"
#include "recordingsound.h"
#include "metronome/volumebar.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

const QColor kGrey(0xAA, 0xAA, 0xAA);
const QColor kRed(0xFF, 0, 0);
const QColor kGreen(0, 0xFF, 0);
const QColor kBlue(0, 0, 0xFF);
// The panel gets these two through its setters in SetUp. They are the tests' own choices, so a
// button showing them proves that the setters are obeyed.
const QColor kRunning(0xFF, 0xE0, 0xC0);
const QColor kIdle(0x00, 0xFF, 0x00);

struct Tick {
    double time;
    int key;
    int velocity;
};

// The order of the members matters: each takes references to those above it, so they must be built
// first and outlive it. The one RecordingSound fills three of FunzioniMM's parameters, which puts
// all its output into a single list of events.
struct PanelFixture : ::testing::Test {
    VirtualClock virtualClock;
    CostlyEventsClock clock{virtualClock};
    RecordingSound sound{virtualClock};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, virtualClock, messages};
    MetronomePanel panel{settings, mm, clock};

    void SetUp() override
    {
        panel.setRunningColour(kRunning);
        panel.setIdleColour(kIdle);
        panel.initialiseDefaults();
        panel.show();
        ASSERT_TRUE(mm.MidiOpen(-1));
        // Drops whatever opening the output recorded, so that the tests count only the events of
        // their own run.
        sound.clear();
    }

    template <class T>
    T* control(const QString& name)
    {
        T* w = panel.findChild<T*>(name);
        // A wrong name is reported as a failure, yet null is still returned, because a gtest
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* startStop() { return control<QPushButton>(QStringLiteral("cmdSSmetro")); }
    QScrollBar* tempo() { return control<QScrollBar>(QStringLiteral("MetroTempoS")); }
    void clickLabel(const char* name) { QTest::mouseClick(control<QLabel>(QString::fromLatin1(name)), Qt::LeftButton); }

    // Starts now and clicks Stop at `stopAt`; returns when the loop has ended.
    void runUntil(double stopAt)
    {
        // The Stop has to be queued before the Start click, since that click does not return while
        // the metronome runs. Samples a test queues earlier for the same moment are expected to
        // run before this Stop.
        virtualClock.at(stopAt, [this] { startStop()->click(); });
        startStop()->click();
    }

    // Ticks by the moment they are meant for (they are handed over a little before it).
    std::vector<Tick> ticks() const
    {
        std::vector<Tick> out;
        // 0x99 is a MIDI note-on for the tenth channel. The closing note-offs use the same status
        // with velocity 0, so the velocity is what tells a tick from them; it also hides beats
        // played at volume 0.
        for (const auto& e : sound.messages())
            if (e.status() == 0x99 && e.data2() > 0)
                out.push_back({e.stamp, e.data1(), e.data2()});
        return out;
    }
    // When each reset is meant to take effect; it is handed over a lead before that.
    std::vector<double> resets() const
    {
        std::vector<double> out;
        for (const auto& e : sound.events)
            if (e.kind == SoundEvent::Reset)
                out.push_back(e.stamp);
        return out;
    }
    // Same events as resets(), but by the moment they were handed over. The difference between the
    // two lists is the lead.
    std::vector<double> resetsSent() const
    {
        std::vector<double> out;
        for (const auto& e : sound.events)
            if (e.kind == SoundEvent::Reset)
                out.push_back(e.time);
        return out;
    }
    std::vector<quint32> closingMessages(size_t count) const
    {
        const auto all = sound.messages();
        std::vector<quint32> out;
        // Starts at 0 when fewer than count messages exist, because the unsigned subtraction would
        // otherwise wrap round to a huge index.
        for (size_t i = all.size() >= count ? all.size() - count : 0; i < all.size(); ++i)
            out.push_back(all[i].message);
        return out;
    }
    int visibleLamps() const
    {
        int n = 0;
        // Asks isHidden() rather than isVisible(), so the count depends on what was done to each
        // lamp and not on whether the panel itself is on screen.
        for (int i = 0; i < 20; ++i)
            n += panel.beatLamp(i)->isHidden() ? 0 : 1;
        return n;
    }
    bool allLampsGrey() const
    {
        for (int i = 0; i < 20; ++i)
            if (panel.beatLamp(i)->colour() != kGrey)
                return false;
        return true;
    }
    // Index and colour of the one lit lamp, or -1 when all are grey.
    std::pair<int, QColor> litLamp() const
    {
        for (int i = 0; i < 20; ++i) {
            const QColor c = panel.beatLamp(i)->colour();
            if (c != kGrey)
                return {i, c};
        }
        return {-1, kGrey};
    }
};

TEST_F(PanelFixture, ControlsCarryTheirCaptionsTooltipsAndRanges)
{
    EXPECT_EQ(panel.objectName(), QStringLiteral("frmMetro"));
    const struct {
        const char *name, *text, *tip;
    } rows[] = {
        {"cmdSSmetro", "S", "Start / Stop"},
        {"lblTempo", "60", ""},
        {"lblX12", "x1", "Clicca per raddoppiare la velocità"},
        {"lblTs", "2/4", "Clicca per scegliere il tempo"},
        {"Label1", " V", "Volume"},
        {"cmdSetup", "C", "Configurazione personalizzata"},
        {"lblCloseMetro", "x", "Chiudi"},
    };
    for (const auto& r : rows) {
        QWidget* w = control<QWidget>(QString::fromLatin1(r.name));
        ASSERT_NE(w, nullptr);
        // Read as a property, so that one table serves buttons and labels, which share no base
        // class with a text() method.
        const QString text = w->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(r.text)) << r.name;
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(r.tip)) << r.name;
    }
    QScrollBar* t = tempo();
    EXPECT_EQ(t->orientation(), Qt::Horizontal);
    EXPECT_EQ(std::tuple(t->minimum(), t->maximum(), t->value()), std::tuple(20, 200, 60));
    auto* v = control<VolumeBar>(QStringLiteral("MetroVol"));
    EXPECT_EQ(v->orientation(), Qt::Vertical);
    EXPECT_EQ(std::tuple(v->minimum(), v->maximum(), v->volume(), v->pageStep()), std::tuple(0, 127, 127, 10));
    EXPECT_EQ(startStop()->palette().color(QPalette::Button), kIdle);
    // The lamps can be reached by object name and by index, and both ways must lead to the same
    // widget in the same order.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(control<QLabel>(QStringLiteral("lblPuls%1").arg(i)), panel.beatLamp(i));
}

TEST_F(PanelFixture, DefaultsShowOneGreyLampPerLetter)
{
    // Every value set here differs from its default, and six lamps are put up, so the checks below
    // pass only if initialiseDefaults writes each setting again and redraws the lamps for "ab".
    settings.TempoMultiplier = 2;
    settings.BeatInterval = 0.25;
    settings.MetroNoteB = 27;
    settings.TimeSignature = QStringLiteral("x");
    settings.MetroChoiceA = 0;
    settings.MetronomeVolume = 3;
    settings.AccentPattern = QStringLiteral("abcabc");
    panel.showBeatLights(settings.AccentPattern);
    panel.initialiseDefaults();
    EXPECT_EQ(settings.TempoMultiplier, 1);
    EXPECT_DOUBLE_EQ(settings.BeatInterval, 1.0);
    EXPECT_EQ(settings.AccentPattern, QStringLiteral("ab"));
    EXPECT_EQ(settings.TimeSignature, QStringLiteral("2/4"));
    EXPECT_EQ(std::tuple(settings.MetroNoteA, settings.MetroNoteB, settings.MetroNoteC), std::tuple(76, 85, 33));
    EXPECT_EQ(std::tuple(settings.MetroChoiceA, settings.MetroChoiceB, settings.MetroChoiceC), std::tuple(8, 9, 1));
    EXPECT_EQ(settings.MetronomeVolume, 127);
    EXPECT_EQ(visibleLamps(), 2);
    EXPECT_FALSE(panel.beatLamp(0)->isHidden());
    EXPECT_FALSE(panel.beatLamp(1)->isHidden());
    EXPECT_TRUE(allLampsGrey());
}

TEST_F(PanelFixture, AccentPatternTicksAtDeadlinesWithKeysAndLamps)
{
    settings.AccentPattern = QStringLiteral("abbcbb");
    std::vector<std::pair<int, QColor>> lit, dark;
    for (int beat = 1; beat <= 6; ++beat) {
        // Beat 6 is sampled at 6.5, the very moment of the Stop. It is queued first and so must
        // see the lamp before the Stop turns it grey.
        virtualClock.at(beat + 0.5, [&] { lit.push_back(litLamp()); });
        // Falls between the reset at .9 and the next tick. The last of these, at 6.95, lies beyond
        // the Stop at 6.5, which is why the size of dark is not checked as that of lit is.
        virtualClock.at(beat + 0.95, [&] { dark.push_back(litLamp()); });
    }
    runUntil(6.5);

    const std::vector<int> keys{76, 85, 85, 33, 85, 85};
    const auto t = ticks();
    const auto r = resets();
    ASSERT_EQ(t.size(), 6u);
    ASSERT_EQ(r.size(), 6u);
    const auto sent = resetsSent();
    for (size_t i = 0; i < 6; ++i) {
        // Resets are compared with a tolerance because their moment comes from a subtraction, a
        // tenth of a second before the beat. The ticks below must match exactly.
        EXPECT_NEAR(r[i], i + 0.9, 1e-12) << "reset " << i;
        EXPECT_NEAR(sent[i], i + 0.9 - FunzioniMM::HandOverLead, 1e-12) << "reset " << i;
        EXPECT_EQ(t[i].time, double(i + 1)) << "tick " << i;
        EXPECT_EQ(t[i].key, keys[i]) << "tick " << i;
        EXPECT_EQ(t[i].velocity, 127);
    }
    const std::vector<QColor> colours{kRed, kGreen, kGreen, kBlue, kGreen, kGreen};
    ASSERT_EQ(lit.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lit[size_t(i)].first, i);
        EXPECT_EQ(lit[size_t(i)].second, colours[size_t(i)]) << "lamp " << i;
    }
    // The gap between the device reset and the tick is dark.
    for (const auto& d : dark)
        EXPECT_EQ(d.first, -1);
    // The status is in the low byte, then the key, then the velocity: 0x004C99 is key 0x4C = 76 at
    // velocity 0. The others are 0x55 = 85 and 0x21 = 33, so the Stop silences the sounds of a, b
    // and c in that order.
    EXPECT_EQ(closingMessages(3), (std::vector<quint32>{0x004C99, 0x005599, 0x002199}));
    EXPECT_TRUE(allLampsGrey());
    EXPECT_TRUE(messages.texts.isEmpty());
}

struct TempoCase {
    int tempo;
    bool doubled;
    double interval;
    const char* shown;
    // The interval less the tenth of a second by which the reset precedes its beat: 0.15 leaves a
    // wait of 0.05.
    double firstReset;
};

class TempoTable : public PanelFixture, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(TempoTable, IntervalLabelAndFirstWait)
{
    const TempoCase& c = GetParam();
    tempo()->setValue(c.tempo);
    if (c.doubled)
        clickLabel("lblX12");
    EXPECT_DOUBLE_EQ(settings.BeatInterval, c.interval);
    EXPECT_EQ(control<QLabel>(QStringLiteral("lblTempo"))->text(), QString::fromLatin1(c.shown));
    // Stops 10 ms after the second beat. Even in the fastest case the next reset is meant for 50
    // ms after that beat, so each row gives exactly two resets and two ticks.
    runUntil(c.interval * 2 + 0.01);
    ASSERT_EQ(resets().size(), 2u);
    EXPECT_NEAR(resets()[0], c.firstReset, 1e-12);
    ASSERT_EQ(ticks().size(), 2u);
    EXPECT_DOUBLE_EQ(ticks()[0].time, c.interval);
    EXPECT_DOUBLE_EQ(ticks()[1].time, 2 * c.interval);
}

INSTANTIATE_TEST_SUITE_P(Tempi, TempoTable,
    ::testing::Values(TempoCase{60, false, 1.0, "60", 0.9}, TempoCase{60, true, 0.5, "120", 0.4},
                      TempoCase{200, true, 0.15, "400", 0.05}, TempoCase{20, false, 3.0, "20", 2.9}));

TEST_F(PanelFixture, MultiplierLabelTogglesCaptionTooltipAndTempo)
{
    auto* x12 = control<QLabel>(QStringLiteral("lblX12"));
    tempo()->setValue(90);
    clickLabel("lblX12");
    // The caption tells the multiplier in force, while the tooltip tells what the next click will
    // do, so the two change in opposite directions.
    EXPECT_EQ(x12->text(), QStringLiteral("x2"));
    EXPECT_EQ(x12->toolTip(), QStringLiteral("Clicca per dimezzare la velocità"));
    EXPECT_EQ(settings.TempoMultiplier, 2);
    // The slider holds the tempo before doubling: at 100 the label shows 200 and the interval is
    // 60 / 200 = 0.3. Going back to x1 leaves the slider alone and gives 100 and 0.6.
    tempo()->setValue(100);
    EXPECT_EQ(control<QLabel>(QStringLiteral("lblTempo"))->text(), QStringLiteral("200"));
    EXPECT_DOUBLE_EQ(settings.BeatInterval, 0.3);
    clickLabel("lblX12");
    EXPECT_EQ(x12->text(), QStringLiteral("x1"));
    EXPECT_EQ(x12->toolTip(), QStringLiteral("Clicca per raddoppiare la velocità"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("lblTempo"))->text(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(settings.BeatInterval, 0.6);
}

TEST_F(PanelFixture, TicksNeverDriftEvenWhenEventPassesCostTime)
{
    // Given a busy window (each event pass costs 3 ms) and a start at t = 7.25
    clock.costPerPass = 0.003;
    // Starting away from zero shows that the beats are counted from the click on Start and not
    // from the clock's origin.
    virtualClock.advance(7.25);
    tempo()->setValue(200);
    clickLabel("lblX12");
    // When it ticks a little over 100 beats
    runUntil(7.25 + 100.5 * 0.15);
    // Then the 100th tick is exactly on its deadline
    const auto t = ticks();
    ASSERT_EQ(t.size(), 100u);
    // Exact equality holds only if each deadline is worked out as start plus count times interval.
    // Adding the interval beat by beat, or counting from the moment the loop woke, would let
    // rounding or the 3 ms passes build up.
    EXPECT_EQ(t.back().time, 7.25 + 100 * 0.15);
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_EQ(t[i].time, 7.25 + double(i + 1) * 0.15) << "tick " << i + 1;
}

struct LeadCase {
    double outputLead;
    double used;   // how far ahead the reset and the tick go out
};

class OutputLead : public PanelFixture, public ::testing::WithParamInterface<LeadCase> {};

TEST_P(OutputLead, ResetAndTickAreHandedOverAsFarAheadAsTheOutputAsks)
{
    // Given an output that keeps a deep buffer and wants timed messages well ahead
    sound.lead = GetParam().outputLead;
    std::vector<int> dark;
    for (int beat = 0; beat < 3; ++beat)
        virtualClock.at(beat + 0.95, [&] { dark.push_back(litLamp().first); });
    runUntil(3.5);
    // Then each reset and tick goes out that far ahead, up to the reset's own lead, and is
    // meant for the same moments as before; the lamps still go dark in between
    std::vector<SoundEvent> resets, ticks;
    for (const auto& e : sound.events)
        if (e.kind == SoundEvent::Reset)
            resets.push_back(e);
        else if (e.kind == SoundEvent::Message && e.status() == 0x99 && e.data2() > 0)
            ticks.push_back(e);
    ASSERT_EQ(resets.size(), 3u);
    ASSERT_EQ(ticks.size(), 3u);
    const double used = GetParam().used;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(resets[i].stamp, i + 0.9, 1e-12) << i;
        // Reset and tick share one lead. With 0.1 the first reset goes out at 0.8 for 0.9 and the
        // first tick at 0.9 for 1.0.
        EXPECT_NEAR(resets[i].time, i + 0.9 - used, 1e-12) << i;
        EXPECT_EQ(ticks[i].stamp, double(i + 1)) << i;
        EXPECT_NEAR(ticks[i].time, i + 1 - used, 1e-12) << i;
    }
    EXPECT_EQ(dark, (std::vector<int>{-1, -1, -1}));
}

// The second case asks for 0.25 but gets only ResetLead. That cap keeps a tick from being handed
// over before the moment its own reset is meant for. A lead of 0 hands both over just when they
// are due.
INSTANTIATE_TEST_SUITE_P(Leads, OutputLead,
                         ::testing::Values(LeadCase{0.1, 0.1}, LeadCase{0.25, MetronomeEngine::ResetLead},
                                           LeadCase{0.0, 0.0}));

TEST_F(PanelFixture, TicksAreStampedWithTheirDeadlinesWhenTheLoopWakesLate)
{
    // Given a loop that wakes 2 ms after every deadline (a busy machine)
    clock.oversleep = 0.002;
    runUntil(4.5);
    // Then the ticks still go out ahead of their beats and are meant for them
    std::vector<SoundEvent> ticks;
    for (const auto& e : sound.messages())
        if (e.status() == 0x99 && e.data2() > 0)
            ticks.push_back(e);
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        // Waking late uses up part of the lead, so the hand-over comes after its planned moment
        // but still before the beat. The stamp must be the deadline itself, or the delay would be
        // heard.
        EXPECT_GT(ticks[i].time, double(i + 1) - FunzioniMM::HandOverLead) << i;
        EXPECT_LT(ticks[i].time, double(i + 1)) << i;
        EXPECT_EQ(ticks[i].stamp, double(i + 1)) << i;
    }
    for (const auto& e : sound.events) {
        if (e.kind == SoundEvent::Reset) {
            // Keeps only the fraction of the stamp. At 60 beats a minute each reset is meant for
            // nine tenths of a second past a whole one, however late the loop wakes.
            EXPECT_NEAR(e.stamp - std::floor(e.stamp), 0.9, 1e-9);
        }
    }
}

TEST_F(PanelFixture, TempoChangeMidRunCountsFromThePreviousTick)
{
    // Comes in the middle of the wait for beat 4. From there on the interval is 60 / 120 = 0.5,
    // and the run stops at 6.2, before the beat due at 6.5.
    virtualClock.at(3.5, [this] { tempo()->setValue(120); });
    runUntil(6.2);
    std::vector<double> times;
    for (const auto& t : ticks())
        times.push_back(t.time);
    // Beat 4 was already scheduled when the tempo changed; beat 5 is half a second after it.
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3, 4, 4.5, 5, 5.5, 6}));
}

TEST_F(PanelFixture, VolumeAndSoundsAreReadAtEveryBeat)
{
    auto* volume = control<VolumeBar>(QStringLiteral("MetroVol"));
    volume->setVolume(0);
    EXPECT_EQ(settings.MetronomeVolume, 0);
    // One Page Up adds the page step of 10 to a volume of 0, which gives the velocity of 10 seen
    // on beats 3 and 4.
    virtualClock.at(2.5, [&] { QTest::keyClick(volume, Qt::Key_PageUp); });
    // Only the setting is written, and nothing tells the running metronome about it. Beat 4, a b,
    // must still pick up key 45, while beat 3, an a, keeps 76.
    virtualClock.at(2.5, [&] { settings.MetroNoteB = 45; });
    runUntil(4.5);
    const auto t = ticks();
    ASSERT_EQ(t.size(), 2u);   // ticks at velocity 0 are silent
    EXPECT_EQ(std::tuple(t[0].time, t[0].key, t[0].velocity), std::tuple(3.0, 76, 10));
    EXPECT_EQ(std::tuple(t[1].time, t[1].key, t[1].velocity), std::tuple(4.0, 45, 10));
    int silent = 0;
    // A beat at volume 0 is still sent, as a note with velocity 0. The limit of 2.5 leaves out the
    // closing note-offs, which look the same but go out at the Stop at 4.5.
    for (const auto& e : sound.messages())
        silent += (e.status() == 0x99 && e.data2() == 0 && e.time < 2.5) ? 1 : 0;
    EXPECT_EQ(silent, 2);
}

// Where a part of the volume bar is drawn, as its style places it.
QRect volumePart(QScrollBar* bar, QStyle::SubControl part)
{
    // Filled in by hand because the bar's own initStyleOption is protected. The range, the
    // position and the inverted flag must all match the bar, or the rectangles returned would
    // belong to a handle standing somewhere else.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

void wheel(QWidget* w, int delta)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // A delta of 120 is one notch of an ordinary mouse wheel, positive when turned away from the
    // user. The pixel delta stays empty, as with a wheel that reports only angles.
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void dragHandle(QScrollBar* bar, int dy)
{
    const QPoint from = volumePart(bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint to = from + QPoint(0, dy);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // A drag is a move in which no button changes while the left one is held, hence NoButton
    // followed by LeftButton. Without the held button the move would not count as part of the
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

struct VolumeGesture {
    const char* gesture;
    std::function<void(VolumeBar*)> act;
    // Also stands for the volume rising: the test expects the handle and the stored volume to
    // agree for each gesture.
    bool up;   // the handle moves up
};

// In a plain vertical QScrollBar the value grows downwards, so the top arrow, Page Up or the wheel
// turned up would lower it. Here each of them must raise the volume, with the handle moving the
// way the user pushed it.
TEST_F(PanelFixture, VolumeRisesTowardsTheTopWhateverTheGesture)
{
    auto* volume = control<VolumeBar>(QStringLiteral("MetroVol"));
    // A tall bar leaves a stretch of track on both sides of the handle at volume 60, enough for
    // the clicks beside it and for drags of 30 pixels either way.
    volume->resize(18, 200);
    const auto click = [](VolumeBar* bar, QPoint at) { QTest::mouseClick(bar, Qt::LeftButton, {}, at); };
    const VolumeGesture gestures[] = {
        {"top arrow", [&](VolumeBar* b) { click(b, volumePart(b, QStyle::SC_ScrollBarSubLine).center()); }, true},
        {"bottom arrow", [&](VolumeBar* b) { click(b, volumePart(b, QStyle::SC_ScrollBarAddLine).center()); }, false},
        {"track above the handle",
         [&](VolumeBar* b) { click(b, volumePart(b, QStyle::SC_ScrollBarSlider).topLeft() + QPoint(b->width() / 2, -4)); },
         true},
        {"track below the handle",
         [&](VolumeBar* b) {
             // Aims 4 pixels past the edge of the handle and half the bar's width in, so the click
             // lands on the track. The place is worked out when the gesture runs, from where the
             // handle stands then.
             click(b, volumePart(b, QStyle::SC_ScrollBarSlider).bottomLeft() + QPoint(b->width() / 2, 4));
         },
         false},
        {"wheel up", [](VolumeBar* b) { wheel(b, 120); }, true},
        {"wheel down", [](VolumeBar* b) { wheel(b, -120); }, false},
        {"Up key", [](VolumeBar* b) { QTest::keyClick(b, Qt::Key_Up); }, true},
        {"Down key", [](VolumeBar* b) { QTest::keyClick(b, Qt::Key_Down); }, false},
        {"Page Up", [](VolumeBar* b) { QTest::keyClick(b, Qt::Key_PageUp); }, true},
        {"Page Down", [](VolumeBar* b) { QTest::keyClick(b, Qt::Key_PageDown); }, false},
        {"drag up", [](VolumeBar* b) { dragHandle(b, -30); }, true},
        {"drag down", [](VolumeBar* b) { dragHandle(b, 30); }, false},
    };
    for (const auto& g : gestures) {
        // Each gesture starts again from 60, near the middle of the range, so that none depends on
        // the one before and both directions have room.
        volume->setVolume(60);
        const int handleTop = volumePart(volume, QStyle::SC_ScrollBarSlider).top();
        g.act(volume);
        const int moved = volumePart(volume, QStyle::SC_ScrollBarSlider).top() - handleTop;
        if (g.up) {
            EXPECT_GT(settings.MetronomeVolume, 60) << g.gesture;
            // Widget coordinates grow downwards, so a handle that moved up gives a negative
            // difference.
            EXPECT_LT(moved, 0) << g.gesture;
        } else {
            EXPECT_LT(settings.MetronomeVolume, 60) << g.gesture;
            EXPECT_GT(moved, 0) << g.gesture;
        }
        EXPECT_EQ(settings.MetronomeVolume, volume->volume()) << g.gesture;
    }
    // Home on an ordinary slider goes to the minimum, which here would be silence. On this bar it
    // goes to the top end, the loudest.
    QTest::keyClick(volume, Qt::Key_Home);
    EXPECT_EQ(settings.MetronomeVolume, 127) << "the top end";
    // The part of the track above the handle begins where the track begins, so equal tops mean
    // that the handle has nothing left above it.
    EXPECT_EQ(volumePart(volume, QStyle::SC_ScrollBarSlider).top(),
              volumePart(volume, QStyle::SC_ScrollBarSubPage).top());
    QTest::keyClick(volume, Qt::Key_End);
    EXPECT_EQ(settings.MetronomeVolume, 0) << "the bottom end";
}

// A screen reader announces the volume itself, the top end being the loudest, and setting
// the value through it is one more gesture.
TEST_F(PanelFixture, AScreenReaderReadsAndSetsTheVolume)
{
    auto* volume = control<VolumeBar>(QStringLiteral("MetroVol"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(volume);
    ASSERT_NE(bar, nullptr);
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
    EXPECT_EQ(std::tuple(value->minimumValue().toInt(), value->maximumValue().toInt()), std::tuple(0, 127));
    // The steps build on one another: 41 is one step up from the 40 set before it. After each, the
    // bar, the accessible value, the spoken text and the stored setting must all agree, whichever
    // of them started the change.
    const struct {
        const char* story;
        std::function<void()> act;
        int volume;
    } steps[] = {
        {"at start", [] {}, 127},
        {"turned down", [volume] { volume->setVolume(40); }, 40},
        {"one step up", [volume] { QTest::keyClick(volume, Qt::Key_Up); }, 41},
        {"to the bottom end", [volume] { QTest::keyClick(volume, Qt::Key_End); }, 0},
        {"set by the screen reader", [value] { value->setCurrentValue(90); }, 90},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(volume->volume(), s.volume) << s.story;
        EXPECT_EQ(value->currentValue().toInt(), s.volume) << s.story;
        EXPECT_EQ(bar->text(QAccessible::Value), QString::number(s.volume)) << s.story;
        EXPECT_EQ(settings.MetronomeVolume, s.volume) << s.story;
    }
}

TEST_F(PanelFixture, TicksGetLouderAsTheVolumeBarRises)
{
    auto* volume = control<VolumeBar>(QStringLiteral("MetroVol"));
    volume->setVolume(40);
    // Each click on the track above the handle is one page step of 10 and comes halfway between
    // two beats. Beats 1 to 4 therefore sound at 40, 50, 60 and 70. The handle's place is looked
    // up at each click, because it has moved since the last.
    for (double at : {1.5, 2.5, 3.5})
        virtualClock.at(at, [volume] {
            QTest::mouseClick(volume, Qt::LeftButton, {},
                              volumePart(volume, QStyle::SC_ScrollBarSlider).topLeft() + QPoint(volume->width() / 2, -4));
        });
    runUntil(4.5);
    std::vector<int> velocities;
    for (const auto& t : ticks())
        velocities.push_back(t.velocity);
    EXPECT_EQ(velocities, (std::vector<int>{40, 50, 60, 70}));
}

struct StopCase {
    const char* story;
    double stopAt;
    // Counts what was handed over by the time of the Stop, even if the moment it was meant for had
    // not yet come.
    size_t ticks;
    size_t resets;
};

class StopDuringWait : public PanelFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringWait, SendsNoFurtherTickAndSilencesAllLevels)
{
    const StopCase& c = GetParam();
    QSignalSpy running(&panel, &MetronomePanel::runningChanged);
    bool lockedWhileRunning = false;
    // Sampled from inside the run, as the buttons are unlocked again by the time runUntil returns.
    // The flag starts as false, so it also fails if this callback does not run.
    virtualClock.at(1.5, [&] {
        lockedWhileRunning = panel.isRunning() && !control<QWidget>(QStringLiteral("cmdSetup"))->isEnabled()
            && !control<QWidget>(QStringLiteral("lblCloseMetro"))->isEnabled()
            && startStop()->palette().color(QPalette::Button) == kRunning;
    });
    runUntil(c.stopAt);
    EXPECT_EQ(ticks().size(), c.ticks) << c.story;
    EXPECT_EQ(resets().size(), c.resets) << c.story;
    // Compares the hand-over time, not the stamp. The last thing sent must be the closing
    // note-offs, at the very moment of the Stop: no waiting for the next beat and nothing after
    // them.
    EXPECT_EQ(sound.events.back().time, c.stopAt) << c.story;
    EXPECT_EQ(closingMessages(3), (std::vector<quint32>{0x004C99, 0x005599, 0x002199}));
    EXPECT_TRUE(allLampsGrey());
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_FALSE(settings.MetronomeRunning);
    EXPECT_TRUE(control<QWidget>(QStringLiteral("cmdSetup"))->isEnabled());
    EXPECT_TRUE(control<QWidget>(QStringLiteral("lblCloseMetro"))->isEnabled());
    EXPECT_EQ(startStop()->palette().color(QPalette::Button), kIdle);
    ASSERT_EQ(running.size(), 2);
    EXPECT_EQ(running[0][0].toBool(), true);
    EXPECT_EQ(running[1][0].toBool(), false);
}

INSTANTIATE_TEST_SUITE_P(Moments, StopDuringWait,
    ::testing::Values(StopCase{"before the reset", 5.05, 5, 5}, StopCase{"between reset and tick", 5.95, 5, 6},
                      StopCase{"once the tick is handed over", 5.0 - FunzioniMM::HandOverLead / 2, 5, 5},
                      StopCase{"on a tick's deadline", 5.0, 5, 5}));

TEST_F(PanelFixture, StopAndStartInOnePassRestartsWithoutNesting)
{
    QSignalSpy running(&panel, &MetronomePanel::runningChanged);
    // These three callbacks share one moment and must run in the order they are queued: Stop,
    // change the pattern, Start. The second Start is thus clicked while the first run is still on
    // its way out.
    virtualClock.at(2.5, [this] { startStop()->click(); });
    virtualClock.at(2.5, [this] { settings.AccentPattern = QStringLiteral("c"); });
    virtualClock.at(2.5, [this] { startStop()->click(); });
    // The Stop at 5.0 ends the second run, which counts from 2.5 and so ticks at 3.5 and 4.5, both
    // with key 33 for the letter c.
    runUntil(5.0);
    std::vector<std::pair<double, int>> times;
    for (const auto& t : ticks())
        times.push_back({t.time, t.key});
    // The first run closes at 2.5 and a new one counts from there with the new pattern.
    EXPECT_EQ(times, (std::vector<std::pair<double, int>>{{1, 76}, {2, 85}, {3.5, 33}, {4.5, 33}}));
    // Running, stopped, running, stopped: each run must announce both its start and its end, with
    // nothing merged or left out.
    EXPECT_EQ(running.size(), 4);
    EXPECT_FALSE(panel.isRunning());
    EXPECT_EQ(visibleLamps(), 1);
}

TEST_F(PanelFixture, WithoutOutputItWaitsForEventsAndStillSendsTheNoteOffs)
{
    // SetUp opened the output, so it is closed again here. The metronome must still run and stop
    // in the usual way without it.
    mm.MidiClose();
    sound.clear();
    runUntil(5.0);
    EXPECT_TRUE(ticks().empty());
    EXPECT_TRUE(resets().empty());
    EXPECT_LE(clock.eventWaits, 4);   // one pass at the top of the beat, then one long wait
    // One message for each of the three note-offs that the Stop attempts. As there are no others,
    // the beats themselves did not try to send anything.
    ASSERT_EQ(messages.texts.size(), 3);
    for (const QString& text : messages.texts)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Operation:ShortMsg\r\n"))) << text.toStdString();
    EXPECT_TRUE(allLampsGrey());
}

TEST_F(PanelFixture, TimeSignatureLabelCyclesWhenStopped)
{
    // The order of the rows is the order of the clicks. It starts from the 2/4 that
    // initialiseDefaults sets, so the fourth click comes back to it.
    const struct {
        const char* caption;
        int lamps;
        const char* pattern;
    } rows[] = {{"3/4", 3, "abb"}, {"4/4", 4, "abbb"}, {"6/8", 6, "abbcbb"}, {"2/4", 2, "ab"}};
    auto* ts = control<QLabel>(QStringLiteral("lblTs"));
    for (const auto& r : rows) {
        clickLabel("lblTs");
        EXPECT_EQ(ts->text(), QString::fromLatin1(r.caption));
        EXPECT_EQ(settings.TimeSignature, QString::fromLatin1(r.caption));
        EXPECT_EQ(settings.AccentPattern, QString::fromLatin1(r.pattern));
        EXPECT_EQ(visibleLamps(), r.lamps) << r.caption;
        EXPECT_TRUE(allLampsGrey());
    }
    // Ignored while running
    virtualClock.at(0.5, [this] { clickLabel("lblTs"); });
    runUntil(1.0);
    EXPECT_EQ(ts->text(), QStringLiteral("2/4"));
}

TEST_F(PanelFixture, StartShowsTheStoredSignatureAndAllTwentyLamps)
{
    settings.TimeSignature = QStringLiteral("P.");
    // Twenty letters, one for each lamp of the panel, so that the last index is used as well.
    settings.AccentPattern = QStringLiteral("abcabcabcabcabcabcab");
    std::vector<int> litIndexes;
    for (int beat = 1; beat <= 20; ++beat)
        virtualClock.at(beat + 0.5, [&] { litIndexes.push_back(litLamp().first); });
    // Halfway to the first beat, and the test has not called showBeatLights itself: the lamps must
    // have been laid out by the Start alone.
    virtualClock.at(0.5, [&] { EXPECT_EQ(visibleLamps(), 20); });
    runUntil(20.5);
    EXPECT_EQ(control<QLabel>(QStringLiteral("lblTs"))->text(), QStringLiteral("P."));
    // The last sample falls at 20.5 together with the Stop. It was queued earlier, so it still
    // finds lamp 19 lit.
    ASSERT_EQ(litIndexes.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(litIndexes[size_t(i)], i);
}

TEST_F(PanelFixture, CloseLabelAsksToCloseOnlyWhenStopped)
{
    QSignalSpy close(&panel, &MetronomePanel::closeRequested);
    // The label is clicked in the middle of a run and must give no signal, neither then nor later
    // when the run ends. The same click after the Stop gives exactly one.
    virtualClock.at(0.5, [this] { clickLabel("lblCloseMetro"); });
    runUntil(1.0);
    EXPECT_EQ(close.size(), 0);
    clickLabel("lblCloseMetro");
    EXPECT_EQ(close.size(), 1);
}

TEST_F(PanelFixture, SetupButtonOpensTheConfigurationModally)
{
    QString title;
    // Has to be queued before the click below, which does not return while the modal dialog is
    // open. The timer fires inside the dialog's own event loop, reads the title and closes the
    // dialog, and that lets the click return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->close();
    });
    control<QPushButton>(QStringLiteral("cmdSetup"))->click();
    EXPECT_EQ(title, QStringLiteral("Configurazione metronomo"));
}


TEST_F(PanelFixture, LayoutFitsUnderTheStaffWithEvenLampsAndTheCloseLabelInTheCorner)
{
    settings.AccentPattern = QStringLiteral("abcabcabcabcabcabcab");
    // Puts up all twenty lamps, so that the size hint is taken with the most lamps the panel can
    // show.
    panel.showBeatLights(settings.AccentPattern);
    panel.resize(panel.sizeHint());
    // Lets the layout settle before any position is read, since a resize may leave layout work
    // waiting in the event queue.
    QApplication::processEvents();

    const QSize size = panel.size();
    EXPECT_GE(size.width(), 450);
    EXPECT_LE(size.width(), 600);
    EXPECT_GE(size.height(), 100);
    EXPECT_LE(size.height(), 150);

    // The gap between the first two lamps is the measure for all the others. Uneven rounding of
    // the spacing anywhere in the row would show up as a different step.
    const int step = panel.beatLamp(1)->x() - panel.beatLamp(0)->x();
    for (int i = 0; i < 20; ++i) {
        QLabel* lamp = panel.beatLamp(i);
        EXPECT_GE(lamp->width(), 20) << "lamp " << i;
        EXPECT_LE(lamp->width(), 24) << "lamp " << i;
        EXPECT_EQ(lamp->width(), lamp->height()) << "lamp " << i;
        if (i > 0) {
            EXPECT_EQ(lamp->x() - panel.beatLamp(i - 1)->x(), step) << "lamp " << i;
        }
    }

    auto* close = control<QLabel>(QStringLiteral("lblCloseMetro"));
    const QRect corner = close->geometry();
    EXPECT_LE(corner.top(), 4);
    // A margin of up to 10 pixels from the right edge is allowed, measured in the label's own
    // parent, since geometry() is relative to that.
    EXPECT_GE(corner.right(), close->parentWidget()->width() - 10);
    EXPECT_EQ(close->cursor().shape(), Qt::PointingHandCursor);
    auto* volume = control<QScrollBar>(QStringLiteral("MetroVol"));
    EXPECT_GE(volume->height(), 60);
}

}

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints itself and
        // counting does not change what is on screen.
        return false;
    }
};

}

TEST_F(PanelFixture, ALampLightingRepaintsTheLampAlone)
{
    // Given the panel on screen, its lamps painted once
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWidget* box = panel.findChild<QGroupBox*>();
    ASSERT_NE(box, nullptr);
    // Taken before the run, while the lamp is grey, and compared at the very end with the same
    // lamp after it has been lit and put out.
    const QImage before = panel.beatLamp(1)->grab().toImage();
    PaintCounter counter;
    PaintCounter lampPaints;
    std::pair<int, QColor> lit{-1, kGrey};
    QColor litCentre;
    const auto watchLamps = [&](bool on) {
        for (int i = 0; i < 20; ++i) {
            if (on)
                panel.beatLamp(i)->installEventFilter(&lampPaints);
            else
                panel.beatLamp(i)->removeEventFilter(&lampPaints);
        }
    };
    // When the metronome ticks for a few beats, once each lamp has shown its colours (a
    // lamp composes each colour's face once, from what lies beneath it), and the start
    // and stop buttons change colour outside this stretch
    virtualClock.at(2.5, [&] {
        // Counting starts at 2.5, after beats 1 and 2 have lit both lamps of the "ab" pattern
        // once. From here on each change of lamp should cost one paint of that lamp and none of
        // the box beneath it.
        box->installEventFilter(&counter);
        watchLamps(true);
    });
    virtualClock.at(4.5, [&] {
        // At 4.5 the fourth beat is showing, the second b of the pattern, so lamp 1 should be lit
        // in green.
        lit = litLamp();
        if (lit.first >= 0) {
            QLabel* lamp = panel.beatLamp(lit.first);
            // The look itself paints the lamp once more: not counted.
            watchLamps(false);
            litCentre = lamp->grab().toImage().pixelColor(lamp->width() / 2, lamp->height() / 2);
            watchLamps(true);
        }
    });
    virtualClock.at(5.2, [&] {
        box->removeEventFilter(&counter);
        watchLamps(false);
    });
    runUntil(5.5);
    // Then the lamps changed colour without the panel being painted again beneath them
    EXPECT_EQ(counter.paints, 0);
    // and each beat repainted two lamps' worth: the lit one going dark, the next lighting
    int ticks = 0;
    for (const auto& e : sound.events) {
        // Takes only the beats within the counted stretch, 3, 4 and 5.
        if (e.kind == SoundEvent::Message && e.status() == 0x99 && e.data2() > 0 && e.stamp > 2.5 && e.stamp < 5.2)
            ++ticks;
    }
    ASSERT_GT(ticks, 0);
    // Three beats make six paints: lamp 1 goes dark at 2.9 and lamp 0 lights at 3.0, and so on up
    // to 5.0. The next lamp to go dark would do so at 5.9, after the counting has ended.
    EXPECT_EQ(lampPaints.paints, 2 * ticks);
    // and a lit lamp shows its colour, an unlit one looks as it did
    ASSERT_GE(lit.first, 0);
    EXPECT_EQ(litCentre, lit.second);
    EXPECT_EQ(panel.beatLamp(1)->grab().toImage(), before);
}

TEST_F(PanelFixture, ALampShowsThePanelAroundItsDisc)
{
    // Given the panel on screen, the lamps on the group box's own fill
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWidget* box = panel.findChild<QGroupBox*>();
    ASSERT_NE(box, nullptr);
    const QImage image = box->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    // The grabbed image is in device pixels while the widget positions are logical, so points are
    // scaled first. At a ratio of 2 the point (10, 5) is read at (20, 10).
    const auto colourAt = [&](QPoint p) { return image.pixelColor((QPointF(p) * scale).toPoint()); };
    for (int i = 0; i < 2; ++i) {
        // One pixel in from the corner is still inside the lamp's square but outside its disc, and
        // two pixels to the left is the box itself. Equal colours mean that no square background
        // shows round the disc.
        const QPoint corner = panel.beatLamp(i)->mapTo(box, QPoint(0, 0));
        // Then a lamp's corner, outside its disc, is the colour just beside the lamp
        EXPECT_EQ(colourAt(corner + QPoint(1, 1)), colourAt(corner + QPoint(-2, 1))) << "lamp " << i;
    }
}
