#include "frminto.h"

#include "buttoncolour.h"
#include "clicklabel.h"
#include "funzionimm.h"
#include "helpkey.h"
#include "helpservice.h"
#include "instruments.h"
#include "midiinput.h"
#include "pianokeyboard.h"
#include "scrollingcontent.h"
#include "settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QColor kBackground{255, 224, 192};
const QColor kPrompt{255, 192, 128};
const QColor kPerc{255, 255, 128};
const QColor kOk{0, 192, 0};
const QColor kKo{255, 0, 0};
const QColor kReimposta{192, 192, 0};
const QColor kEsci{255, 192, 255};
const QColor kModeGlyph{255, 128, 0};
const QColor kConsonant{192, 255, 255};
const QColor kDissonantNumber{255, 255, 192};
const QColor kDissonantName{224, 224, 224};
const QColor kChordType{192, 255, 255};

// The interval table: upper and lower names with their indexes in the Label4 array.
struct IntervalNames {
    const char* upper;
    int upperIndex;
    const char* lower;
    int lowerIndex;
};
constexpr std::array<IntervalNames, 14> kIntervalNames = {{
    {nullptr, -1, "2 Dim", 19}, {nullptr, -1, "2 Min", 18}, {"2 Mag", 20, "3 Dim", 17},
    {"2 Ecc", 21, "3 Min", 16},  {"3 Mag", 22, "4 Dim", 15}, {"3 Ecc", 23, "4 Gius", 14},
    {"4 Ecc", 24, "5 Dim", 13},  {"5 Gius", 0, "6 Dim", 12}, {"5 Ecc", 1, "6 Min", 11},
    {"6 Mag", 2, "7 Dim", 10},   {"6 Ecc", 3, "7 Min", 9},   {"7 Mag", 4, "8 Dim", 8},
    {"7 Ecc", 5, "8 Gius", 7},   {"8 Ecc", 6, nullptr, -1},
}};

bool consonantName(const QString& name)
{
    static const QStringList names = {"2 Dim", "3 Min", "3 Mag", "4 Gius", "5 Gius", "6 Min", "6 Mag", "8 Gius"};
    return names.contains(name);
}

bool consonantNumber(int i)
{
    return i == 0 || i == 3 || i == 4 || i == 5 || i == 7 || i == 8 || i == 9 || i == 12;
}

void colourText(QWidget* w, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

ClickLabel* clickLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = named(new ClickLabel(text, parent), name);
    label->setAlignment(Qt::AlignCenter);
    label->setSecondClickCounts(false);
    return label;
}

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = named(new QLabel(text, parent), name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* button(const QString& text, const QString& name, const QColor& colour, QWidget* parent)
{
    auto* b = named(new QPushButton(text, parent), name);
    setBackgroundColour(b, colour);
    b->setMinimumHeight(30);
    // Enter, beside the keys that play the top notes, presses no button of this window but Start.
    b->setAutoDefault(false);
    return b;
}

void paintStartStop(QPushButton* b, bool running)
{
    b->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    setBackgroundColour(b, running ? EarColours::kStop : EarColours::kStart);
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

}

FrmInto::FrmInto(FunzioniMM& mm, HelpService& help, QWidget* parent)
    : QDialog(parent)
    , m_mm(mm)
    , m_help(help)
    , m_context(mm, *this)
    , m_note(m_context)
    , m_interval(m_context)
    , m_chord(m_context)
    , m_pc(PcKeyboard::kEarTraining,
           {.noteOn =
                [this](int note, int velocity) {
                    m_mm.NoteOn(1, qint16(note), qint16(velocity));
                    return m_mm.settings().LastMidiError == 0;
                },
            .noteOff = [this](int note) { m_mm.NoteOff(1, qint16(note)); },
            .show = [this](int note, bool lit) { ShowKey(note, lit); }})
{
    setObjectName(QStringLiteral("frmInto"));
    setWindowTitle(QStringLiteral("Riconoscimento altezza nota / intervallo / tipo accordo"));
    setModal(true);
    setBackgroundColour(this, kBackground);
    build();
    m_context.refresh = [this] { sync(); };
    m_keys.setScope(this);
    connect(&m_keys, &PhysicalKeyState::pressed, this, [this](PhysicalKey key) { m_pc.press(key); });
    connect(&m_keys, &PhysicalKeyState::released, this, [this](PhysicalKey key) { m_pc.release(key); });
    // A MIDI keyboard's key sounds as the computer keys do and counts as a click on that key.
    m_midiNotes = std::make_unique<MidiKeyboardNotes>(
        mm.midiInput(), this, [this](int key, int velocity) { midiKeyPressed(key, velocity); },
        [this](int key) { midiKeyReleased(key); });
}

FrmInto::~FrmInto() = default;

void FrmInto::build()
{
    m_menuBar = new QMenuBar(this);
    buildMenus();

    m_lblStep = plainLabel(EarTexts::kFirstLimit, QStringLiteral("lblStep"), this);
    setBackgroundColour(m_lblStep, kPrompt);
    colourText(m_lblStep, Qt::red);
    QFont promptFont = m_lblStep->font();
    promptFont.setBold(true);
    promptFont.setPointSizeF(promptFont.pointSizeF() * 1.15);
    m_lblStep->setFont(promptFont);
    m_lblStep->setMinimumHeight(34);
    m_lblStep->setMinimumWidth(330);
    m_lblStep->setWordWrap(true);

    auto* label2 = plainLabel(QStringLiteral("Risposte esatte"), QStringLiteral("Label2"), this);
    auto* label1 = plainLabel(QStringLiteral("Risposte errate"), QStringLiteral("Label1"), this);
    m_txtResatte = plainLabel(QStringLiteral("0"), QStringLiteral("txtResatte"), this);
    m_txtRerrate = plainLabel(QStringLiteral("0"), QStringLiteral("txtRerrate"), this);
    m_lblPerc = clickLabel(QStringLiteral("0"), QStringLiteral("lblPerc"), this);
    m_lblPerc->setToolTip(QStringLiteral("Percentuale risposte esatte"));
    m_lblPerc->setCursor(Qt::ArrowCursor);
    setBackgroundColour(m_lblPerc, kPerc);
    for (QLabel* l : {m_txtResatte, m_txtRerrate, static_cast<QLabel*>(m_lblPerc)}) {
        l->setMinimumSize(70, 24);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }
    m_lblOk = plainLabel({}, QStringLiteral("lblOk"), this);
    m_lblKo = plainLabel({}, QStringLiteral("lblKo"), this);
    setBackgroundColour(m_lblOk, kOk);
    setBackgroundColour(m_lblKo, kKo);
    for (QLabel* l : {m_lblOk, m_lblKo})
        l->setFixedSize(16, 10);

    auto* score = new QGridLayout;
    score->setVerticalSpacing(2);
    score->addWidget(m_lblOk, 0, 0, Qt::AlignHCenter);
    score->addWidget(m_lblKo, 0, 1, Qt::AlignHCenter);
    score->addWidget(label2, 1, 0);
    score->addWidget(label1, 1, 1);
    score->addWidget(m_txtResatte, 2, 0);
    score->addWidget(m_txtRerrate, 2, 1);
    score->addWidget(m_lblPerc, 2, 2);
    score->setRowMinimumHeight(0, 10);

    auto* promptRow = new QHBoxLayout;
    promptRow->addWidget(m_lblStep, 1);
    promptRow->addSpacing(12);
    promptRow->addLayout(score);

    m_img2 = new PianoKeyboard(this);
    // The keyboard holds the focus at opening, so a stray space or Enter presses no button.
    m_img2->setFocusPolicy(Qt::StrongFocus);
    m_img2->setMinimumSize(930, m_img2->heightForWidth(930));
    connect(m_img2, &PianoKeyboard::pressed, this, [this](int k) { m_img2->setKeyLit(k, true); });
    connect(m_img2, &PianoKeyboard::released, this, [this](int k) { m_img2->setKeyLit(k, false); });
    connect(m_img2, &PianoKeyboard::clicked, this, &FrmInto::keyClicked);
    connect(m_img2, &PianoKeyboard::middleCMarkDoubleClicked, this, [this] { m_pc.nextOctave(); });
    connect(m_lblPerc, &ClickLabel::doubleClicked, this, [this] { m_pc.nextOctave(); });

    m_intoStart = button(QStringLiteral("Start"), QStringLiteral("IntoStart"), EarColours::kStart, this);
    m_intoStart->setAutoDefault(true);  // it takes the focus once the reference is chosen
    m_cmdReimposta = button(QStringLiteral("Reimposta"), QStringLiteral("cmdReimposta"), kReimposta, this);
    m_cmdEsci = button(QStringLiteral("Chiudi"), QStringLiteral("cmdEsci"), kEsci, this);
    auto* label6 = clickLabel(QStringLiteral("Modo"), QStringLiteral("Label6"), this);
    label6->setToolTip(QStringLiteral("Clicca per cambiare modo"));
    setBackgroundColour(label6, EarColours::kStart);
    m_lblMod = clickLabel(QStringLiteral("o"), QStringLiteral("lblMod"), this);
    setBackgroundColour(m_lblMod, kModeGlyph);
    colourText(m_lblMod, Qt::white);
    for (QLabel* l : {static_cast<QLabel*>(label6), static_cast<QLabel*>(m_lblMod)})
        l->setMinimumSize(40, 26);
    for (QPushButton* b : {m_intoStart, m_cmdReimposta, m_cmdEsci})
        b->setMinimumWidth(90);
    connect(m_intoStart, &QPushButton::clicked, this, [this] { act([this] { m_note.startStop(); }); });
    connect(m_cmdReimposta, &QPushButton::clicked, this, [this] { act([this] { m_note.reimposta(); }); });
    connect(m_cmdEsci, &QPushButton::clicked, this, &QWidget::close);
    for (ClickLabel* l : {label6, m_lblMod})
        connect(l, &ClickLabel::clicked, this, [this] { act([this] { m_note.toggleMode(); }); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildChordPanel(), 0, Qt::AlignBottom);
    bottom->addSpacing(8);
    bottom->addWidget(label6, 0, Qt::AlignBottom);
    bottom->addWidget(m_lblMod, 0, Qt::AlignBottom);
    bottom->addSpacing(8);
    bottom->addWidget(m_intoStart, 0, Qt::AlignBottom);
    bottom->addWidget(m_cmdReimposta, 0, Qt::AlignBottom);
    bottom->addStretch(1);
    bottom->addWidget(buildInstrumentPanel(), 0, Qt::AlignBottom);
    bottom->addWidget(m_cmdEsci, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout;
    // A window of fixed size, as tall as the panels on screen need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(buildIntervalPanel());
    layout->addLayout(promptRow);
    layout->addWidget(m_img2, 1);
    layout->addLayout(bottom);
    ScrollingContent::install(this, layout, ScrollingContent::Sizing::Fixed);
    this->layout()->setMenuBar(m_menuBar);
}

QWidget* FrmInto::buildIntervalPanel()
{
    m_frmIntervalli = named(new QFrame(this), QStringLiteral("FrmIntervalli"));
    auto* grid = new QGridLayout(m_frmIntervalli);
    grid->setContentsMargins(0, 0, 0, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    auto* label5 = plainLabel(QStringLiteral("Semit."), QStringLiteral("Label5"), m_frmIntervalli);
    grid->addWidget(label5, 1, 0);
    auto nameLabel = [this](const char* text, int index) {
        const QString name = QString::fromLatin1(text);
        auto* l = plainLabel(name, QStringLiteral("Label4%1").arg(index), m_frmIntervalli);
        const bool consonant = consonantName(name);
        setBackgroundColour(l, consonant ? kConsonant : kDissonantName);
        colourText(l, consonant ? Qt::blue : Qt::red);
        l->setMinimumWidth(44);
        return l;
    };
    for (int i = 0; i < IntervalDrill::kIntervals; ++i) {
        const IntervalNames& names = kIntervalNames[size_t(i)];
        if (names.upper)
            grid->addWidget(nameLabel(names.upper, names.upperIndex), 0, i + 1);
        auto* semi = clickLabel(QString::number(i), QStringLiteral("LblSemi%1").arg(i), m_frmIntervalli);
        setBackgroundColour(semi, consonantNumber(i) ? kConsonant : kDissonantNumber);
        colourText(semi, Qt::blue);
        QFont f = semi->font();
        f.setBold(true);
        semi->setFont(f);
        semi->setMinimumHeight(24);
        m_lblSemi[size_t(i)] = semi;
        grid->addWidget(semi, 1, i + 1);
        // The number's background goes while the button is held.
        connect(semi, &ClickLabel::pressed, semi, [semi] { semi->setAutoFillBackground(false); });
        connect(semi, &ClickLabel::released, semi, [semi] { semi->setAutoFillBackground(true); });
        connect(semi, &ClickLabel::clicked, this, [this, i] { act([this, i] { m_interval.semitoneClicked(i); }); });
        if (names.lower)
            grid->addWidget(nameLabel(names.lower, names.lowerIndex), 2, i + 1);
        auto* bar = clickLabel({}, QStringLiteral("Il%1").arg(i), m_frmIntervalli);
        bar->setFixedHeight(6);
        m_il[size_t(i)] = bar;
        grid->addWidget(bar, 3, i + 1);
        connect(bar, &ClickLabel::clicked, this, [this, i] { act([this, i] { m_interval.barClicked(i); }); });
        if (i == 0)
            connect(bar, &ClickLabel::doubleClicked, this, [this] { act([this] { m_interval.firstBarDoubleClicked(); }); });
    }
    m_cmdIntStart = button(QStringLiteral("Start"), QStringLiteral("CmdIntStart"), EarColours::kStart, m_frmIntervalli);
    auto* label7 = clickLabel(QStringLiteral("Modo"), QStringLiteral("Label7"), m_frmIntervalli);
    label7->setToolTip(QStringLiteral("Clicca per cambiare modo"));
    setBackgroundColour(label7, EarColours::kStart);
    m_lblModo = clickLabel(QStringLiteral(":"), QStringLiteral("lblModo"), m_frmIntervalli);
    setBackgroundColour(m_lblModo, kModeGlyph);
    colourText(m_lblModo, Qt::white);
    m_lblModo->setMinimumWidth(36);
    grid->setColumnMinimumWidth(15, 8);
    grid->addWidget(m_cmdIntStart, 0, 16, 2, 2);
    grid->addWidget(label7, 2, 16);
    grid->addWidget(m_lblModo, 2, 17);
    connect(m_cmdIntStart, &QPushButton::clicked, this, [this] { act([this] { m_interval.startStop(); }); });
    for (ClickLabel* l : {label7, m_lblModo})
        connect(l, &ClickLabel::clicked, this, [this] { act([this] { m_interval.toggleMode(); }); });
    return m_frmIntervalli;
}

QWidget* FrmInto::buildChordPanel()
{
    m_frmRacc = named(new QFrame(this), QStringLiteral("frmRacc"));
    auto* grid = new QGridLayout(m_frmRacc);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    static const std::array<const char*, ChordDrill::kTypes> captions = {"Min", "Mag", "Dim", "Ecc"};
    for (int t = 0; t < ChordDrill::kTypes; ++t) {
        auto* type = clickLabel(QString::fromLatin1(captions[size_t(t)]), QStringLiteral("TipoAcc%1").arg(t), m_frmRacc);
        setBackgroundColour(type, kChordType);
        colourText(type, Qt::blue);
        type->setFrameShape(QFrame::Panel);
        type->setFrameShadow(QFrame::Raised);
        type->setMinimumSize(46, 28);
        QFont f = type->font();
        f.setBold(true);
        type->setFont(f);
        m_tipoAcc[size_t(t)] = type;
        auto* bar = clickLabel({}, QStringLiteral("EsclTa%1").arg(t), m_frmRacc);
        bar->setFixedHeight(6);
        m_esclTa[size_t(t)] = bar;
        grid->addWidget(type, 0, t);
        grid->addWidget(bar, 1, t);
        connect(type, &ClickLabel::clicked, this, [this, t] { act([this, t] { m_chord.typeClicked(t); }); });
        connect(bar, &ClickLabel::clicked, this, [this, t] { act([this, t] { m_chord.barClicked(t); }); });
    }
    m_comdRacStart = button(QStringLiteral("Start"), QStringLiteral("ComdRacStart"), EarColours::kStart, m_frmRacc);
    m_cmdRes = button(QStringLiteral("Reim"), QStringLiteral("cmdRes"), kReimposta, m_frmRacc);
    m_cmdRes->setToolTip(QStringLiteral("Reimposta intervallo"));
    // They come and go with the drill's state; the controls beside them stay where they are.
    for (QPushButton* b : {m_comdRacStart, m_cmdRes}) {
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
    }
    auto* modoVt = clickLabel(QStringLiteral("Modo"), QStringLiteral("lblModoVt"), m_frmRacc);
    modoVt->setToolTip(QStringLiteral("Clicca per cambiare modo"));
    setBackgroundColour(modoVt, EarColours::kStart);
    m_lblVt = clickLabel(QStringLiteral("VT"), QStringLiteral("lblVt"), m_frmRacc);
    setBackgroundColour(m_lblVt, kModeGlyph);
    colourText(m_lblVt, Qt::white);
    for (QWidget* w : {static_cast<QWidget*>(modoVt), static_cast<QWidget*>(m_lblVt)})
        w->setMinimumSize(40, 26);
    grid->setColumnMinimumWidth(4, 6);
    grid->addWidget(modoVt, 0, 5, 2, 1);
    grid->addWidget(m_lblVt, 0, 6, 2, 1);
    grid->addWidget(m_comdRacStart, 0, 7, 2, 1);
    grid->addWidget(m_cmdRes, 0, 8, 2, 1);
    connect(m_comdRacStart, &QPushButton::clicked, this, [this] { act([this] { m_chord.startStop(); }); });
    connect(m_cmdRes, &QPushButton::clicked, this, [this] { act([this] { m_chord.newRange(); }); });
    for (ClickLabel* l : {modoVt, m_lblVt})
        connect(l, &ClickLabel::clicked, this, [this] { act([this] { m_chord.toggleShowKeys(); }); });
    return m_frmRacc;
}

QWidget* FrmInto::buildInstrumentPanel()
{
    m_fr1 = named(new QFrame(this), QStringLiteral("Fr1"));
    m_fr1->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_fr1);
    grid->setContentsMargins(6, 4, 6, 4);
    m_instrS = named(new QScrollBar(Qt::Horizontal, m_fr1), QStringLiteral("InstrS"));
    m_instrS->setRange(0, 127);
    m_instrS->setValue(16);
    m_instrS->setMinimumWidth(160);
    m_lblInstr = plainLabel(QStringLiteral("16"), QStringLiteral("lblInstr"), m_fr1);
    m_lblInstr->setMinimumWidth(190);
    auto* ok = named(new QPushButton(QStringLiteral("Ok"), m_fr1), QStringLiteral("cmdOk"));
    ok->setAutoDefault(false);
    grid->addWidget(m_lblInstr, 0, 0);
    grid->addWidget(m_instrS, 1, 0);
    grid->addWidget(ok, 0, 1, 2, 1);
    connect(m_instrS, &QScrollBar::valueChanged, this, [this](int value) {
        m_mm.SetInstrument(value);
        m_lblInstr->setText(instrumentCaption(value));
    });
    connect(ok, &QPushButton::clicked, m_fr1, &QWidget::hide);
    return m_fr1;
}

void FrmInto::buildMenus()
{
    m_esercizio = m_menuBar->addMenu(QStringLiteral("Esercizio"));
    m_esercizio->setObjectName(QStringLiteral("Esercizio"));
    auto add = [this](QMenu* menu, const QString& caption, const char* name, auto slot) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(m_esercizio, QStringLiteral("Riconoscimento altezza nota"), "mnuNota", [this] { act([this] { enterNoteDrill(); }); });
    add(m_esercizio, QStringLiteral("Riconoscimento intervallo"), "mnuRint", [this] { act([this] { enterIntervalDrill(); }); });
    add(m_esercizio, QStringLiteral("Riconoscimento tipo accordo"), "mnuRicTa", [this] { act([this] { enterChordDrill(); }); });
    QMenu* strumento = m_menuBar->addMenu(QStringLiteral("Strumento"));
    strumento->setObjectName(QStringLiteral("strumento"));
    add(strumento, QStringLiteral("Pianoforte"), "mnuPiano", [this] { setInstrument(0); });
    add(strumento, QStringLiteral("Organo"), "mnuOrgano", [this] { setInstrument(16); });
    add(strumento, QStringLiteral("Scegli"), "mnuSs", [this] {
        const QSignalBlocker block(m_instrS);
        m_instrS->setValue(m_mm.settings().Instrument);
        m_lblInstr->setText(instrumentCaption(m_mm.settings().Instrument));
        m_fr1->show();
    });
    bindHelpKey(*this, m_help, [this] { return m_context.helpTopic; });
}

void FrmInto::setInstrument(qint32 program)
{
    m_mm.SetInstrument(program);
    m_lblInstr->setText(instrumentCaption(program));
    const QSignalBlocker block(m_instrS);
    m_instrS->setValue(program);
}

void FrmInto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        opening();
}

void FrmInto::opening()
{
    Settings& s = m_mm.settings();
    // What the window shows anew at every opening.
    m_frmIntervalli->hide();
    m_frmRacc->hide();
    m_fr1->hide();
    m_img2->clearLights();
    m_img2->clearMarkers();
    m_context.score.reset();
    m_context.score.clearLight();
    m_context.exerciseMenuEnabled = true;
    m_context.esciVisible = true;
    m_closePending = false;

    // Load.
    m_note.resetAtOpening();
    m_interval.resetAtOpening();
    m_chord.resetAtOpening();
    s.RangeLow = s.RangeHigh = s.ChordLow = s.ChordHigh = -1;
    s.MelodicIntervalMode = 0;
    m_context.prompt = EarTexts::kFirstLimit;
    m_context.helpTopic = s.EarTrainingMode;

    // Activation.
    m_note.NoteDrillStopped = false;
    if (s.RequestIntervalDrill)
        m_frmIntervalli->show();
    if (s.RequestChordDrill)
        enterChordDrill();
    m_pc.KeyboardBase = 48;
    m_keys.setActive(true);
    sync();
    m_img2->setFocus();
}

bool FrmInto::closingRefused() const
{
    return m_note.running() || m_interval.IntervalDrillRunning || m_chord.running()
        || m_context.prompt == EarTexts::kReference;
}

void FrmInto::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        m_closePending = true;
        event->ignore();
        return;
    }
    if (closingRefused()) {
        event->ignore();
        return;
    }
    Settings& s = m_mm.settings();
    m_keys.setActive(false);  // releases every held key
    // An example interval or a reference note may still sound: the window leaves silence.
    if (s.LastNote >= 0)
        m_context.playTrainingNote(-1);
    if (m_interval.IntervalLowNote > 0)
        m_interval.silence();
    m_interval.IntervalDrillRunning = false;
    s.RequestIntervalDrill = false;
    s.RequestChordDrill = false;
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

void FrmInto::reject()
{
    // Escape closes as the close box does, under the same rule.
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void FrmInto::enterNoteDrill()
{
    m_note.enter();
    m_frmIntervalli->hide();
    m_frmRacc->hide();
    m_interval.silence();
}

void FrmInto::enterIntervalDrill()
{
    m_interval.enter();
    m_frmRacc->hide();
    m_frmIntervalli->show();
    m_note.hideButtons();
}

void FrmInto::enterChordDrill()
{
    m_chord.enter();
    m_frmRacc->show();
    m_frmIntervalli->hide();
    m_note.hideButtons();
    m_interval.silence();
}

void FrmInto::keyClicked(int key)
{
    act([this, key] {
        if (m_frmRacc->isVisible())
            m_chord.keyClicked(key);
        else
            m_note.keyClicked(key, m_interval.IntervalDrillRunning);
    });
}

void FrmInto::midiKeyPressed(int key, int velocity)
{
    m_mm.NoteOn(1, qint16(key), qint16(velocity));
    if (m_mm.settings().LastMidiError == 0) {
        m_midiSounding.insert(key);
        m_img2->setKeyLit(key - m_img2->firstNote(), true);
    }
    // A click on its key, even when no note sounded; it waits for a sound sequence to end,
    // as a mouse click does.
    if (m_busy)
        m_deferred.push_back({nullptr, nullptr, std::nullopt, key - m_img2->firstNote()});
    else
        keyClicked(key - m_img2->firstNote());
}

void FrmInto::midiKeyReleased(int key)
{
    if (m_midiSounding.erase(key) == 0)
        return;
    m_img2->setKeyLit(key - m_img2->firstNote(), false);
    // On one channel a note-off ends every note of its pitch: a drill's note of the same
    // pitch, or a computer key's, is left to end with theirs.
    if (!m_context.sounds(key) && !m_pc.sounds(key))
        m_mm.NoteOff(1, qint16(key));
}

void FrmInto::ppSuonaInt(qint16& interval)
{
    act([this, interval] { m_interval.ppSuonaInt(interval); });
}

void FrmInto::RecordAnswer(bool right)
{
    m_context.score.RecordAnswer(right);
    sync();
}

void FrmInto::ShowKey(int note, bool pressed)
{
    m_img2->setKeyLit(note - m_img2->firstNote(), pressed);
}

void FrmInto::ShowMarker(int key, bool shown)
{
    m_img2->setMarker(key, shown);
}

void FrmInto::ClearMarkers()
{
    m_img2->clearMarkers();
}

template <typename Action> void FrmInto::act(Action&& action)
{
    if (m_busy) {
        action();
        return;
    }
    m_busy = true;
    QCoreApplication::instance()->installEventFilter(this);
    action();
    QCoreApplication::instance()->removeEventFilter(this);
    m_busy = false;
    sync();
    replayDeferred();
}

void FrmInto::replayDeferred()
{
    // A replayed click may play a sequence of its own; what arrives meanwhile joins the
    // end of the queue, behind the clicks made before it.
    if (m_replaying)
        return;
    m_replaying = true;
    while (!m_deferred.empty()) {
        Deferred d = std::move(m_deferred.front());
        m_deferred.pop_front();
        if (d.midiKey >= 0) {
            keyClicked(d.midiKey);
        } else if (d.target && d.mouse) {
            const HeldMouse& m = *d.mouse;
            QMouseEvent e(m.type, m.position, m.scenePosition, m.globalPosition, m.button, m.buttons, m.modifiers,
                          m.device);
            e.setTimestamp(m.timestamp);
            QCoreApplication::sendEvent(d.target, &e);
        } else if (d.target) {
            QCoreApplication::sendEvent(d.target, d.event.get());
        }
    }
    m_replaying = false;
    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

bool FrmInto::eventFilter(QObject* watched, QEvent* event)
{
    // Only while a sound sequence plays: the student's clicks and keys wait for its end,
    // the piano keys play on, and the window keeps painting.
    if (!m_busy)
        return false;
    const bool ours = watched == windowHandle()
        || (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this);
    if (!ours)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        if (PhysicalKeys::pianoOffset(PhysicalKeys::identify(*static_cast<QKeyEvent*>(event))) >= 0)
            return false;
        if (type == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut fires now; the key itself waits below
            return true;
        }
    }
    if (type == QEvent::MouseMove)
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    if (!isInput(type))
        return false;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        const auto* m = static_cast<QMouseEvent*>(event);
        m_deferred.push_back({watched, nullptr,
                              HeldMouse{type, m->position(), m->scenePosition(), m->globalPosition(), m->button(),
                                        m->buttons(), m->modifiers(), m->pointingDevice(), m->timestamp()}});
    } else {
        m_deferred.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    }
    return true;
}

void FrmInto::sync()
{
    const Settings& s = m_mm.settings();
    const EarContext& c = m_context;
    m_lblStep->setText(c.prompt);
    m_esercizio->menuAction()->setEnabled(c.exerciseMenuEnabled);
    m_cmdEsci->setVisible(c.esciVisible);

    m_txtResatte->setText(QString::number(c.score.right()));
    m_txtRerrate->setText(QString::number(c.score.wrong()));
    m_lblPerc->setText(c.score.percentText());
    m_lblOk->setVisible(c.score.light() == EarScore::Light::Right);
    m_lblKo->setVisible(c.score.light() == EarScore::Light::Wrong);
    setBackgroundColour(m_txtResatte, m_note.rightCountColour());
    setBackgroundColour(m_txtRerrate, m_note.wrongCountColour());

    m_intoStart->setVisible(m_note.startVisible());
    paintStartStop(m_intoStart, m_note.running());
    m_cmdReimposta->setVisible(m_note.reimpostaVisible());
    m_lblMod->setText(m_note.modeGlyph());
    m_lblMod->setToolTip(m_note.modeToolTip());
    if (m_note.takeStartFocusRequest())
        m_intoStart->setFocus();

    paintStartStop(m_cmdIntStart, m_interval.IntervalDrillRunning);
    m_lblModo->setText(m_interval.modeGlyph());
    m_lblModo->setToolTip(m_interval.modeToolTip());
    for (int i = 0; i < IntervalDrill::kIntervals; ++i) {
        const bool excluded = m_interval.IntervalExcluded[size_t(i)];
        setBackgroundColour(m_il[size_t(i)], excluded ? EarColours::kExcluded : EarColours::kAvailable);
        m_il[size_t(i)]->setToolTip(IntervalDrill::barToolTip(excluded));
    }

    m_comdRacStart->setVisible(m_chord.startVisible());
    paintStartStop(m_comdRacStart, m_chord.running());
    m_cmdRes->setVisible(m_chord.resVisible());
    m_lblVt->setText(m_chord.showKeysCaption());
    m_lblVt->setToolTip(m_chord.showKeysToolTip());
    for (int t = 0; t < ChordDrill::kTypes; ++t) {
        const bool excluded = m_chord.ChordTypeExcluded[size_t(t)];
        setBackgroundColour(m_esclTa[size_t(t)], excluded ? EarColours::kExcluded : EarColours::kAvailable);
        m_esclTa[size_t(t)]->setToolTip(m_chord.barToolTip(t));
    }
    Q_UNUSED(s);
}
