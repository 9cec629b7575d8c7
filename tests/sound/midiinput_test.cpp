/*
 * Drives MidiInput through fake ports and checks which sources it connects and which note signals
 * come out. The fixture's note tests set up ports, call start(), send raw messages and then call
 * deliver(), because notes are queued and are not heard before the event loop runs. The handlers
 * write into the shared lists heard and threads, which the tests compare with what they expect.
 * The last tests check the port-name filters and a start on the machine's real ports.
 */
#include "fakemidiports.h"
#include "sound/midiinput.h"
#include "sound/rtmididevices.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Input : ::testing::Test {
    FakeMidiPorts ports;
    // Declared after ports, so the ports exist before the input that is given them and outlive it.
    MidiInput input{ports};
    QStringList heard;   // "on 60 100", "off 60"
    std::vector<QThread*> threads;

    void SetUp() override
    {
        // No receiver object is named, so the lambda runs in the thread that emits;
        // currentThread() then tells where the signal came from.
        QObject::connect(&input, &MidiInput::noteOn, [this](int key, int velocity) {
            heard << QStringLiteral("on %1 %2").arg(key).arg(velocity);
            threads.push_back(QThread::currentThread());
        });
        QObject::connect(&input, &MidiInput::noteOff, [this](int key) {
            heard << QStringLiteral("off %1").arg(key);
            threads.push_back(QThread::currentThread());
        });
    }
    static void deliver() { QCoreApplication::processEvents(); }
};

TEST_F(Input, ConnectsEverySourceAtStartAndEveryOneThatAppears)
{
    ports.present = {"Tastiera A", "Tastiera B"};
    QSignalSpy changed(&input, &MidiInput::sourcesChanged);
    input.start();
    EXPECT_TRUE(input.watchesByEvents());
    EXPECT_EQ(input.sources(), QStringList({"Tastiera A", "Tastiera B"}));
    EXPECT_TRUE(ports.isOpen("Tastiera A") && ports.isOpen("Tastiera B"));
    ports.plug("Tastiera C");
    EXPECT_EQ(input.sources(), QStringList({"Tastiera A", "Tastiera B", "Tastiera C"}));
    // One signal covers both sources found at start and the plug gives the second. Asserting here
    // stops the test before last() could be called on an empty list.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toStringList().size(), 3);
    // A rescan with nothing new changes nothing.
    input.rescan();
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Input, NotesFromAReaderThreadArriveQueuedOnTheUserInterfaceThread)
{
    ports.present = {"K"};
    input.start();
    std::thread reader([this] {
        ports.noteOn("K", 60, 100);
        ports.noteOn("K", 64, 1);
        ports.send("K", 0x90 | 60 << 8);  // velocity 0: a note-off
        ports.noteOff("K", 64);
    });
    reader.join();
    EXPECT_TRUE(heard.isEmpty()) << "nothing runs on the reader's thread";
    deliver();
    EXPECT_EQ(heard, QStringList({"on 60 100", "on 64 1", "off 60", "off 64"}));
    for (QThread* t : threads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST_F(Input, AnyChannelCountsAndOtherMessagesAndStrayNoteOffsAreIgnored)
{
    ports.present = {"K"};
    input.start();
    // The status is in the low byte, the key in the next and the velocity above: 0x9F with key 72
    // and velocity 90. No note-off for 72 follows, so its release has to come from controller 123,
    // though that is sent on the first channel.
    ports.send("K", 0x9F | 72 << 8 | 90 << 16);   // channel 16
    ports.noteOff("K", 50);                        // never started
    ports.send("K", 0xB0 | 7 << 8 | 100 << 16);    // volume
    ports.send("K", 0xE0 | 0 << 8 | 64 << 16);     // pitch bend
    ports.send("K", 0xC0 | 5 << 8);                // program change
    ports.send("K", 0xB0 | 123 << 8);              // all notes off
    deliver();
    EXPECT_EQ(heard, QStringList({"on 72 90", "off 72"}));
}

TEST_F(Input, UnpluggingWhilePlayingReleasesItsNotesAndShowsNothing)
{
    ports.present = {"A", "B"};
    input.start();
    ports.noteOn("A", 60, 100);
    ports.noteOn("A", 67, 100);
    ports.noteOn("B", 48, 100);
    deliver();
    heard.clear();
    ports.noteOn("A", 62, 100);   // still on its way when the cable goes
    ports.unplug("A");
    deliver();
    // Key 62 gives neither an on nor an off, as its message was still undelivered when A went; B's
    // 48 stays held.
    EXPECT_EQ(heard, QStringList({"off 60", "off 67"}));
    EXPECT_EQ(input.sources(), QStringList({"B"}));
    EXPECT_FALSE(ports.isOpen("A"));
    // Plugged in again, it plays again.
    ports.plug("A");
    ports.noteOn("A", 62, 100);
    deliver();
    EXPECT_EQ(heard.last(), "on 62 100");
}

TEST_F(Input, TurnedOffItReleasesHeldNotesAndIgnoresNotesUntilTurnedOn)
{
    ports.present = {"K"};
    input.start();
    ports.noteOn("K", 60, 100);
    deliver();
    input.setEnabled(false);
    // Compared without deliver(): the release is emitted inside setEnabled() itself.
    EXPECT_EQ(heard, QStringList({"on 60 100", "off 60"}));
    ports.noteOn("K", 62, 100);
    ports.noteOff("K", 60);
    // Run while the input is still off, so the two messages are dropped here and not left queued
    // for the moment it is turned on.
    deliver();
    EXPECT_EQ(heard.size(), 2);
    input.setEnabled(true);
    ports.noteOff("K", 62);   // pressed while off: its release is no note of ours
    ports.noteOn("K", 64, 100);
    deliver();
    EXPECT_EQ(heard.last(), "on 64 100");
    EXPECT_EQ(heard.size(), 3);
}

TEST_F(Input, ASourceThatFailsIsTriedAgainOnlyWhenTheSourcesChange)
{
    ports.present = {"Rotta"};
    ports.refuse = {"Rotta"};
    ports.announces = false;
    input.start();
    EXPECT_FALSE(input.watchesByEvents()) << "looks again now and then instead";
    EXPECT_TRUE(input.sources().isEmpty());
    input.rescan();
    input.rescan();
    // Failed attempts count too: start() and two rescans saw the same list, so only the first of
    // them tried the port.
    EXPECT_EQ(ports.opens, 1);
    ports.refuse.clear();
    ports.present << "Nuova";
    input.rescan();
    EXPECT_EQ(input.sources(), QStringList({"Rotta", "Nuova"}));
}

TEST(RtMidiInput, ListensNeitherToTheEchoPortNorToItsOwnPorts)
{
    EXPECT_TRUE(RtMidiInputPorts::isListened("USB Keystation:USB Keystation MIDI 1 24:0"));
    EXPECT_FALSE(RtMidiInputPorts::isListened("Midi Through:Midi Through Port-0 14:0"));
    EXPECT_FALSE(RtMidiInputPorts::isListened("Pentaro:Pentaro 128:0"));
}

TEST(RtMidiOutputs, OfferEveryPortButTheProgramsOwn)
{
    EXPECT_TRUE(RtMidiDevices::isListed("USB Keystation:USB Keystation MIDI 1 24:0"));
    EXPECT_TRUE(RtMidiDevices::isListed("Midi Through:Midi Through Port-0 14:0")) << "it passes notes on to other programs";
    EXPECT_FALSE(RtMidiDevices::isListed("Pentaro:Pentaro 128:0")) << "the program's own input port";
}

TEST(RtMidiInput, WithNoSequencerItListsNothingAndFailsNothing)
{
    RtMidiInputPorts ports;
    MidiInput input(ports);
    input.start();
    // With a sequencer present, each connected name must pass the filter; without one the loop
    // runs zero times.
    for (const QString& name : input.sources())
        EXPECT_TRUE(RtMidiInputPorts::isListened(name));
}

}
