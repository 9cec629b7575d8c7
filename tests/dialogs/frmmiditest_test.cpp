/*
 * Checks the MIDI test dialog together with the version dialog and the help topics. Clicks and
 * keys go to the real widgets, which act through FunzioniMM on fake devices; the tests then
 * compare labels, settings and recorded messages. Most tests share a fixture whose recorder logs
 * opens, closes and short messages in one sequence. The last test uses ports that log raw bytes
 * instead, to see which notes are left sounding on which device.
 */
#include "fakemidiports.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmmiditest.h"
#include "dialogs/frmoptions.h"
#include "sound/funzionimm.h"
#include "core/helptopics.h"
#include "sound/midiinput.h"
#include "recordingsound.h"
#include "sound/rtmididevices.h"
#include "virtualclock.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Devices with names of our choosing; an empty name is a device that cannot be read.
// Opening is recorded by the recording layer, with the device id as given.
class FakeDevices final : public MidiDevices {
public:
    // Keeps a reference to the recorder, which must outlive this object.
    explicit FakeDevices(RecordingSound& sound) : m_sound(sound) { m_sound.externalPorts = 100; }
    int count() override { return int(ports.size()); }
    // Negative ids mean the built-in synthesizer. QStringList::value gives an empty string for an
    // index out of range.
    QString name(int id) override { return id < 0 ? builtIn : ports.value(id); }
    std::unique_ptr<MidiOutput> open(int id, int& error) override
    {
        // A failing port answers before the recorder is asked, so the failed attempt leaves no
        // Open event.
        if (failing.contains(id)) {
            error = MidiError::Allocated;
            return nullptr;
        }
        return m_sound.open(id, error);
    }

    QString builtIn = QStringLiteral("Sintetizzatore interno");
    QStringList ports;
    std::set<int> failing;

private:
    RecordingSound& m_sound;
};

// The order of the members matters: mm is built from the ones above it, so it comes last and is
// destroyed first.
struct MidiTestFixture : ::testing::Test {
    VirtualClock clock;
    RecordingSound sound{clock};
    FakeDevices devices{sound};
    RecordingMessages messages;
    RecordingHelp help;
    Settings settings;
    // The recorder is passed twice because it fills two of the constructor's roles, so both end up
    // in the same event sequence.
    FunzioniMM mm{settings, devices, sound, sound, clock, messages};

    std::unique_ptr<FrmMidiTest> open()
    {
        auto dialog = std::make_unique<FrmMidiTest>(mm, help);
        dialog->show();
        return dialog;
    }
    static QListWidget* list(QWidget* d) { return d->findChild<QListWidget*>("LstMidiDev"); }
    static QString label(QWidget* d, const char* name) { return d->findChild<QLabel*>(name)->text(); }
    // Gives each row as "id=text", so a test can see that the stored device id, not the row
    // number, belongs to the name.
    static QStringList entries(QWidget* d)
    {
        QStringList out;
        for (int i = 0; i < list(d)->count(); ++i)
            out << QStringLiteral("%1=%2").arg(list(d)->item(i)->data(Qt::UserRole).toInt()).arg(list(d)->item(i)->text());
        return out;
    }
    void click(QWidget* d, int row)
    {
        QListWidget* l = list(d);
        // visualItemRect is in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    // Flattens the events to numbers. An Open becomes 0xFF in the top byte with the id's low byte
    // at the bottom, so it cannot be confused with a three-byte MIDI message.
    std::vector<quint32> sent() const
    {
        std::vector<quint32> out;
        for (const SoundEvent& e : sound.events)
            out.push_back(e.kind == SoundEvent::Open ? 0xFF000000u | (e.message & 0xFF) : e.message);
        return out;
    }
};

// Same coding as in sent(): port 2 gives 0xFF000002 and the built-in synthesizer, -1, gives
// 0xFF0000FF.
constexpr quint32 opened(int id) { return 0xFF000000u | quint32(id & 0xFF); }

TEST_F(MidiTestFixture, ListsTheBuiltInSynthesizerFirstThenEveryReadablePortAndOpensTheFirst)
{
    // The unnamed port in the middle has to be left out without renumbering the next one, which
    // keeps id 2.
    devices.ports = {QStringLiteral("USB Keyboard"), QString(), QStringLiteral("Modulo GM")};
    settings.Instrument = 16;
    auto dialog = open();
    EXPECT_EQ(entries(dialog.get()), (QStringList{"-1=Sintetizzatore interno", "0=USB Keyboard", "2=Modulo GM"}));
    EXPECT_EQ(label(dialog.get(), "lblDevID"), "Dev. ID: -1");
    EXPECT_EQ(label(dialog.get(), "lblInstr"), "16");
    EXPECT_EQ(list(dialog.get())->currentRow(), -1) << "the first entry is not shown as selected";
    // Short messages hold the status in the lowest byte: 0x10C0 is a program change (C0) on the
    // first channel with program 0x10, the instrument 16 set above.
    EXPECT_EQ(sent(), (std::vector<quint32>{opened(-1), 0x10C0}));

    sound.clear();
    // Row 2 is also id 2 here only because the built-in entry adds a row and the unnamed port
    // removes one.
    click(dialog.get(), 2);
    EXPECT_EQ(label(dialog.get(), "lblDevID"), "Dev. ID: 2");
    // The next checks index the events, so a wrong count must stop the test.
    ASSERT_EQ(sound.events.size(), 3u);
    EXPECT_EQ(sound.events[0].kind, SoundEvent::Close) << "the old device closes first";
    EXPECT_EQ(sound.events[1].kind, SoundEvent::Open);
    EXPECT_EQ(sound.events[1].message, 2u);
    EXPECT_EQ(sound.events[2].message, 0x10C0u);
    EXPECT_TRUE(messages.texts.isEmpty());

    // Sets the current row from code, then leaves the choosing to Return; row 1 holds id 0.
    list(dialog.get())->setCurrentRow(1);
    QTest::keyClick(list(dialog.get()), Qt::Key_Return);
    EXPECT_EQ(label(dialog.get(), "lblDevID"), "Dev. ID: 0") << "Return chooses as a click does";
    EXPECT_TRUE(dialog->isVisible()) << "and does not close the dialog";
}

TEST_F(MidiTestFixture, TheFirstEntryIsNotMarkedWhenTheDialogComesUp)
{
    devices.ports = {QStringLiteral("USB Keyboard")};
    auto dialog = open();
    dialog->activateWindow();
    // Focus arrives only with activation, so the check means nothing until the window is really
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // A list with the focus marks its first entry as current, which reads as chosen.
    EXPECT_EQ(list(dialog.get())->currentRow(), -1);
    EXPECT_TRUE(list(dialog.get())->selectedItems().isEmpty());
    EXPECT_EQ(label(dialog.get(), "lblDevID"), "Dev. ID: -1");
}

TEST_F(MidiTestFixture, APortThatCannotBeOpenedIsReportedAndTheDialogGoesOn)
{
    devices.ports = {QStringLiteral("Occupata")};
    devices.failing = {0};
    auto dialog = open();
    // Row 0 is the built-in synthesizer, so row 1 is the failing port 0.
    click(dialog.get(), 1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("Operation:Open\r\n"));
    EXPECT_EQ(label(dialog.get(), "lblDevID"), "Dev. ID: 0") << "the labels still show the chosen entry";
    // The handle is 0 after a failed open and nonzero once a device is open, although 0 is also
    // the id of the port chosen here.
    EXPECT_EQ(settings.MidiOutHandle, 0);
    click(dialog.get(), 0);
    EXPECT_NE(settings.MidiOutHandle, 0) << "another device can be chosen";
    // Still the one message from before: the successful choice adds none.
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(MidiTestFixture, TestNoteInstrumentAndTheNoteOffAtClose)
{
    auto dialog = open();
    // Drops the open and the program change sent when the dialog appeared.
    sound.clear();
    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdTest"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOff"), Qt::LeftButton);
    auto* bar = dialog->findChild<QScrollBar*>("InstrS");
    EXPECT_EQ(bar->maximum(), 125);
    bar->setValue(40);
    EXPECT_EQ(settings.Instrument, 40);
    EXPECT_EQ(label(dialog.get(), "lblInstr"), "40");
    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdTest"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdChiudi"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // 0x644590 reads from the low byte up as 90 45 64: note on, key 69, velocity 100. Velocity 0
    // ends the note. 0x28C0 is the change to instrument 40. The last note off comes from closing,
    // as cmdOff was pressed only after the first note.
    EXPECT_EQ(sent(), (std::vector<quint32>{0x644590, 0x004590, 0x28C0, 0x644590, 0x004590}));
}

TEST_F(MidiTestFixture, ReopeningListsPortsPluggedInMeanwhileAndKeepsTheInstrument)
{
    // The bar ends at 125 and would clamp this value. The clamped position must not be written
    // back to the settings.
    settings.Instrument = 127;  // chosen in another window: beyond this bar's end
    auto dialog = open();
    EXPECT_EQ(entries(dialog.get()), QStringList{"-1=Sintetizzatore interno"});
    EXPECT_EQ(label(dialog.get(), "lblInstr"), "127");
    EXPECT_EQ(settings.Instrument, 127);
    // The same dialog object is shown again, so the ports have to be read at each showing and not
    // just at construction.
    dialog->close();
    devices.ports = {QStringLiteral("Nuova porta")};
    dialog->show();
    EXPECT_EQ(entries(dialog.get()), (QStringList{"-1=Sintetizzatore interno", "0=Nuova porta"}));

    sound.clear();
    click(dialog.get(), 1);
    ASSERT_FALSE(sound.events.empty());
    // 0x7F is 127; a value taken from the bar would have given 0x7DC0.
    EXPECT_EQ(sound.events.back().message, 0x7FC0u) << "the device chosen gets the program's instrument, not the bar's end";
    EXPECT_EQ(settings.Instrument, 127);
}

TEST_F(MidiTestFixture, NoDeviceAtAll)
{
    // An unreadable built-in synthesizer and no ports leave nothing to list.
    devices.builtIn.clear();
    auto dialog = open();
    EXPECT_FALSE(list(dialog.get())->isEnabled());
    EXPECT_EQ(list(dialog.get())->count(), 0);
    EXPECT_TRUE(label(dialog.get(), "lblDevID").startsWith("Dev. ID: "));
    EXPECT_TRUE(sound.events.empty());
    // Closing normally sends a note off; without an open device it must not turn into an error
    // message.
    dialog->close();
    EXPECT_TRUE(messages.texts.isEmpty()) << "nothing to silence, nothing to report";
}

TEST(VersionDialog, ShowsTheProgramsTitleAndVersion)
{
    RecordingHelp help;
    FrmAbout about(help);
    EXPECT_EQ(about.windowTitle(), "Informazioni sulla versione");
    EXPECT_EQ(about.findChild<QLabel*>("lblTitle")->text(), "Pentaro");
    EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(), "Versione 1.3.2 - Ottobre 2004");
    EXPECT_EQ(FrmAbout::versionText(2, 0, 11), "Versione 2.0.11 - Ottobre 2004");
    QTest::mouseClick(about.findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(MidiTestFixture, F1OpensEachDialogsOwnTopic)
{
    FrmOptions chart(help);
    FrmAbout about(help);
    auto midi = open();
    // The casts give the list a single element type, which the deduction of the loop's range
    // needs.
    for (QWidget* window : {static_cast<QWidget*>(&chart), static_cast<QWidget*>(midi.get()),
                            static_cast<QWidget*>(&about)}) {
        window->show();
        window->activateWindow();
        // Lets the showing and activation be handled before the key is sent.
        QApplication::processEvents();
        QTest::keyClick(window, Qt::Key_F1);
        // Hidden again so that the next window can take the activation; the topics are then
        // recorded in the order of the list.
        window->hide();
    }
    EXPECT_EQ(help.topics, (std::vector<int>{HelpTopic::ReferenceChart, HelpTopic::MidiTest, HelpTopic::About}));
}

}

namespace {

TEST_F(MidiTestFixture, InputsAreListedAsTheyComeAndGoAndTheSwitchTurnsThemOff)
{
    FakeMidiPorts ports;
    ports.present = {QStringLiteral("Tastiera USB")};
    // Declared before the dialog, so the dialog is destroyed first; mm keeps only a pointer to
    // this local object.
    MidiInput input(ports);
    input.start();
    mm.setMidiInput(&input);
    auto dialog = open();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Label3"))->text(), "Ingressi MIDI");
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstMidiIn"));
    auto* use = dialog->findChild<QCheckBox*>(QStringLiteral("chkMidiIn"));
    // Both pointers are used below, so a missing widget must end the test here.
    ASSERT_TRUE(list && use);
    EXPECT_EQ(use->text(), "Usa la tastiera MIDI");
    EXPECT_TRUE(use->isChecked());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Tastiera USB");

    // Plugged in while the dialog is open: the list has to follow by itself, without being
    // reopened.
    ports.plug(QStringLiteral("Pianoforte digitale"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Pianoforte digitale");
    ports.unplug(QStringLiteral("Tastiera USB"));
    ports.unplug(QStringLiteral("Pianoforte digitale"));
    // Both inputs are gone, and the one row left is a placeholder; the list is disabled so that it
    // cannot be taken for a device.
    ASSERT_EQ(list->count(), 1);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(list->item(0)->text(), "Nessuna tastiera MIDI collegata");

    use->click();
    EXPECT_FALSE(input.isEnabled());
    // For the run: a later opening shows it still off.
    dialog->close();
    // A new dialog is built, so the unchecked box can only come from the input's own state, not
    // from the old widget.
    dialog = open();
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("chkMidiIn"))->isChecked());
}

TEST_F(MidiTestFixture, WithoutAnInputTheSwitchIsDisabled)
{
    // No setMidiInput call comes before this, so mm has no input to switch.
    auto dialog = open();
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("chkMidiIn"))->isEnabled());
    EXPECT_FALSE(dialog->findChild<QListWidget*>(QStringLiteral("lstMidiIn"))->isEnabled());
}

}

namespace {

// External ports as the program drives them, each one's writes logged under its name.
class LoggedPorts final : public MidiDevices {
public:
    // What one port received: each write as its own message, and whether it was closed.
    struct Port {
        std::vector<std::vector<unsigned char>> written;
        bool closed = false;
    };
    explicit LoggedPorts(const Clock& clock) : m_clock(clock) {}
    int count() override { return 2; }
    QString name(int id) override { return id < 0 ? QStringLiteral("Sintetizzatore interno") : QStringLiteral("Porta %1").arg(id); }
    std::unique_ptr<MidiOutput> open(int id, int& error) override
    {
        error = MidiError::Ok;
        // Each opening starts an empty log. The writer keeps a reference to this entry, which
        // stays valid because std::map does not move its elements when others are added.
        ports[id] = Port{};
        // The bytes pass through PortOutput, so the log holds what reaches the port and not what
        // the dialog asked for. Time comes from the test's clock.
        return std::make_unique<PortOutput>(std::make_unique<Writer>(ports[id]), [this] { return m_clock.now(); });
    }
    // Keys the port was told to sound and was not told to end.
    std::set<std::pair<int, int>> sounding(int id) const
    {
        // Replays the log as pairs of channel and key: 90 45 64 adds {0, 69}.
        std::set<std::pair<int, int>> on;
        for (const auto& m : ports.at(id).written) {
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] != 0)
                on.insert({m[0] & 0x0F, m[1]});
            else if (m.size() == 3 && ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90))
                on.erase({m[0] & 0x0F, m[1]});
            else if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 123)
                std::erase_if(on, [&](const auto& k) { return k.first == (m[0] & 0x0F); });
        }
        return on;
    }
    // Entries stay after a port is closed, so a test can still examine what it was sent.
    std::map<int, Port> ports;

private:
    class Writer final : public MidiPortWriter {
    public:
        explicit Writer(Port& port) : m_port(port) {}
        int write(const unsigned char* bytes, size_t size) override
        {
            // Copies the bytes, since the pointer belongs to the caller.
            m_port.written.emplace_back(bytes, bytes + size);
            return MidiError::Ok;
        }
        void closePort() override { m_port.closed = true; }

    private:
        Port& m_port;
    };
    const Clock& m_clock;
};

// "Test (La)" on one port, then another port chosen: the A ends on the first.
TEST(MidiTestPorts, ChoosingAnotherDeviceEndsTheTestNoteOnTheOldOne)
{
    VirtualClock clock;
    RecordingSound sound{clock};
    LoggedPorts ports{clock};
    RecordingMessages messages;
    RecordingHelp help;
    Settings settings;
    FunzioniMM mm{settings, ports, sound, sound, clock, messages};
    FrmMidiTest dialog(mm, help);
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("LstMidiDev");
    const auto choose = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // Channel 0, key 69: the A that cmdTest plays.
    const std::set<std::pair<int, int>> theA{{0, 69}};
    // Rows are one ahead of ids. The first pass goes from the built-in synthesizer (row 0) to port
    // 0 (row 1), the second from port 0 to port 1 (row 2).
    for (int from : {-1, 0}) {
        choose(from + 1);
        QTest::mouseClick(dialog.findChild<QPushButton*>("cmdTest"), Qt::LeftButton);
        // Proves the note was sounding; otherwise the empty set expected below would show nothing.
        ASSERT_EQ(ports.sounding(from), theA) << "device " << from;
        choose(from + 2);
        EXPECT_TRUE(ports.ports.at(from).closed) << "device " << from;
        EXPECT_TRUE(ports.sounding(from).empty()) << "the A still sounds on device " << from;
        // The note must not move along to the newly chosen device either.
        EXPECT_TRUE(ports.sounding(from + 1).empty()) << "device " << from + 1;
    }
    EXPECT_TRUE(messages.texts.isEmpty());
}

}
