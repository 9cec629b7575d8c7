#include "metronomepanel.h"
#include "resources/buttoncolour.h"

#include "core/clock.h"
#include "frmconfmetro.h"
#include "sound/funzionimm.h"
#include "resources/clicklabel.h"
#include "core/helpkey.h"
#include "core/helptopics.h"
#include "metrolamp.h"
#include "metronomeengine.h"
#include "core/settings.h"
#include "volumebar.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kDouble = QStringLiteral("Clicca per raddoppiare la velocità");
const QString kHalve = QStringLiteral("Clicca per dimezzare la velocità");
// How long one wait lasts while there is no output to tick into; stop ends it at once.
constexpr double kSilentWait = 3600.0;
constexpr int kBigButton = 36;
constexpr int kSmallButton = 30;
constexpr int kCloseSize = 20;
constexpr int kLampSpacing = 4;

// A clickable label that looks it: raised frame, bold, centred, wide enough for `widest`.
void styleAsButton(QLabel* label, const QFont& font, const QString& widest)
{
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setMinimumSize(QFontMetrics(font).horizontalAdvance(widest) + 14, kSmallButton);
    label->setAutoFillBackground(true);
}

}

MetronomePanel::MetronomePanel(Settings& settings, FunzioniMM& mm, Clock& clock, QWidget* parent)
    : QFrame(parent)
    , m_s(settings)
    , m_mm(mm)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("frmMetro"));
    setWindowTitle(QStringLiteral("Metronomo"));

    // The panel keeps its own height; extra room in the window goes elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_box = new QGroupBox(QStringLiteral("Metronomo"), this);
    m_box->setObjectName(QStringLiteral("grpMetro"));
    auto* box = m_box;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    QFont bold = font();
    bold.setBold(true);

    m_cmdSSmetro = new QPushButton(QStringLiteral("S"), box);
    m_cmdSSmetro->setObjectName(QStringLiteral("cmdSSmetro"));
    m_cmdSSmetro->setToolTip(QStringLiteral("Start / Stop"));
    m_cmdSSmetro->setFixedSize(kBigButton, kBigButton);
    QFont big = bold;
    big.setPointSizeF(bold.pointSizeF() * 1.3);
    m_cmdSSmetro->setFont(big);
    setBackgroundColour(m_cmdSSmetro, m_idleColour);

    m_tempo = new QScrollBar(Qt::Horizontal, box);
    m_tempo->setObjectName(QStringLiteral("MetroTempoS"));
    m_tempo->setRange(MetronomeEngine::TempoMin, MetronomeEngine::TempoMax);
    m_tempo->setValue(MetronomeEngine::TempoInitial);
    m_tempo->setMinimumSize(200, 20);

    m_lblTempo = new QLabel(QString::number(MetronomeEngine::TempoInitial), box);
    m_lblTempo->setObjectName(QStringLiteral("lblTempo"));
    m_lblTempo->setFont(big);
    m_lblTempo->setAlignment(Qt::AlignCenter);
    // Room for the largest tempo shown (200 x2), so the row never shifts.
    m_lblTempo->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("400")) + 6);

    m_lblX12 = new ClickLabel(QStringLiteral("x1"), box);
    m_lblX12->setObjectName(QStringLiteral("lblX12"));
    m_lblX12->setToolTip(kDouble);
    styleAsButton(m_lblX12, bold, QStringLiteral("x2"));

    m_lblTs = new ClickLabel(QStringLiteral("2/4"), box);
    m_lblTs->setObjectName(QStringLiteral("lblTs"));
    m_lblTs->setToolTip(QStringLiteral("Clicca per scegliere il tempo"));
    styleAsButton(m_lblTs, bold, QStringLiteral("00/00"));

    m_cmdSetup = new QPushButton(QStringLiteral("C"), box);
    m_cmdSetup->setObjectName(QStringLiteral("cmdSetup"));
    m_cmdSetup->setToolTip(QStringLiteral("Configurazione personalizzata"));
    m_cmdSetup->setFixedSize(kSmallButton, kSmallButton);
    m_cmdSetup->setFont(bold);

    // Sits in the frame's top-right corner, placed by eventFilter().
    m_lblCloseMetro = new ClickLabel(QStringLiteral("x"), box);
    m_lblCloseMetro->setObjectName(QStringLiteral("lblCloseMetro"));
    m_lblCloseMetro->setToolTip(QStringLiteral("Chiudi"));
    m_lblCloseMetro->setFont(bold);
    m_lblCloseMetro->setAlignment(Qt::AlignCenter);
    m_lblCloseMetro->setFrameShape(QFrame::StyledPanel);
    m_lblCloseMetro->setFixedSize(kCloseSize, kCloseSize);
    m_lblCloseMetro->setAutoFillBackground(true);
    box->installEventFilter(this);

    m_volume = new VolumeBar(MetronomeEngine::VolumeMax, box);
    m_volume->setObjectName(QStringLiteral("MetroVol"));
    m_volume->setPageStep(10);
    m_volume->setVolume(MetronomeEngine::VolumeMax);
    m_volume->setMinimumSize(18, 66);

    m_label1 = new QLabel(QStringLiteral(" V"), box);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setToolTip(QStringLiteral("Volume"));
    m_label1->setFont(bold);

    // The row keeps the width of all 20 lamps, so the panel does not change size with
    // the pattern; hidden lamps take no room and the shown ones stay on the left.
    auto* lamps = new QWidget(box);
    auto* lampRow = new QHBoxLayout(lamps);
    lampRow->setContentsMargins(0, 0, 0, 0);
    lampRow->setSpacing(kLampSpacing);
    for (int i = 0; i < MetronomeEngine::MaxBeats; ++i) {
        auto* lamp = new MetroLamp(lamps);
        lamp->setObjectName(QStringLiteral("lblPuls%1").arg(i));
        lamp->setColour(MetronomeEngine::unlitColour());
        lamp->hide();
        lampRow->addWidget(lamp);
        m_lamps[size_t(i)] = lamp;
    }
    lampRow->addStretch();
    const QSize lamp = m_lamps[0]->sizeHint();
    lamps->setMinimumSize(MetronomeEngine::MaxBeats * lamp.width() + (MetronomeEngine::MaxBeats - 1) * kLampSpacing,
                          lamp.height());

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(m_cmdSSmetro);
    controls->addWidget(m_tempo, 1);
    controls->addWidget(m_lblTempo);
    controls->addWidget(m_lblX12);
    controls->addWidget(m_lblTs);
    controls->addWidget(m_cmdSetup);

    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    grid->addLayout(controls, 0, 0);
    grid->addWidget(lamps, 1, 0);
    grid->addWidget(m_volume, 0, 1, 2, 1);
    grid->addWidget(m_label1, 0, 2, 2, 1, Qt::AlignBottom | Qt::AlignLeft);
    grid->setColumnStretch(0, 1);

    connect(m_cmdSSmetro, &QPushButton::clicked, this, &MetronomePanel::startStopClicked);
    connect(m_tempo, &QScrollBar::valueChanged, this, &MetronomePanel::tempoChanged);
    connect(m_lblX12, &ClickLabel::clicked, this, &MetronomePanel::multiplierClicked);
    connect(m_lblTs, &ClickLabel::clicked, this, &MetronomePanel::timeSignatureClicked);
    connect(m_cmdSetup, &QPushButton::clicked, this, &MetronomePanel::openConfiguration);
    connect(m_lblCloseMetro, &ClickLabel::clicked, this, &MetronomePanel::closeRequested);
    // Dragging must set the volume; arrows, track clicks, the wheel and keys do too, so
    // the bar never shows a volume the ticks do not use.
    connect(m_volume, &VolumeBar::volumeChanged, this, [this](int volume) { m_s.MetronomeVolume = qint16(volume); });
}

bool MetronomePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_lblCloseMetro->move(m_box->width() - m_lblCloseMetro->width() - 4, 0);
    return QFrame::eventFilter(watched, event);
}

// While idle the colour is just remembered; start() applies it.
void MetronomePanel::setRunningColour(const QColor& colour)
{
    m_runningColour = colour;
    if (isRunning())
        setBackgroundColour(m_cmdSSmetro, colour);
}

void MetronomePanel::setIdleColour(const QColor& colour)
{
    m_idleColour = colour;
    if (!isRunning())
        setBackgroundColour(m_cmdSSmetro, colour);
}

void MetronomePanel::initialiseDefaults()
{
    m_s.TempoMultiplier = 1;
    m_s.BeatInterval = MetronomeEngine::beatInterval(m_tempo->value(), 1);
    m_lblTempo->setText(QString::number(m_tempo->value()));
    m_s.AccentPattern = QStringLiteral("ab");
    // Each choice is a position in the dialog's key list and must name the note beside it:
    // keysA()[8] is 76, keysB()[9] is 85 and keysC()[1] is 33.
    m_s.MetroChoiceA = 8;
    m_s.MetroNoteA = 76;
    m_s.MetroChoiceB = 9;
    m_s.MetroNoteB = 85;
    m_s.MetroChoiceC = 1;
    m_s.MetroNoteC = 33;
    m_s.TimeSignature = QStringLiteral("2/4");
    m_s.MetronomeVolume = 127;
    hideAllLamps();
    showBeatLights(m_s.AccentPattern);
}

bool MetronomePanel::isRunning() const
{
    return m_s.MetronomeRunning;
}

void MetronomePanel::showBeatLights(const QString& pattern)
{
    const int n = std::min<int>(int(pattern.size()), MetronomeEngine::MaxBeats);
    for (int i = 0; i < n; ++i) {
        m_lamps[size_t(i)]->setColour(MetronomeEngine::unlitColour());
        m_lamps[size_t(i)]->show();
    }
}

void MetronomePanel::clearBeatLights()
{
    // Only the lit lamp changes and repaints.
    for (MetroLamp* lamp : m_lamps)
        lamp->setColour(MetronomeEngine::unlitColour());
}

void MetronomePanel::hideAllLamps()
{
    for (MetroLamp* lamp : m_lamps) {
        lamp->setColour(MetronomeEngine::unlitColour());
        lamp->hide();
    }
}

void MetronomePanel::lightLamp(int index, const QColor& colour)
{
    if (index < 0 || index >= MetronomeEngine::MaxBeats)
        return;
    // The student must see the lamp together with the tick, not at the next event pass.
    m_lamps[size_t(index)]->setColour(colour, MetroLamp::Paint::Now);
}

void MetronomePanel::showAndFocus()
{
    show();
    m_cmdSSmetro->setFocus();
}

void MetronomePanel::startStopClicked()
{
    if (isRunning())
        stop();
    else
        start();
}

void MetronomePanel::start()
{
    if (isRunning())
        return;
    // With setup disabled the dialog cannot change the pattern while the loop is indexing it.
    m_cmdSetup->setEnabled(false);
    m_lblCloseMetro->setEnabled(false);
    setBackgroundColour(m_cmdSSmetro, m_runningColour);
    // Set before the signal, so a slot sees the new state and may even call stop(); the loop below
    // then does not begin.
    m_s.MetronomeRunning = true;
    // Tells runs apart: after a stop and a start within one event pass the flag is true again, and
    // only the changed number shows the old run that it is over.
    ++m_runId;
    emit runningChanged(true);

    // Started again from an event handled inside the loop (a stop and a start in one
    // pass, or a start during a closing message): the loop below ends its run and
    // begins the new one instead of nesting a second loop.
    if (m_loopActive)
        return;
    m_loopActive = true;
    while (isRunning()) {
        // Read again for each pass, so a run begun inside the last one gets its own number,
        // caption and lamps.
        const quint64 run = m_runId;
        m_lblTs->setText(m_s.TimeSignature);
        hideAllLamps();
        showBeatLights(m_s.AccentPattern);
        runLoop(m_s.AccentPattern, run);
    }
    m_loopActive = false;
}

void MetronomePanel::stop()
{
    if (!isRunning())
        return;
    m_cmdSetup->setEnabled(true);
    m_lblCloseMetro->setEnabled(true);
    // The loop is not interrupted here: it may be further up the call stack, and ends when control
    // returns to it.
    m_s.MetronomeRunning = false;
    setBackgroundColour(m_cmdSSmetro, m_idleColour);
    emit runningChanged(false);
}

void MetronomePanel::runLoop(const QString& pattern, quint64 run)
{
    const auto stopped = [this, run] { return !m_s.MetronomeRunning || m_runId != run; };
    BeatSchedule schedule(m_clock.now(), m_s.BeatInterval);
    const int beats = std::min<int>(int(pattern.size()), MetronomeEngine::MaxBeats);

    while (!stopped() && beats > 0) {
        for (int i = 0; i < beats; ++i) {
            m_clock.processEvents();
            if (stopped())
                break;
            MetronomeEngine::applyLevel(m_s, pattern[i]);
            if (m_s.MidiOutHandle == 0) {
                waitWhileSilent(run);
                schedule.restart(m_clock.now());
                continue;
            }
            const double due = schedule.nextDeadline(m_s.BeatInterval);
            // Both messages are handed over ahead of their moments and stamped with them:
            // the sound keeps the beat even when this thread wakes a little late. Neither
            // goes out earlier than the reset's lead, so the lamps still go dark before the
            // tick.
            const HandOver handOver = m_mm.handOver(m_clock).atMost(MetronomeEngine::ResetLead);
            const double reset = due - MetronomeEngine::ResetLead;
            handOver.waitFor(reset, stopped);
            if (stopped())
                break;
            m_mm.MidiResetAt(reset);
            m_clock.runEventsUntil(reset, stopped);
            clearBeatLights();
            handOver.waitFor(due, stopped);
            if (stopped())
                break;
            m_mm.NoteOnAt(MetronomeEngine::PercussionChannel, m_s.MetroTickNote, m_s.MetronomeVolume, due);
            // A stop from here on still lets this tick sound, as a stop noticed only at
            // the next beat would.
            m_clock.runEventsUntil(due, stopped);
            lightLamp(i, m_s.BeatLightColour);
            schedule.ticked(m_clock.now());
        }
    }
    if (beats == 0)
        waitWhileSilent(run);

    m_mm.NoteOn(MetronomeEngine::PercussionChannel, m_s.MetroNoteA, 0);
    m_mm.NoteOn(MetronomeEngine::PercussionChannel, m_s.MetroNoteB, 0);
    m_mm.NoteOn(MetronomeEngine::PercussionChannel, m_s.MetroNoteC, 0);
    clearBeatLights();
}

void MetronomePanel::waitWhileSilent(quint64 run)
{
    // Nothing to tick into: sleep on window events instead of spinning until stopped.
    const auto wake = [this, run] { return !m_s.MetronomeRunning || m_runId != run || m_s.MidiOutHandle != 0; };
    // A wait that runs its full 3600 seconds ends with nothing changed, hence the loop. A new run
    // or a reopened output ends it too, not just a stop.
    while (!wake())
        m_clock.runEventsUntil(m_clock.now() + kSilentWait, wake);
}

void MetronomePanel::tempoChanged()
{
    const int value = m_tempo->value();
    // With the slider at 90 and x2 the interval is 60 / 90 / 2 = 0.333 s and the label shows 180.
    // A running loop picks this up at its next deadline.
    m_s.BeatInterval = MetronomeEngine::beatInterval(value, m_s.TempoMultiplier);
    m_lblTempo->setText(QString::number(MetronomeEngine::shownTempo(value, m_s.TempoMultiplier)));
}

void MetronomePanel::multiplierClicked()
{
    // The label's text is the state: anything but "x1" counts as doubled and goes back to "x1".
    const bool doubling = m_lblX12->text() == u"x1";
    m_lblX12->setText(doubling ? QStringLiteral("x2") : QStringLiteral("x1"));
    m_lblX12->setToolTip(doubling ? kHalve : kDouble);
    m_s.TempoMultiplier = doubling ? 2 : 1;
    // The slider has not moved, so nothing else would recompute the interval and the shown tempo.
    tempoChanged();
}

void MetronomePanel::timeSignatureClicked()
{
    if (isRunning())
        return;
    hideAllLamps();
    // Steps from the caption on show, so a custom one such as "5/4" leads to "2/4" and "ab".
    const auto next = MetronomeEngine::nextTimeSignature(m_lblTs->text());
    m_lblTs->setText(next.caption);
    m_s.TimeSignature = next.caption;
    m_s.AccentPattern = next.pattern;
    showBeatLights(m_s.AccentPattern);
}

void MetronomePanel::openConfiguration()
{
    // The dialog edits the settings directly and exec() blocks until it closes. A new pattern and
    // signature reach the lamps and caption when start() next reads them.
    FrmConfMetro dialog(m_s, m_mm, this);
    if (m_help)
        bindHelpKey(dialog, *m_help, HelpTopic::MetronomeSetup);
    dialog.exec();
}
