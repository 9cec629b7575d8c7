/*
 * Creates the widgets of the ear-training window, gives them names, colours and places, and keeps
 * pointers to those that are connected and updated later. build() is the entry point: it makes the
 * menus, the prompt, the score and the keyboard, and calls the three panel builders while it
 * stacks the rows from top to bottom. The widgets belong to their Qt parents, so the stored
 * pointers own nothing. Apart from the pressed look of the semitone numbers, no behaviour is
 * attached here, and texts and colours that follow a drill's state are only starting values.
 */
#include "frmintolayout.h"

#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"
#include "earcontext.h"
#include "resources/pianokeyboard.h"
#include "resources/scrollingcontent.h"

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Colours fixed for the life of the window. Those that change with a drill's state are in
// EarColours, since the window's repaint needs them too.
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
    // Null where the column has no name in this row; the cell then stays empty and the index of -1
    // is not read.
    const char* upper;
    // Becomes the end of the label's object name: index 20 gives Label420 and index 0 gives
    // Label40.
    int upperIndex;
    const char* lower;
    int lowerIndex;
};
// The position in the table is the number of semitones: entry 7 holds "5 Gius" above "6 Dim", two
// names for seven semitones. The 25 names carry the indexes 0 to 24, each used once, so object
// names stay unique. The panel loop reads one entry per interval, so the table must be at least
// IntervalDrill::kIntervals long.
constexpr std::array<IntervalNames, 14> kIntervalNames = {{
    {nullptr, -1, "2 Dim", 19}, {nullptr, -1, "2 Min", 18}, {"2 Mag", 20, "3 Dim", 17},
    {"2 Ecc", 21, "3 Min", 16},  {"3 Mag", 22, "4 Dim", 15}, {"3 Ecc", 23, "4 Gius", 14},
    {"4 Ecc", 24, "5 Dim", 13},  {"5 Gius", 0, "6 Dim", 12}, {"5 Ecc", 1, "6 Min", 11},
    {"6 Mag", 2, "7 Dim", 10},   {"6 Ecc", 3, "7 Min", 9},   {"7 Mag", 4, "8 Dim", 8},
    {"7 Ecc", 5, "8 Gius", 7},   {"8 Ecc", 6, nullptr, -1},
}};

// Matches the exact caption, so a name changed in kIntervalNames must be changed here too or its
// label turns to the dissonant colours.
bool consonantName(const QString& name)
{
    // Static, so the list is built at the first call and not for each label.
    static const QStringList names = {"2 Dim", "3 Min", "3 Mag", "4 Gius", "5 Gius", "6 Min", "6 Mag", "8 Gius"};
    return names.contains(name);
}

// The semitone counts of the eight names in consonantName(), in the same order: 0 for "2 Dim", 3
// for "3 Min", up to 12 for "8 Gius". The two lists must be kept in step. A column may still mix
// colours: number 3 is consonant, and so is "3 Min" below it, but "2 Ecc" above it is not.
bool consonantNumber(int i)
{
    return i == 0 || i == 3 || i == 4 || i == 5 || i == 7 || i == 8 || i == 9 || i == 12;
}

// Labels draw their text with WindowText and buttons with ButtonText, so setting both serves
// either kind. It starts from the widget's present palette, which keeps the other roles as they
// were.
void colourText(QWidget* w, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

// Returns the pointer with its own type, so a widget can be created, named and stored in one
// expression without a cast.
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

// A push button in a QDialog is auto-default unless told otherwise, so it is switched off here for
// each button; build() turns it on again for IntoStart alone.
QPushButton* button(const QString& text, const QString& name, const QColor& colour, QWidget* parent)
{
    auto* b = named(new QPushButton(text, parent), name);
    setBackgroundColour(b, colour);
    b->setMinimumHeight(30);
    // Enter, beside the keys that play the top notes, presses no button of this window but Start.
    b->setAutoDefault(false);
    return b;
}

}

// To be called once per window and before any of the stored pointers is used.
void FrmIntoLayout::build(QDialog& window)
{
    setBackgroundColour(&window, kBackground);
    m_menuBar = new QMenuBar(&window);
    // Fills m_menuBar, which therefore has to exist already; the bar gets its place at the very
    // end of build().
    buildMenus();

    m_lblStep = plainLabel(EarTexts::kFirstLimit, QStringLiteral("lblStep"), &window);
    setBackgroundColour(m_lblStep, kPrompt);
    colourText(m_lblStep, Qt::red);
    QFont promptFont = m_lblStep->font();
    promptFont.setBold(true);
    // Scales the default font rather than fixing a size: 10 points become 11.5.
    promptFont.setPointSizeF(promptFont.pointSizeF() * 1.15);
    m_lblStep->setFont(promptFont);
    m_lblStep->setMinimumHeight(34);
    m_lblStep->setMinimumWidth(330);
    // Lets a prompt wider than the label break into lines instead of asking for more width.
    m_lblStep->setWordWrap(true);

    auto* label2 = plainLabel(QStringLiteral("Risposte esatte"), QStringLiteral("Label2"), &window);
    auto* label1 = plainLabel(QStringLiteral("Risposte errate"), QStringLiteral("Label1"), &window);
    m_txtResatte = plainLabel(QStringLiteral("0"), QStringLiteral("txtResatte"), &window);
    m_txtRerrate = plainLabel(QStringLiteral("0"), QStringLiteral("txtRerrate"), &window);
    // A ClickLabel and not a plain one, because a double click on the percentage moves the
    // computer keys to the next octave.
    m_lblPerc = clickLabel(QStringLiteral("0"), QStringLiteral("lblPerc"), &window);
    m_lblPerc->setToolTip(QStringLiteral("Percentuale risposte esatte"));
    m_lblPerc->setCursor(Qt::ArrowCursor);
    setBackgroundColour(m_lblPerc, kPerc);
    // The cast gives the braced list a single element type, without which the loop would not
    // compile.
    for (QLabel* l : {m_txtResatte, m_txtRerrate, static_cast<QLabel*>(m_lblPerc)}) {
        l->setMinimumSize(70, 24);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }
    m_lblOk = plainLabel({}, QStringLiteral("lblOk"), &window);
    m_lblKo = plainLabel({}, QStringLiteral("lblKo"), &window);
    // The lights carry no text, only a colour. One at most is visible at a time, because the score
    // holds a single light value.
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
    // When both lights are hidden their row would shrink to nothing and the counters would jump.
    // Ten pixels, the height of a light, keep the row open.
    score->setRowMinimumHeight(0, 10);

    auto* promptRow = new QHBoxLayout;
    // The stretch of 1 hands the spare width to the prompt, so the score keeps to the right.
    promptRow->addWidget(m_lblStep, 1);
    promptRow->addSpacing(12);
    promptRow->addLayout(score);

    m_img2 = new PianoKeyboard(&window);
    // The keyboard holds the focus at opening, so a stray space or Enter presses no button.
    m_img2->setFocusPolicy(Qt::StrongFocus);
    // The height is asked of the keyboard for the same 930 pixels, so the two numbers must be
    // changed together.
    m_img2->setMinimumSize(930, m_img2->heightForWidth(930));

    m_intoStart = button(QStringLiteral("Start"), QStringLiteral("IntoStart"), EarColours::kStart, &window);
    m_intoStart->setAutoDefault(true);  // it takes the focus once the reference is chosen
    m_cmdReimposta = button(QStringLiteral("Reimposta"), QStringLiteral("cmdReimposta"), kReimposta, &window);
    m_cmdEsci = button(QStringLiteral("Chiudi"), QStringLiteral("cmdEsci"), kEsci, &window);
    m_label6 = clickLabel(QStringLiteral("Modo"), QStringLiteral("Label6"), &window);
    m_label6->setToolTip(QStringLiteral("Clicca per cambiare modo"));
    setBackgroundColour(m_label6, EarColours::kStart);
    m_lblMod = clickLabel(QStringLiteral("o"), QStringLiteral("lblMod"), &window);
    setBackgroundColour(m_lblMod, kModeGlyph);
    colourText(m_lblMod, Qt::white);
    for (QLabel* l : {static_cast<QLabel*>(m_label6), static_cast<QLabel*>(m_lblMod)})
        l->setMinimumSize(40, 26);
    for (QPushButton* b : {m_intoStart, m_cmdReimposta, m_cmdEsci})
        b->setMinimumWidth(90);

    auto* bottom = new QHBoxLayout;
    // The panel builders are called where their panel goes into the layout, and each also sets its
    // member pointers, which are not valid before that.
    bottom->addWidget(buildChordPanel(window), 0, Qt::AlignBottom);
    bottom->addSpacing(8);
    bottom->addWidget(m_label6, 0, Qt::AlignBottom);
    bottom->addWidget(m_lblMod, 0, Qt::AlignBottom);
    bottom->addSpacing(8);
    bottom->addWidget(m_intoStart, 0, Qt::AlignBottom);
    bottom->addWidget(m_cmdReimposta, 0, Qt::AlignBottom);
    // Takes up the free space, so the instrument panel and the close button stay at the right edge
    // while the drill buttons come and go.
    bottom->addStretch(1);
    bottom->addWidget(buildInstrumentPanel(window), 0, Qt::AlignBottom);
    bottom->addWidget(m_cmdEsci, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout;
    // A window of fixed size, as tall as the panels on screen need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A hidden panel takes no room in a layout, so with the fixed size constraint the window grows
    // and shrinks as this one is shown and hidden.
    layout->addWidget(buildIntervalPanel(window));
    layout->addLayout(promptRow);
    layout->addWidget(m_img2, 1);
    layout->addLayout(bottom);
    ScrollingContent::install(&window, layout, ScrollingContent::Sizing::Fixed);
    // Needs the window to have a layout already, so it has to follow install().
    window.layout()->setMenuBar(m_menuBar);
}

// Builds a grid with the upper names in row 0, the semitone numbers in row 1, the lower names in
// row 2 and the exclusion bars in row 3. Column 0 is left to the "Semit." caption, so interval i
// stands in column i + 1: seven semitones are in column 8.
QWidget* FrmIntoLayout::buildIntervalPanel(QDialog& window)
{
    m_frmIntervalli = named(new QFrame(&window), QStringLiteral("FrmIntervalli"));
    auto* grid = new QGridLayout(m_frmIntervalli);
    grid->setContentsMargins(0, 0, 0, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    auto* label5 = plainLabel(QStringLiteral("Semit."), QStringLiteral("Label5"), m_frmIntervalli);
    grid->addWidget(label5, 1, 0);
    // Colours a name by its own consonance and not by its column's, since two names of one column
    // can differ.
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
        // The position in the array is the semitone count; the click handlers pass it on to the
        // interval drill.
        m_lblSemi[size_t(i)] = semi;
        grid->addWidget(semi, 1, i + 1);
        // The number's background goes while the button is held.
        QObject::connect(semi, &ClickLabel::pressed, semi, [semi] { semi->setAutoFillBackground(false); });
        // The label is also the connection's context object, so the connection ends with it and
        // the captured pointer cannot outlive it.
        QObject::connect(semi, &ClickLabel::released, semi, [semi] { semi->setAutoFillBackground(true); });
        if (names.lower)
            grid->addWidget(nameLabel(names.lower, names.lowerIndex), 2, i + 1);
        // A thin strip without text; its colour and tooltip are given by the window's repaint,
        // which knows whether the interval is excluded.
        auto* bar = clickLabel({}, QStringLiteral("Il%1").arg(i), m_frmIntervalli);
        bar->setFixedHeight(6);
        m_il[size_t(i)] = bar;
        grid->addWidget(bar, 3, i + 1);
    }
    m_cmdIntStart = button(QStringLiteral("Start"), QStringLiteral("CmdIntStart"), EarColours::kStart, m_frmIntervalli);
    m_label7 = clickLabel(QStringLiteral("Modo"), QStringLiteral("Label7"), m_frmIntervalli);
    m_label7->setToolTip(QStringLiteral("Clicca per cambiare modo"));
    setBackgroundColour(m_label7, EarColours::kStart);
    m_lblModo = clickLabel(QStringLiteral(":"), QStringLiteral("lblModo"), m_frmIntervalli);
    setBackgroundColour(m_lblModo, kModeGlyph);
    colourText(m_lblModo, Qt::white);
    m_lblModo->setMinimumWidth(36);
    // Column 15 is a gap after the table's 14 columns, and the drill's controls stand in columns
    // 16 and 17.
    grid->setColumnMinimumWidth(15, 8);
    grid->addWidget(m_cmdIntStart, 0, 16, 2, 2);
    grid->addWidget(m_label7, 2, 16);
    grid->addWidget(m_lblModo, 2, 17);
    return m_frmIntervalli;
}

// The drill's four chord types fill columns 0 to 3, each with its exclusion bar below; the
// controls to their right span both rows.
QWidget* FrmIntoLayout::buildChordPanel(QDialog& window)
{
    m_frmRacc = named(new QFrame(&window), QStringLiteral("frmRacc"));
    auto* grid = new QGridLayout(m_frmRacc);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    // The order is part of the contract with the chord drill: the index of a caption is the type
    // number that a click reports and by which exclusions are looked up. Reordering the captions
    // alone would put the wrong name on a chord.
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
    }
    m_comdRacStart = button(QStringLiteral("Start"), QStringLiteral("ComdRacStart"), EarColours::kStart, m_frmRacc);
    m_cmdRes = button(QStringLiteral("Reim"), QStringLiteral("cmdRes"), kReimposta, m_frmRacc);
    m_cmdRes->setToolTip(QStringLiteral("Reimposta intervallo"));
    // They come and go with the drill's state; the controls beside them stay where they are.
    for (QPushButton* b : {m_comdRacStart, m_cmdRes}) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the button to
        // take effect.
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
    }
    m_lblModoVt = clickLabel(QStringLiteral("Modo"), QStringLiteral("lblModoVt"), m_frmRacc);
    m_lblModoVt->setToolTip(QStringLiteral("Clicca per cambiare modo"));
    setBackgroundColour(m_lblModoVt, EarColours::kStart);
    m_lblVt = clickLabel(QStringLiteral("VT"), QStringLiteral("lblVt"), m_frmRacc);
    setBackgroundColour(m_lblVt, kModeGlyph);
    colourText(m_lblVt, Qt::white);
    for (QWidget* w : {static_cast<QWidget*>(m_lblModoVt), static_cast<QWidget*>(m_lblVt)})
        w->setMinimumSize(40, 26);
    // An empty column 4 separates the chord types from the controls.
    grid->setColumnMinimumWidth(4, 6);
    grid->addWidget(m_lblModoVt, 0, 5, 2, 1);
    grid->addWidget(m_lblVt, 0, 6, 2, 1);
    grid->addWidget(m_comdRacStart, 0, 7, 2, 1);
    grid->addWidget(m_cmdRes, 0, 8, 2, 1);
    return m_frmRacc;
}

QWidget* FrmIntoLayout::buildInstrumentPanel(QDialog& window)
{
    m_fr1 = named(new QFrame(&window), QStringLiteral("Fr1"));
    m_fr1->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_fr1);
    grid->setContentsMargins(6, 4, 6, 4);
    m_instrS = named(new QScrollBar(Qt::Horizontal, m_fr1), QStringLiteral("InstrS"));
    // A MIDI program number has seven bits, hence 0 to 127; the bar's value is passed on as the
    // instrument unchanged.
    m_instrS->setRange(0, 127);
    // A starting value, as is the caption below: the Scegli menu entry puts in the current
    // instrument before it shows the panel. The bar's signal is not connected yet, so setting the
    // value here changes no instrument.
    m_instrS->setValue(16);
    m_instrS->setMinimumWidth(160);
    m_lblInstr = plainLabel(QStringLiteral("16"), QStringLiteral("lblInstr"), m_fr1);
    m_lblInstr->setMinimumWidth(190);
    m_cmdOk = named(new QPushButton(QStringLiteral("Ok"), m_fr1), QStringLiteral("cmdOk"));
    m_cmdOk->setAutoDefault(false);
    grid->addWidget(m_lblInstr, 0, 0);
    grid->addWidget(m_instrS, 1, 0);
    grid->addWidget(m_cmdOk, 0, 1, 2, 1);
    return m_fr1;
}

// Creates the entries only; their actions are connected once all the widgets exist. The Esercizio
// menu is kept in a member because the window enables and disables it as a whole, while the
// Strumento menu stays usable during a drill and needs none.
void FrmIntoLayout::buildMenus()
{
    m_esercizio = m_menuBar->addMenu(QStringLiteral("Esercizio"));
    m_esercizio->setObjectName(QStringLiteral("Esercizio"));
    // Gives back the new action, which the menu owns, so the member pointers must not be deleted.
    auto add = [](QMenu* menu, const QString& caption, const char* name) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_mnuNota = add(m_esercizio, QStringLiteral("Riconoscimento altezza nota"), "mnuNota");
    m_mnuRint = add(m_esercizio, QStringLiteral("Riconoscimento intervallo"), "mnuRint");
    m_mnuRicTa = add(m_esercizio, QStringLiteral("Riconoscimento tipo accordo"), "mnuRicTa");
    QMenu* strumento = m_menuBar->addMenu(QStringLiteral("Strumento"));
    strumento->setObjectName(QStringLiteral("strumento"));
    m_mnuPiano = add(strumento, QStringLiteral("Pianoforte"), "mnuPiano");
    m_mnuOrgano = add(strumento, QStringLiteral("Organo"), "mnuOrgano");
    m_mnuSs = add(strumento, QStringLiteral("Scegli"), "mnuSs");
}
