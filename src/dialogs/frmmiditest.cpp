/*
 * Lets the user pick a MIDI output and an instrument, sound a test note, and see and enable the
 * MIDI keyboards. The constructor wires the widgets; each opening then lists the outputs again,
 * opens the first one and sends it the current instrument. Choosing another entry repeats the open
 * and the program change in that order. The instrument lives in the settings shared through
 * FunzioniMM, so the dialog reads it from there instead of keeping its own copy. Closing silences
 * the test note if an output is open.
 */
#include "frmmiditest.h"

#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"
#include "sound/funzionimm.h"
#include "core/helpkey.h"
#include "core/helptopics.h"
#include "sound/midiinput.h"
#include "sound/midioutput.h"
#include "resources/scrollingcontent.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Each list entry carries its device id, because the row number cannot stand for it: the list
// starts with id -1 and skips devices without a name.
constexpr int kDeviceIdRole = Qt::UserRole;

QLabel* colouredLabel(const QString& text, const char* name, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    setBackgroundColour(label, colour);
    label->setMargin(3);
    return label;
}

QPushButton* colouredButton(const QString& text, const char* name, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // QDialog makes its push buttons auto-default; switching that off keeps Return from pressing
    // one of them by accident, such as sounding the test note.
    button->setAutoDefault(false);
    paintButtonColour(button, colour);
    return button;
}
}

FrmMidiTest::FrmMidiTest(FunzioniMM& mm, HelpService& help, QWidget* parent)
    : QDialog(parent)
    , m_mm(mm)
{
    setObjectName(QStringLiteral("frmMidiTest"));
    setWindowTitle(QStringLiteral("MIDI Test"));
    setBackgroundColour(this, QColor(255, 255, 192));

    m_label1 = colouredLabel(QStringLiteral("Dispositivi MIDI trovati"), "Label1", QColor(255, 224, 192), this);
    m_lstMidiDev = new QListWidget(this);
    m_lstMidiDev->setObjectName(QStringLiteral("LstMidiDev"));
    m_lblDevID = colouredLabel(QString(), "lblDevID", QColor(192, 255, 192), this);

    m_label2 = new QLabel(QStringLiteral("Cambia strumento"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_instrS = new QScrollBar(Qt::Horizontal, this);
    m_instrS->setObjectName(QStringLiteral("InstrS"));
    m_instrS->setRange(0, kHighestInstrument);
    // Set before valueChanged is connected below, so building the dialog does not touch the shared
    // instrument.
    m_instrS->setValue(16);
    m_instrS->setMinimumWidth(180);
    m_lblInstr = new QLabel(QStringLiteral("0"), this);
    m_lblInstr->setObjectName(QStringLiteral("lblInstr"));
    m_lblInstr->setMinimumWidth(32);

    m_cmdTest = colouredButton(QStringLiteral("Test (La)"), "cmdTest", QColor(255, 153, 0), this);
    m_cmdOff = colouredButton(QStringLiteral("Off"), "cmdOff", QColor(255, 153, 0), this);
    m_cmdChiudi = colouredButton(QStringLiteral("Chiudi"), "cmdChiudi", QColor(192, 192, 255), this);

    m_label3 = colouredLabel(QStringLiteral("Ingressi MIDI"), "Label3", QColor(255, 224, 192), this);
    m_lstMidiIn = new QListWidget(this);
    m_lstMidiIn->setObjectName(QStringLiteral("lstMidiIn"));
    m_lstMidiIn->setSelectionMode(QAbstractItemView::NoSelection);
    m_lstMidiIn->setFocusPolicy(Qt::NoFocus);
    m_lstMidiIn->setMaximumHeight(72);
    m_chkMidiIn = new QCheckBox(QStringLiteral("Usa la tastiera MIDI"), this);
    m_chkMidiIn->setObjectName(QStringLiteral("chkMidiIn"));
    // There may be no MIDI input object; the check box is then disabled and the list shows its
    // "none connected" entry.
    if (MidiInput* input = m_mm.midiInput()) {
        // The box takes the current state before toggled is connected, so showing it does not call
        // setEnabled.
        m_chkMidiIn->setChecked(input->isEnabled());
        connect(m_chkMidiIn, &QCheckBox::toggled, input, &MidiInput::setEnabled);
        connect(input, &MidiInput::sourcesChanged, this, &FrmMidiTest::showInputs);
        showInputs(input->sources());
    } else {
        m_chkMidiIn->setEnabled(false);
        showInputs({});
    }

    // itemClicked covers the mouse only; the event filter installed next adds the keyboard.
    connect(m_lstMidiDev, &QListWidget::itemClicked, this, &FrmMidiTest::deviceChosen);
    m_lstMidiDev->installEventFilter(this);
    connect(m_instrS, &QScrollBar::valueChanged, this, &FrmMidiTest::instrumentChanged);
    // Off and done() release the note with the same first argument and key as here; change all
    // three together.
    connect(m_cmdTest, &QPushButton::clicked, this, [this] { m_mm.NoteOn(1, kTestKey, 100); });
    connect(m_cmdOff, &QPushButton::clicked, this, [this] { m_mm.NoteOff(1, kTestKey); });
    connect(m_cmdChiudi, &QPushButton::clicked, this, &QDialog::accept);

    auto* instrument = new QHBoxLayout;
    instrument->addWidget(m_instrS, 1);
    instrument->addWidget(m_lblInstr);
    auto* right = new QVBoxLayout;
    right->addWidget(m_label2);
    right->addLayout(instrument);
    right->addSpacing(12);
    auto* test = new QHBoxLayout;
    test->addWidget(m_cmdTest);
    test->addWidget(m_cmdOff);
    right->addLayout(test);
    right->addStretch(1);
    right->addWidget(m_cmdChiudi);
    auto* left = new QVBoxLayout;
    left->addWidget(m_label1);
    left->addWidget(m_lstMidiDev, 1);
    left->addWidget(m_lblDevID);
    left->addSpacing(6);
    left->addWidget(m_label3);
    left->addWidget(m_lstMidiIn);
    left->addWidget(m_chkMidiIn);
    auto* layout = new QHBoxLayout;
    layout->addLayout(left, 3);
    layout->addSpacing(8);
    layout->addLayout(right, 2);
    ScrollingContent::install(this, layout, ScrollingContent::Sizing::Resizable);
    resize(560, 380);

    bindHelpKey(*this, help, HelpTopic::MidiTest);
}

QString FrmMidiTest::deviceIdText(int id)
{
    return QStringLiteral("Dev. ID: ") + QString::number(id);
}

void FrmMidiTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not rebuild the list and reopen the first device over the user's choice.
    if (!event->spontaneous())
        activation();
}

// The ports are listed afresh at every opening, so a device plugged in meanwhile shows up.
void FrmMidiTest::activation()
{
    MidiDevices& devices = m_mm.devices();
    m_lstMidiDev->clear();
    const auto add = [this](int id, const QString& name) {
        if (name.isEmpty())
            return;  // a device whose name cannot be read is left out
        auto* item = new QListWidgetItem(name, m_lstMidiDev);
        item->setData(kDeviceIdRole, id);
    };
    // Id -1 is asked for separately because the loop covers only 0 to count - 1: with two ports
    // the ids tried are -1, 0 and 1.
    add(-1, devices.name(-1));
    const int ports = devices.count();
    for (int id = 0; id < ports; ++id)
        add(id, devices.name(id));

    m_lstMidiDev->setEnabled(m_lstMidiDev->count() > 0);
    // With the focus the list would mark its first entry as if it had been chosen.
    m_cmdTest->setFocus();
    if (m_lstMidiDev->count() == 0) {
        m_lblDevID->setText(QStringLiteral("Dev. ID: nessun dispositivo"));
        // Nothing is opened and no instrument is sent when the list is empty.
        return;
    }
    const qint32 instrument = m_mm.settings().Instrument;
    // Read from the entry rather than assumed to be -1, since that device is left out if it has no
    // name.
    const int first = m_lstMidiDev->item(0)->data(kDeviceIdRole).toInt();
    m_lblDevID->setText(deviceIdText(first));
    // Written by hand because the bar's signal is blocked below. It shows the true instrument even
    // where the bar has to stop short: 127 leaves the bar at 125 and the label at 127.
    m_lblInstr->setText(QString::number(instrument));
    {
        // Showing the program-wide instrument must not change it (the bar stops at 125).
        const QSignalBlocker quiet(m_instrS);
        m_instrS->setValue(instrument);
    }
    // The output is opened before the program change, so that the instrument goes to the device
    // just selected.
    m_mm.MidiOpen(first);
    m_mm.ProgramChange(instrument);
}

// The keyboards connected now; the list follows them while the dialog is open.
void FrmMidiTest::showInputs(const QStringList& sources)
{
    m_lstMidiIn->clear();
    m_lstMidiIn->addItems(sources);
    // The placeholder is an ordinary entry, so the list is disabled along with it; a later call
    // with sources clears it and enables the list again.
    if (sources.isEmpty())
        m_lstMidiIn->addItem(QStringLiteral("Nessuna tastiera MIDI collegata"));
    m_lstMidiIn->setEnabled(!sources.isEmpty());
}

void FrmMidiTest::deviceChosen(QListWidgetItem* item)
{
    // currentItem() is null while the list has no current entry, so Return can arrive here without
    // one.
    if (!item)
        return;
    const int id = item->data(kDeviceIdRole).toInt();
    m_lblDevID->setText(deviceIdText(id));
    m_mm.MidiOpen(id);
    // The bar's value, unless another window chose an instrument past the bar's end.
    m_mm.ProgramChange(m_mm.settings().Instrument);
}

void FrmMidiTest::instrumentChanged(int value)
{
    // Runs when the bar's value changes, except while activation() blocks its signals; this is
    // where the dialog changes the shared instrument.
    m_mm.SetInstrument(value);
    m_lblInstr->setText(QString::number(value));
}

// Return on the list chooses the entry under the cursor, as a click does.
bool FrmMidiTest::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lstMidiDev && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            deviceChosen(m_lstMidiDev->currentItem());
            // Returning true consumes the key, so neither the list nor the dialog handles it as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's accept() and reject() both end here, so Chiudi, Escape and the window's close button
// all silence the test note. The output itself is not closed here.
void FrmMidiTest::done(int result)
{
    // With no output open there is nothing to silence, and no error worth a message box.
    if (m_mm.settings().MidiOutHandle != 0)
        m_mm.NoteOff(1, kTestKey);
    QDialog::done(result);
}
