#include "mainwindow.h"

#include "resources/buttoncolour.h"
#include "core/clock.h"
#include "drill/drillpanel.h"
#include "dialogs/frmabout.h"
#include "composer/frmcomposer.h"
#include "eartraining/frminto.h"
#include "dialogs/frmmiditest.h"
#include "dialogs/frmoptions.h"
#include "sound/funzionimm.h"
#include "core/helpkey.h"
#include "core/helpservice.h"
#include "core/messageservice.h"
#include "metronome/metronomepanel.h"
#include "resources/scrollingcontent.h"
#include "core/settings.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(FunzioniMM& mm, HelpService& help, const QString& soundFolder, QWidget* parent)
    : QMainWindow(parent)
    , m_mm(mm)
    , m_helpService(help)
    , m_soundFolder(soundFolder)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Esercizi di Pentaro"));

    auto* central = new QWidget(this);
    m_drill = new DrillPanel(mm, central);
    m_cmdEsci = new QPushButton(QStringLiteral("Esci"), central);
    m_cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    m_cmdEsci->setFocusPolicy(Qt::TabFocus);
    paintButtonColour(m_cmdEsci, DrillPanel::kEsciColour);
    m_cmdEsci->setMinimumHeight(36);
    connect(m_cmdEsci, &QPushButton::clicked, this, &QWidget::close);

    m_metro = new MetronomePanel(mm.settings(), mm, mm.clock(), central);
    m_metro->setObjectName(QStringLiteral("frmMetro"));
    m_metro->setRunningColour(DrillPanel::kAnswerColours[0]);
    m_metro->setIdleColour(DrillPanel::kEsciColour);
    m_metro->setHelpService(m_helpService);
    connect(m_metro, &MetronomePanel::runningChanged, this, &MainWindow::refreshActions);
    // Hiding the panel sets the help topic to 2; the Metronomo item sets it to 8 when it shows the
    // panel.
    connect(m_metro, &MetronomePanel::closeRequested, this, [this] {
        m_helpTopic = 2;
        m_metro->hide();
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_metro);
    bottom->addStretch(1);
    bottom->addWidget(m_cmdEsci, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_drill, 1);
    layout->addLayout(bottom);
    // On a screen smaller than the window the controls scroll instead of falling off it.
    auto* scroll = new ScrollingContent(this);
    scroll->setWidget(central);
    setCentralWidget(scroll);

    // Has to precede the refreshActions() call below, which dereferences the menus created here.
    buildMenus();
    // The topic is passed as a function, so the key can follow later changes of m_helpTopic.
    bindHelpKey(*this, m_helpService, [this] { return m_helpTopic; });
    // At most 92% of the free screen area in each direction: 1024 x 768 free gives about 942 x
    // 707.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(QSize(1040, 760).boundedTo(screen->availableSize() * 0.92));
    connect(m_drill, &DrillPanel::runningChanged, this, &MainWindow::drillRunningChanged);

    // Loading: the program-wide defaults, then the drill's and the metronome's own.
    m_metro->hide();
    // Only stored here; firstActivation() sends it to the device once the output is open.
    m_mm.settings().Instrument = 16;
    m_drill->load(m_soundFolder);
    m_metro->initialiseDefaults();
    m_firstActivation = true;
    refreshActions();
}

// Registers the action under its object name, which is how refreshActions() finds it. Names must
// be unique: a second action with the same name would replace the first in the map, and the first
// would no longer be locked or unlocked.
QAction* MainWindow::addItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    m_actions[action->objectName()] = action;
    return action;
}

void MainWindow::buildMenus()
{
    m_f1 = menuBar()->addMenu(QStringLiteral("&File"));
    m_f1->setObjectName(QStringLiteral("f1"));
    connect(addItem(m_f1, QStringLiteral("Esci"), "Esci", QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered,
            this, &QWidget::close);

    m_es = menuBar()->addMenu(QStringLiteral("&Esercizi"));
    m_es->setObjectName(QStringLiteral("es"));
    addItem(m_es, QStringLiteral("Pentaro"), "mnuLettura");
    m_es->addSeparator();
    connect(addItem(m_es, QStringLiteral("Intonazione"), "Intonazione", QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, [this] { openEarTraining(3, false, false); });
    m_es->addSeparator();
    connect(addItem(m_es, QStringLiteral("Riconoscimento intervallo"), "mnuRint", QKeySequence(Qt::CTRL | Qt::Key_I)),
            &QAction::triggered, this, [this] { openEarTraining(5, true, false); });
    m_es->addSeparator();
    connect(addItem(m_es, QStringLiteral("Riconoscimento tipo accordo"), "mnuRac", QKeySequence(Qt::CTRL | Qt::Key_T)),
            &QAction::triggered, this, [this] { openEarTraining(7, false, true); });
    m_es->addSeparator();
    connect(addItem(m_es, QStringLiteral("Composizione Melodie"), "mnuComposer", QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, [this] {
                // A new composer for each opening, destroyed when its exec() returns, unlike the
                // ear-training dialog, which is kept.
                FrmComposer composer(m_mm, m_helpService, this);
                composer.exec();
            });
    m_es->addSeparator();
    connect(addItem(m_es, QStringLiteral("Promemoria"), "mnuPromemoria", QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, [this] { FrmOptions(m_helpService, this).exec(); });

    m_opzioni = menuBar()->addMenu(QStringLiteral("&Opzioni"));
    m_opzioni->setObjectName(QStringLiteral("Opzioni"));
    connect(addItem(m_opzioni, QStringLiteral("Metronomo"), "mnuMetro", QKeySequence(Qt::CTRL | Qt::Key_M)),
            &QAction::triggered, this, [this] {
                m_helpTopic = 8;
                m_metro->showAndFocus();
            });
    m_opzioni->addSeparator();
    // An action group is exclusive by default, so checking one naming style unchecks the other.
    auto* names = new QActionGroup(this);
    QAction* italian = addItem(m_opzioni, QStringLiteral("Do,Re,Mi..."), "Nominote1", QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction* letters = addItem(m_opzioni, QStringLiteral("C,D,E..."), "Nominote2", QKeySequence(Qt::CTRL | Qt::Key_C));
    for (QAction* a : {italian, letters}) {
        a->setCheckable(true);
        names->addAction(a);
    }
    // setChecked() does not emit triggered, so this marks the item without calling the drill.
    italian->setChecked(true);
    connect(italian, &QAction::triggered, this, [this] { m_drill->setNamingStyle(NamingStyle::Italian); });
    connect(letters, &QAction::triggered, this, [this] { m_drill->setNamingStyle(NamingStyle::Letters); });
    m_opzioni->addSeparator();

    QAction* generic = addItem(m_opzioni, QStringLiteral("Suono Generico"), "Suono1", QKeySequence(Qt::CTRL | Qt::Key_N));
    generic->setCheckable(true);
    // This item belongs to no group, so clicking it while checked would uncheck it; the handler
    // checks it again.
    connect(generic, &QAction::triggered, this, [this, generic] {
        m_drill->setNoteSound(false);
        generic->setChecked(true);
    });
    QMenu* noteSound = m_opzioni->addMenu(QStringLiteral("Suono Nota"));
    noteSound->menuAction()->setObjectName(QStringLiteral("Suono2"));
    // A submenu's action does not come from addItem(), so it is registered by hand to be locked
    // with the rest.
    m_actions[QStringLiteral("Suono2")] = noteSound->menuAction();
    // Opening the submenu is enough to switch to the note sound, even if no instrument is then
    // picked.
    connect(noteSound, &QMenu::aboutToShow, this, [this, generic] {
        m_drill->setNoteSound(true);
        generic->setChecked(false);
    });
    connect(addItem(noteSound, QStringLiteral("Organo"), "mnuOrgano"), &QAction::triggered, this,
            [this] { m_mm.SetInstrument(16); });
    connect(addItem(noteSound, QStringLiteral("Pianoforte"), "mnuPiano"), &QAction::triggered, this,
            [this] { m_mm.SetInstrument(0); });
    m_opzioni->addSeparator();

    auto* modes = new QActionGroup(this);
    QAction* normale = addItem(m_opzioni, QStringLiteral("Normale"), "mnuNormale", QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* automatico =
        addItem(m_opzioni, QStringLiteral("Automatico"), "mnuAutomatico", QKeySequence(Qt::CTRL | Qt::Key_A));
    for (QAction* a : {normale, automatico}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    normale->setChecked(true);
    connect(normale, &QAction::triggered, this, [this] { m_drill->setNormalMode(); });
    connect(automatico, &QAction::triggered, this, [this] { m_drill->setAutomaticMode(); });
    m_opzioni->addSeparator();
    connect(addItem(m_opzioni, QStringLiteral("MIDI Test ..."), "mnuMidiTest"), &QAction::triggered, this,
            [this] { FrmMidiTest(m_mm, m_helpService, this).exec(); });

    m_help = menuBar()->addMenu(QStringLiteral("&?"));
    m_help->setObjectName(QStringLiteral("Help"));
    connect(addItem(m_help, QStringLiteral("Aiuto"), "mnuAiuto"), &QAction::triggered, this,
            [this] { m_helpService.showTopic(m_helpTopic); });
    connect(addItem(m_help, QStringLiteral("Versione"), "mnuVersione"), &QAction::triggered, this,
            [this] { FrmAbout(m_helpService, this).exec(); });
}

// Menu items follow from what is running: a locked menu takes its items' shortcuts with it.
void MainWindow::refreshActions()
{
    const bool locked = m_drillRunning || m_mm.settings().MetronomeRunning;
    // The help menu is left out, so help stays reachable while a drill or the metronome runs.
    for (QMenu* menu : {m_f1, m_es, m_opzioni})
        menu->menuAction()->setEnabled(!locked);
    for (auto& [name, action] : m_actions) {
        bool enabled = true;
        // Applies the same exception to the help menu's own items.
        if (action != m_help->menuAction() && !m_help->actions().contains(action))
            enabled = !locked;
        // During the intro these two are off even though nothing counts as running.
        if (m_introRunning && (name == QLatin1String("mnuRint") || name == QLatin1String("Intonazione")))
            enabled = false;
        action->setEnabled(enabled);
    }
    m_cmdEsci->setEnabled(!locked && !m_introRunning);
}

// Stores the choice in the shared settings before the dialog runs. A false argument leaves its
// request flag as it is and does not clear an earlier request.
void MainWindow::openEarTraining(qint32 mode, bool intervalDrill, bool chordDrill)
{
    Settings& s = m_mm.settings();
    s.EarTrainingMode = mode;
    if (intervalDrill)
        s.RequestIntervalDrill = true;
    if (chordDrill)
        s.RequestChordDrill = true;
    // Created at the first opening; it keeps its fields until the program ends.
    if (!m_frmInto)
        m_frmInto = new FrmInto(m_mm, m_helpService, this);
    m_frmInto->exec();
}

void MainWindow::drillRunningChanged(bool running)
{
    m_drillRunning = running;
    refreshActions();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // This event also arrives when the window loses activation, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        scheduleFirstActivation();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Once the start-up sequence has been scheduled, showing the window again does not ask for it
    // a second time.
    if (m_firstActivation) {
        // Ask for the focus (without a window manager nobody else gives it), and start
        // anyway if the window still does not become active.
        activateWindow();
        QTimer::singleShot(kActivationGrace, this, [this] { scheduleFirstActivation(); });
    }
}

// Reached from both changeEvent() and the grace timer. The flag is cleared before the call is
// queued, so whichever comes second returns at once and the intro plays only once.
void MainWindow::scheduleFirstActivation()
{
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    // A zero timer lets the current event handler return first; firstActivation() takes over two
    // seconds and should not run inside it.
    QTimer::singleShot(0, this, &MainWindow::firstActivation);
}

// Plays the intro with the drill's start button and part of the menus disabled, then opens the
// MIDI output. The settings report whether the tune could be opened; if not, playing and closing
// are skipped but the wait and the rest still happen.
void MainWindow::firstActivation()
{
    Settings& s = m_mm.settings();
    m_mm.OpenMidiFile(m_soundFolder + QStringLiteral("ap.mid"));
    if (!s.MidiFileOpenFailed)
        m_mm.PlayMidiFile();
    m_mm.clock().processEvents();
    m_introRunning = true;
    m_drill->startButton()->setEnabled(false);
    refreshActions();
    // Paints immediately, so the disabled controls are on screen before the wait begins.
    repaint();
    m_mm.Wait(2.2);
    m_introRunning = false;
    m_drill->startButton()->setEnabled(true);
    refreshActions();
    // The tune is closed before the output is opened below.
    if (!s.MidiFileOpenFailed)
        m_mm.CloseMidiFile();
    // Opens an output only if none is open yet, and sends the stored instrument only if opening
    // succeeded.
    if (s.MidiOutHandle == 0 && m_mm.MidiOpen(-1))
        m_mm.ProgramChange(s.Instrument);
    // The callback is optional, and an empty text means there is nothing to report.
    if (m_startupProblem) {
        const QString problem = m_startupProblem();
        if (!problem.isEmpty())
            m_mm.messages().inform(problem);
    }
    m_drill->startButton()->setFocus();
}

// Refuses to close while the metronome runs, matching the disabled Esci button. Otherwise it ends
// an automatic drill first and closes the MIDI output after that.
void MainWindow::closeEvent(QCloseEvent* event)
{
    Settings& s = m_mm.settings();
    if (s.MetronomeRunning) {
        event->ignore();
        return;
    }
    // A running automatic drill loops inside Start's click: end it so the loop returns.
    // A normal run needs nothing: its silencing would only report a missing device.
    if (m_drill->state().DrillRunning && m_drill->state().Mode == DrillMode::Automatico)
        m_drill->StopDrill();
    s.MetronomeRunning = false;
    // A zero handle means no output is open, so there is nothing to close.
    if (s.MidiOutHandle != 0)
        m_mm.MidiClose();
    event->accept();
}
