/*
 * Plays a four-note melody through PlaybackControls on a virtual clock, so the times are exact and
 * no test waits. A click on Play returns only when playback has ended, and a held arrow likewise
 * keeps its press call busy. Whatever should happen in the meantime is therefore scheduled with
 * clock.at before the click. The range fields are shared between fixture and controls and count
 * from 0, while the boxes show them from 1.
 */
#include "funzionimm.h"
#include "playbackcontrols.h"
#include "playbackfakes.h"
#include "recordingsound.h"
#include "virtualclock.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Controls : ::testing::Test {
    VirtualClock clock;
    RecordingSound sound{clock};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    FakeMelody melody;
    qint16 Nini = 0, Nfine = 0, IndiceNotaPP = 0;
    bool StepMode = false;
    bool panelHidden = false;
    std::vector<QString> lights;

    QWidget window;
    PlaybackWidgets w;
    // Declared last so that it is destroyed first, while the widgets, the player and the range
    // fields it refers to still exist.
    std::unique_ptr<PlaybackControls> controls;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        w.cmdPlay = new QPushButton(QStringLiteral("Play"));
        w.cmdCanc = new QPushButton(QStringLiteral("Canc."));
        w.chekLoop = new QCheckBox(QStringLiteral("Ripeti"));
        w.lblNini = new QLineEdit;
        w.lblNfine = new QLineEdit;
        for (QLabel*& l : w.lblid)
            l = new QLabel(QStringLiteral("<"));
        w.lblNt = new QLabel;
        w.lblNe = new QLabel;
        w.lblPnn = new QLabel;
        // Adding the widgets to the layout makes them children of window, which then deletes them;
        // the pointers in w own nothing.
        for (QWidget* c : std::initializer_list<QWidget*>{w.cmdPlay, w.cmdCanc, w.chekLoop, w.lblNini, w.lblNfine,
                                                          w.lblid[0], w.lblid[1], w.lblid[2], w.lblid[3], w.lblNt,
                                                          w.lblNe, w.lblPnn})
            layout->addWidget(c);
        // Four events with the pitches 60, 62, 64 and 66, one second each. The last index, 3,
        // becomes the end of the range.
        for (int i = 0; i < 4; ++i)
            melody.add(QString::number(60 + 2 * i), QStringLiteral("1"), QStringLiteral("n"));
        Nfine = 3;
        PlayRangeFields range{Nini, Nfine, IndiceNotaPP, StepMode, [this] { return melody.eventCount(); }};
        PlaybackControls::Hooks hooks{
            [this](int k, bool on) { lights.push_back(QStringLiteral("%1 %2").arg(k).arg(on ? "on" : "off")); },
            [this] { panelHidden = true; }};
        controls = std::make_unique<PlaybackControls>(mm, clock, melody, range, w, hooks);
        // Changing the fields directly does not update the boxes, so a test that sets them calls
        // this again where the boxes matter.
        controls->showRange();
        window.show();
        // Keyboard focus works only in an active window, and the range box test depends on it.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(mm.MidiOpen(-1));
        // Drops what opening the device has sent, so that later counts contain only playback.
        sound.clear();
    }
    // Counts messages whose second data byte is above zero. In MIDI a note-on with velocity 0 ends
    // a note, so those are left out.
    int notesOn() const
    {
        int n = 0;
        for (const SoundEvent& e : sound.messages())
            n += e.data2() > 0 ? 1 : 0;
        return n;
    }
};

TEST_F(Controls, PlayButtonPlaysTheRangeAndClickingItAgainStops)
{
    QString captionWhilePlaying;
    bool playingWhilePlaying = false;
    // The second note lasts from 1.0 to 2.0, so a stop clicked at 1.5 must let it finish, and the
    // clock ends at 2.0.
    clock.at(1.5, [&] {
        captionWhilePlaying = w.cmdPlay->text();
        playingWhilePlaying = controls->playing();
        QTest::mouseClick(w.cmdPlay, Qt::LeftButton);
    });
    // Set beforehand to show that starting playback switches it off.
    StepMode = true;
    QTest::mouseClick(w.cmdPlay, Qt::LeftButton);
    EXPECT_EQ(captionWhilePlaying, QStringLiteral("Stop"));
    EXPECT_TRUE(playingWhilePlaying);
    EXPECT_TRUE(panelHidden);
    EXPECT_FALSE(StepMode);
    // The stop clicked during the second note acts when it has ended.
    EXPECT_EQ(notesOn(), 2);
    EXPECT_DOUBLE_EQ(clock.now(), 2.0);
    EXPECT_EQ(w.cmdPlay->text(), QStringLiteral("Play"));
    EXPECT_FALSE(controls->playing());
    EXPECT_EQ(w.lblNe->text(), QString());
    EXPECT_EQ(w.lblPnn->text(), QString());
    EXPECT_TRUE(w.cmdCanc->isEnabled());
    // The light number is the pitch minus 36: 60 gives 24 and 62 gives 26.
    EXPECT_EQ(lights, (std::vector<QString>{"24 on", "24 off", "26 on", "26 off"}));
}

TEST_F(Controls, RipetiIsReadAtTheEndOfEveryPass)
{
    Nini = Nfine = 2;
    // The box is still clear when playback starts and is ticked during the first note. A check
    // made at the start would stop after one pass. Cleared at 2.5, in the third pass, it lets that
    // pass end, which gives three notes.
    clock.at(0.1, [&] { w.chekLoop->click(); });
    clock.at(2.5, [&] { w.chekLoop->click(); });
    QTest::mouseClick(w.cmdPlay, Qt::LeftButton);
    EXPECT_EQ(notesOn(), 3);
    EXPECT_DOUBLE_EQ(clock.now(), 2.91);
}

TEST_F(Controls, HeldArrowMovesTheEndAndTheBoxFollows)
{
    Nfine = 0;
    controls->showRange();
    // The release is scheduled first because the press does not return before it. Two steps fit
    // into 0.35 seconds, taking the end from 0 to 2, shown as 3.
    clock.at(0.35, [&] { QTest::mouseRelease(w.lblid[3], Qt::LeftButton); });
    QTest::mousePress(w.lblid[3], Qt::LeftButton);
    EXPECT_EQ(Nfine, 2);
    EXPECT_EQ(w.lblNfine->text(), QStringLiteral("3"));
}

TEST_F(Controls, ArrowHeldDuringANoteStartsAtTheBoundary)
{
    double firstStepAt = -1;
    clock.at(0.2, [&] { QTest::mousePress(w.lblid[0], Qt::LeftButton); });
    // A press and release inside one note change nothing...
    clock.at(0.4, [&] { QTest::mouseRelease(w.lblid[0], Qt::LeftButton); });
    // ...a press held over the boundary steps from there.
    clock.at(1.5, [&] {
        // Moves the start to 2 so that the down arrow has room to step.
        Nini = 2;
        controls->showRange();
        QTest::mousePress(w.lblid[0], Qt::LeftButton);
    });
    clock.at(2.15, [&] {
        // Keeps the time only if exactly one step, from 2 to 1, has been made by then. Otherwise
        // the value stays at -1 and the check below fails.
        firstStepAt = Nini == 1 ? clock.now() : -1;
        QTest::mouseRelease(w.lblid[0], Qt::LeftButton);
    });
    // The range 0 to 1 gives two notes with a boundary at 1.0 and the end at 2.0, where the arrow
    // pressed at 1.5 takes over.
    Nfine = 1;
    QTest::mouseClick(w.cmdPlay, Qt::LeftButton);
    EXPECT_EQ(Nini, 1);
    EXPECT_EQ(w.lblNini->text(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(firstStepAt, 2.15);
    // The second note finished before the arrow's loop took the thread.
    EXPECT_EQ(notesOn(), 2);
}

TEST_F(Controls, RangeBoxesValidateOnEnter)
{
    w.lblNini->setFocus();
    // Without the selection the typed digit would join the number already in the box instead of
    // replacing it.
    w.lblNini->selectAll();
    QTest::keyClicks(w.lblNini, QStringLiteral("3"));
    QTest::keyClick(w.lblNini, Qt::Key_Return);
    EXPECT_EQ(Nini, 2);
    EXPECT_EQ(w.lblNini->text(), QStringLiteral("3"));

    w.lblNfine->setFocus();
    w.lblNfine->selectAll();
    // 9 is beyond the four events, so the end is held at the last one: index 3, shown as 4. Return
    // then hands the focus to Play.
    QTest::keyClicks(w.lblNfine, QStringLiteral("9"));
    QTest::keyClick(w.lblNfine, Qt::Key_Return);
    EXPECT_EQ(Nfine, 3);
    EXPECT_EQ(w.lblNfine->text(), QStringLiteral("4"));
    EXPECT_EQ(QApplication::focusWidget(), w.cmdPlay);
}

TEST_F(Controls, DoubleClickOnTheCountTogglesCka)
{
    // The state is read from the engine, not from a widget, and a second double click must restore
    // it.
    QTest::mouseDClick(w.lblNt, Qt::LeftButton);
    EXPECT_TRUE(controls->engine().Cka());
    QTest::mouseDClick(w.lblNt, Qt::LeftButton);
    EXPECT_FALSE(controls->engine().Cka());
}

}
