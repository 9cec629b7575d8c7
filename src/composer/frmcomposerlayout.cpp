// The composer window's controls at their fixed places, and its menus.
#include "frmcomposer.h"

#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"
#include "sound/funzionimm.h"
#include "glyphbutton.h"
#include "library/librarypanel.h"
#include "resources/pianokeyboard.h"
#include "resources/scrollingcontent.h"
#include "staffruler.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Positions are given in units of 1/1440 inch, shown a little larger than at 96 dots per inch.
constexpr double kPixelsPerUnit = 0.115;
// The canvas takes its fixed size from these two, 1018 by 552 pixels after px(). A child is
// clipped at the canvas edge, so every control has to end inside 8850 by 4800 units; the piano
// comes closest at the bottom, ending at 3690 + 1100 = 4790.
constexpr int kClientWidth = 8850;
constexpr int kClientHeight = 4800;

// Rounds to the nearest pixel by adding a half and cutting off the fraction, which is right for
// zero and positive input: 345 units are 39.675, plus 0.5 gives 40.175, so 40 pixels.
int px(int units)
{
    return int(units * kPixelsPerUnit + 0.5);
}

// Indexed by the same i that selects the glyph in GlyphButton and is passed to clickSymbol(), so
// the order here can't change alone. The texts are read with fromLatin1, so plain ASCII is what
// they may hold.
const char* const kSymbolTips[7] = {"Semibreve", "Minima", "Semiminima", "Croma", "Semicroma", "Biscroma",
                                    "Semibiscroma"};
// Shares its index with kAttributeX and with attributeKinds in buildControls(): entry 2 is the tie
// and entry 4 the tenuto in all three. Reordering one means reordering the others and the meaning
// of clickAttribute()'s index.
const char* const kAttributeTips[6] = {"Punto", "Staccato", "Legato con la nota precedente", "Terzina", "Tenuto",
                                       "Accentato"};
// Left edges of the attribute buttons, by index: they stand in the order 0, 1, 4, 5, 2, 3.
constexpr int kAttributeX[6] = {3015, 3390, 4485, 4845, 3765, 4125};

const QColor kAttributeStartColour(0xE0, 0xE0, 0xE0);

}

// Position and size are rounded separately, so neighbours that touch in units can overlap by a
// pixel. The first two note buttons start at 510 and 855 units, pixels 59 and 98, but are 40
// pixels wide, so the first one ends at 99. The coordinates are relative to the widget's parent,
// whichever that is.
void FrmComposer::place(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(px(x), px(y), px(width), px(height));
}

// Parents the button to m_canvas, which therefore has to exist before the first call. Buttons
// inside a frame are made by hand in buildControls(), because their coordinates count from the
// frame.
QPushButton* FrmComposer::button(const QString& caption, const char* name, int x, int y, int w, int h,
                                 const QString& tip)
{
    auto* b = new QPushButton(caption, m_canvas);
    b->setObjectName(QString::fromLatin1(name));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // click it. Every push button of this window switches that off.
    b->setAutoDefault(false);
    b->setToolTip(tip);
    place(b, x, y, w, h);
    return b;
}

// Takes the name as a QString, unlike button() and label(), since several callers build numbered
// names such as "lblid2" with arg(). The text is centred here, whereas label() leaves alignment to
// its caller.
ClickLabel* FrmComposer::clickLabel(const QString& caption, const QString& name, int x, int y, int w, int h,
                                    const QString& tip)
{
    auto* l = new ClickLabel(caption, m_canvas);
    l->setObjectName(name);
    l->setToolTip(tip);
    l->setAlignment(Qt::AlignCenter);
    place(l, x, y, w, h);
    return l;
}

QLabel* FrmComposer::label(const QString& caption, const char* name, int x, int y, int w, int h, const QString& tip)
{
    auto* l = new QLabel(caption, m_canvas);
    l->setObjectName(QString::fromLatin1(name));
    l->setToolTip(tip);
    place(l, x, y, w, h);
    return l;
}

// The order matters in several places. The canvas comes first because the helpers parent to it,
// the library comes before the controls connected to it, and the event filter loop stays last
// because it reaches just the children that exist when it runs. Start values are set before the
// matching signals are connected, so no handler runs on a half-built window. Lambdas may name
// controls created further down, as they read the member when the signal arrives.
void FrmComposer::buildControls()
{
    m_canvas = new QWidget(this);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_canvas->setFixedSize(px(kClientWidth), px(kClientHeight));
    // Installed separately because the loop at the end walks the canvas's children and does not
    // include the canvas itself.
    m_canvas->installEventFilter(this);
    ScrollingContent::install(this, m_canvas, ScrollingContent::Sizing::Fixed);

    m_ruler = new StaffRuler(m_canvas);
    place(m_ruler, 105, 975, 360, 3120);

    m_lblNome = label({}, "lblNome", 1560, 75, 4200, 255);
    // This bold copy of the label's font is reused below for the active note, the arrows and the
    // step labels, so changing it here changes them all.
    QFont bold = m_lblNome->font();
    bold.setBold(true);
    m_lblNome->setFont(bold);

    // Seven buttons side by side, 345 units apart: the last starts at 510 + 345 * 6 = 2580 and
    // ends at 2925, just before the first attribute button at 3015.
    for (int i = 0; i < 7; ++i) {
        auto* b = new GlyphButton(GlyphButton::NoteValue, i, m_canvas);
        b->setObjectName(QStringLiteral("cmdSimbNote%1").arg(i));
        b->setToolTip(QString::fromLatin1(kSymbolTips[i]));
        b->setAutoDefault(false);
        // The Tab key can reach the button, but a mouse click on it leaves the focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        place(b, 510 + 345 * i, 360, 345, 435);
        // Choosing a value or an attribute is handled at once. The commands that change the melody
        // go through atBoundary() instead.
        connect(b, &QPushButton::clicked, this, [this, i] { clickSymbol(i); });
        m_cmdSimbNote[size_t(i)] = b;
    }
    // The kind alone selects the glyph for an attribute, so the second constructor argument is 0
    // for all six; for the note values it is the kind that stays the same and the index that
    // varies.
    const GlyphButton::Kind attributeKinds[6] = {GlyphButton::Dot,     GlyphButton::Staccato, GlyphButton::Tie,
                                                 GlyphButton::Triplet, GlyphButton::Tenuto,   GlyphButton::Accent};
    for (int i = 0; i < 6; ++i) {
        auto* b = new GlyphButton(attributeKinds[i], 0, m_canvas);
        b->setObjectName(QStringLiteral("cmdAttrNota%1").arg(i));
        b->setToolTip(QString::fromLatin1(kAttributeTips[i]));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        place(b, kAttributeX[i], 360, 360, 435);
        paintButtonColour(b, kAttributeStartColour);
        connect(b, &QPushButton::clicked, this, [this, i] { clickAttribute(i); });
        m_cmdAttrNota[size_t(i)] = b;
    }

    m_velocita = label(QStringLiteral("60"), "", 5415, 480, 420, 255, QStringLiteral("Velocità di esecuzione"));
    // The name is set here and not through label(), which would read the UTF-8 bytes of the
    // accented letter as Latin-1 and garble it. Anything that looks the control up by name needs
    // the accent too.
    m_velocita->setObjectName(QStringLiteral("Velocità"));
    m_velocita->setAlignment(Qt::AlignCenter);
    m_slider1 = new QScrollBar(Qt::Vertical, m_canvas);
    m_slider1->setObjectName(QStringLiteral("Slider1"));
    // The fastest tempo at the top.
    m_slider1->setRange(MelodyModel::TempoMin, MelodyModel::TempoMax);
    // A vertical scroll bar has its minimum at the top by default; this puts TempoMax there.
    m_slider1->setInvertedAppearance(true);
    // A scroll bar turns its wheel round by default; with the top at the maximum the wheel
    // turned up already plays faster.
    m_slider1->setInvertedControls(false);
    m_slider1->setFocusPolicy(Qt::NoFocus);
    // Set after the range, which would otherwise clamp it to the default 0 to 99, and before
    // valueChanged is connected, so tempoChanged() does not run for the start value.
    m_slider1->setValue(MelodyModel::TempoInitial);
    // An inverted bar keeps its arrows and page clicks stepping the unturned way, away from
    // the thumb: turn them round so the thumb follows the click.
    connect(m_slider1, &QScrollBar::actionTriggered, this, [this](int action) {
        // These four actions are the arrow and page clicks. Dragging and the wheel arrive as other
        // actions and keep the position they already have.
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepAdd:
        case QAbstractSlider::SliderPageStepSub:
            // When actionTriggered is emitted the slider position has already moved but value() is
            // still the old one, so this mirrors the proposed step around the old value: value 60
            // with position 61 becomes 59, and a page step to 70 becomes 50. Qt takes the
            // corrected position as the new value once the slot returns.
            m_slider1->setSliderPosition(2 * m_slider1->value() - m_slider1->sliderPosition());
            break;
        default:
            break;
        }
    });
    place(m_slider1, 5865, 210, 225, 735);
    connect(m_slider1, &QScrollBar::valueChanged, this, &FrmComposer::tempoChanged);
    // After a drag the focus goes to Play, as it does after the loop box, the range arrows and the
    // instrument frame's Ok.
    connect(m_slider1, &QScrollBar::sliderReleased, this, [this] { m_cmdPlay->setFocus(); });

    m_cmdInsPausa = button(QStringLiteral("Ins. Pausa"), "cmdInsPausa", 2040, 915, 1000, 375,
                           QStringLiteral("Inserisce pausa relativa al valore ritmico attivo"));
    // The insertion changes the melody the engine may be reading, so atBoundary() runs it now or,
    // while a note of the melody sounds, at the next event boundary. The other edit commands below
    // follow the same rule, and a new one has to as well.
    connect(m_cmdInsPausa, &QPushButton::clicked, this, [this] { atBoundary([this] { insertRest(); }); });
    m_ckConsAtt = new QCheckBox(QStringLiteral("Conserva attributi"), m_canvas);
    m_ckConsAtt->setObjectName(QStringLiteral("ckConsAtt"));
    place(m_ckConsAtt, 3120, 960, 1900, 285);
    // Listens to toggled and not clicked, so the entry state follows the box even when code
    // changes it.
    connect(m_ckConsAtt, &QCheckBox::toggled, this, [this](bool on) { m_entry.keepAttributes = on; });

    m_frame1 = new QFrame(m_canvas);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    place(m_frame1, 1995, 1350, 1075, 465);
    // Child of the frame, so its geometry counts from the frame's corner: 30 units here is 1995 +
    // 30 on the canvas.
    m_cmdInsNota = new QPushButton(QStringLiteral("Ins. Nota"), m_frame1);
    m_cmdInsNota->setObjectName(QStringLiteral("cmdInsNota"));
    m_cmdInsNota->setAutoDefault(false);
    m_cmdInsNota->setToolTip(QStringLiteral("Inserisce la nota attiva"));
    m_cmdInsNota->setGeometry(px(30), px(45), px(1000), px(375));
    connect(m_cmdInsNota, &QPushButton::clicked, this, [this] { atBoundary([this] { insertNote(); }); });

    m_lblActNote = clickLabel(QStringLiteral("Do"), QStringLiteral("lblActNote"), 1365, 1425, 600, 330,
                               QStringLiteral("Nota attiva"));
    m_lblActNote->setFrameShape(QFrame::Panel);
    m_lblActNote->setFrameShadow(QFrame::Sunken);
    m_lblActNote->setFont(bold);
    connect(m_lblActNote, &ClickLabel::doubleClicked, this, [this] { m_composerKeys.changeKeyboardBase(); });

    m_fr1 = new QFrame(m_canvas);
    m_fr1->setObjectName(QStringLiteral("Fr1"));
    m_fr1->setFrameShape(QFrame::StyledPanel);
    m_fr1->setAutoFillBackground(true);
    place(m_fr1, 3390, 1275, 2700, 600);
    m_instrS = new QScrollBar(Qt::Horizontal, m_fr1);
    m_instrS->setObjectName(QStringLiteral("InstrS"));
    // The range of MIDI program numbers; the instrument menus pass numbers from the same range to
    // chooseInstrument().
    m_instrS->setRange(0, 127);
    // The same program number as the Organo menu entries. It is set before the connection below,
    // so instrumentChanged() is not called during construction and the start instrument has to be
    // applied separately.
    m_instrS->setValue(16);
    m_instrS->setGeometry(px(90), px(330), px(1900), px(210));
    connect(m_instrS, &QScrollBar::valueChanged, this, &FrmComposer::instrumentChanged);
    m_lblInstr = new QLabel(m_fr1);
    m_lblInstr->setObjectName(QStringLiteral("lblInstr"));
    m_lblInstr->setGeometry(px(90), px(45), px(2500), px(255));
    m_cmdOk = new QPushButton(QStringLiteral("Ok"), m_fr1);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setAutoDefault(false);
    m_cmdOk->setGeometry(px(2070), px(300), px(540), px(270));
    // Closes the frame and returns the focus, nothing more. The choice itself is reported by the
    // scroll bar through instrumentChanged() while it moves, so there is nothing here to confirm
    // or undo.
    connect(m_cmdOk, &QPushButton::clicked, this, [this] {
        m_fr1->hide();
        m_cmdPlay->setFocus();
    });

    m_cmdPlay = button(QStringLiteral("Play"), "cmdPlay", 2160, 1920, 735, 420);
    connect(m_cmdPlay, &QPushButton::clicked, this, &FrmComposer::cmdPlayClicked);
    m_chekLoop = new QCheckBox(QStringLiteral("Ripeti"), m_canvas);
    m_chekLoop->setObjectName(QStringLiteral("chekLoop"));
    place(m_chekLoop, 2940, 1965, 855, 285);
    // Uses clicked, so the focus moves when the user works the box but not when code sets it.
    connect(m_chekLoop, &QCheckBox::clicked, this, [this] { m_cmdPlay->setFocus(); });

    // Bookmarks and the melody library fill these frames.
    m_library = new ComposerLibrary(m_mm.messages(), m_mm.settings(), m_libraryRoot, *this, *this, this, m_canvas);
    // The library object makes these two frames itself; the window just gives them their places,
    // which is why it must be constructed first.
    place(m_library->frBookMark, 3855, 1950, 2250, 1200);
    place(m_library->Fr2, 6165, 75, 2610, 2700);
    // The signal carries no number, so the event count is read when it is emitted. Emit it after
    // the model has changed, or the list receives the old count.
    connect(this, &FrmComposer::wholeBookmarkRefreshNeeded, m_library,
            [this] { m_library->RefreshWholeBookmark(m_model.Nt()); });
    connect(this, &FrmComposer::melodyReset, m_library, &ComposerLibrary::melodyReset);
    // The list is emptied first and the frame synced afterwards, so the frame is brought up to
    // date with the empty list.
    connect(this, &FrmComposer::bookmarksClearNeeded, m_library, [this] {
        m_library->bookmarks().clear();
        m_library->frBookMark->sync();
    });

    m_frmModifica = new QFrame(m_canvas);
    m_frmModifica->setObjectName(QStringLiteral("frmModifica"));
    m_frmModifica->setToolTip(QStringLiteral("Strumenti per modificare la nota suonata"));
    m_frmModifica->setFrameShape(QFrame::StyledPanel);
    place(m_frmModifica, 545, 2370, 1600, 825);
    // Gives a parentless widget to the modify frame, which then owns it, and places it in the
    // frame's own coordinates. Use it before the frame is shown: a widget handed to a visible
    // parent stays hidden until its own show().
    auto panel = [this](QWidget* w, int x, int y, int width, int height) {
        w->setParent(m_frmModifica);
        w->setGeometry(px(x), px(y), px(width), px(height));
    };
    m_lblActualNote = new QLabel;
    m_lblActualNote->setObjectName(QStringLiteral("lblActualNote"));
    m_lblActualNote->setToolTip(QStringLiteral("Nota attiva"));
    m_lblActualNote->setFont(bold);
    m_lblActualNote->setAlignment(Qt::AlignCenter);
    panel(m_lblActualNote, 30, 45, 450, 270);
    m_cmbPer = new QComboBox;
    m_cmbPer->setObjectName(QStringLiteral("cmbPer"));
    m_cmbPer->setToolTip(QStringLiteral("Moltiplica il valore ritmico per"));
    // Together with the "x" label and the next box the row reads as a product: 3 x 1/4 stands for
    // three quarters.
    m_cmbPer->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    panel(m_cmbPer, 510, 30, 420, 300);
    auto* times = new QLabel(QStringLiteral("x"));
    times->setObjectName(QStringLiteral("Label1"));
    times->setAlignment(Qt::AlignCenter);
    panel(times, 930, 30, 120, 300);
    m_cmbDurata = new QComboBox;
    m_cmbDurata->setObjectName(QStringLiteral("cmbDurata"));
    m_cmbDurata->setToolTip(QStringLiteral("Valore ritmico"));
    m_cmbDurata->addItems(MelodyModel::durationTexts());
    // The box is not editable, so this selects the entry with exactly this text and has no effect
    // if durationTexts() lacks it.
    m_cmbDurata->setCurrentText(QStringLiteral("1/4"));
    panel(m_cmbDurata, 1050, 30, 530, 300);
    // Choosing "na" disables M, so modifyClicked() can't be started from the button with that
    // entry, and choosing a real value enables it again. The signal activated comes from the
    // user's choice alone; code that sets the box has to set the button's state itself.
    connect(m_cmbDurata, &QComboBox::activated, this,
            [this] { m_cmdModifica->setEnabled(m_cmbDurata->currentText() != u"na"); });
    m_cmbAttributi = new QComboBox;
    m_cmbAttributi->setObjectName(QStringLiteral("cmbAttributi"));
    m_cmbAttributi->setToolTip(QStringLiteral("n=normale s=staccato t=tenuto a=accentato p=pausa"));
    m_cmbAttributi->addItems(
        {QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("p")});
    panel(m_cmbAttributi, 30, 390, 450, 300);
    m_cmdModifica = new QPushButton(QStringLiteral("M"));
    m_cmdModifica->setObjectName(QStringLiteral("cmdModifica0"));
    m_cmdModifica->setToolTip(QStringLiteral("Modifica"));
    m_cmdModifica->setAutoDefault(false);
    panel(m_cmdModifica, 510, 390, 300, 300);
    connect(m_cmdModifica, &QPushButton::clicked, this, [this] { atBoundary([this] { modifyClicked(); }); });
    m_cmdCancNota = new QPushButton(QStringLiteral("Cancella nota"));
    m_cmdCancNota->setObjectName(QStringLiteral("cmdCancNota"));
    m_cmdCancNota->setAutoDefault(false);
    panel(m_cmdCancNota, 840, 360, 740, 210);
    connect(m_cmdCancNota, &QPushButton::clicked, this, [this] { atBoundary([this] { deleteStepClicked(); }); });
    m_cmdInsertNote = new QPushButton(QStringLiteral("Inserisci nota"));
    m_cmdInsertNote->setObjectName(QStringLiteral("cmdInsertNote"));
    m_cmdInsertNote->setAutoDefault(false);
    panel(m_cmdInsertNote, 840, 585, 740, 210);
    connect(m_cmdInsertNote, &QPushButton::clicked, this, [this] { atBoundary([this] { insertStepClicked(); }); });
    // These two captions share the space beside M on buttons of about 85 by 24 pixels, hence the
    // smaller type. The font is copied from each button, so the factor is applied once to each.
    for (QPushButton* b : {m_cmdCancNota, m_cmdInsertNote}) {
        QFont small = b->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        b->setFont(small);
    }
    // Hiding the frame hides its controls with it, so showing the frame again is enough to bring
    // them all back.
    m_frmModifica->hide();

    const QString stepTip = QStringLiteral("Esegue la melodia passo passo");
    m_lblStep[0] = clickLabel(QStringLiteral("<"), QStringLiteral("lblStep0"), 2190, 3195, 240, 225, stepTip);
    m_lblNe = label({}, "lblNe", 2460, 3195, 375, 225, QStringLiteral("Numero nota suonata"));
    // A ClickLabel among plain labels, because a double click on the count calls the engine's
    // toggleCka(). The arrow cursor set below gives no sign of that.
    m_lblNt = clickLabel({}, QStringLiteral("lblNt"), 2865, 3195, 375, 225, QStringLiteral("Note inserite"));
    m_lblNt->setCursor(Qt::ArrowCursor);
    connect(m_lblNt, &ClickLabel::doubleClicked, this, [this] { m_player.toggleCka(); });
    m_lblPnn = label({}, "lblPnn", 3270, 3195, 375, 225, QStringLiteral("Nota suonata"));
    m_lblStep[1] = clickLabel(QStringLiteral(">"), QStringLiteral("lblStep1"), 3660, 3195, 240, 225, stepTip);
    // The cast gives all three list entries the type QLabel*; without it the braced list has mixed
    // types and the loop does not compile.
    for (QLabel* l : {m_lblNe, static_cast<QLabel*>(m_lblNt), m_lblPnn}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }
    for (int i = 0; i < 2; ++i) {
        m_lblStep[size_t(i)]->setFont(bold);
        // Index 1 is the ">" label, so i == 1 means forward. The value of i is captured by copy at
        // both levels, because the inner action may run after this handler has returned.
        connect(m_lblStep[size_t(i)], &ClickLabel::clicked, this,
                [this, i] { atBoundary([this, i] { stepClicked(i == 1); }); });
    }

    m_cmdAddBm = button(QStringLiteral("M.R."), "cmdAddBm", 705, 3390, 525, 255,
                        QStringLiteral("Memorizza Riferimenti"));
    connect(m_cmdAddBm, &QPushButton::clicked, m_library, &ComposerLibrary::AddBookmark);
    const char* const lblidTips[4] = {"Decrementa punto inizio melodia", "Incrementa punto inizio melodia",
                                      "Decrementa punto fine melodia", "Incrementa punto fine melodia"};
    // Index k carries two facts: 0 and 1 move the start of the range, 2 and 3 its end, and an odd
    // k steps up while an even one steps down. The captions, the tips and RangeArrows::press() all
    // use this numbering.
    const int lblidX[4] = {1275, 1950, 4410, 5070};
    for (int k = 0; k < 4; ++k) {
        m_lblid[size_t(k)] = clickLabel(k % 2 ? QStringLiteral(">") : QStringLiteral("<"),
                                         QStringLiteral("lblid%1").arg(k), lblidX[k], 3405, 225, 240,
                                         QString::fromLatin1(lblidTips[k]));
        m_lblid[size_t(k)]->setFont(bold);
    }
    m_lblNini = new QLineEdit(m_canvas);
    m_lblNini->setObjectName(QStringLiteral("lblNini"));
    m_lblNini->setToolTip(QStringLiteral("Nota inizio melodia"));
    place(m_lblNini, 1530, 3390, 405, 285);
    m_lblNfine = new QLineEdit(m_canvas);
    m_lblNfine->setObjectName(QStringLiteral("lblNfine"));
    m_lblNfine->setToolTip(QStringLiteral("Nota fine melodia"));
    place(m_lblNfine, 4665, 3390, 405, 285);
    for (QLineEdit* e : {m_lblNini, m_lblNfine}) {
        e->setAlignment(Qt::AlignCenter);
        // Fixed while connecting, so one handler serves both boxes: true validates the start,
        // false the end.
        const bool start = e == m_lblNini;
        // The signal editingFinished is sent on Return and also when the box loses the focus, so a
        // number typed and then left with Tab is validated too.
        connect(e, &QLineEdit::editingFinished, this, [this, start] { validateRangeBox(start); });
        connect(e, &QLineEdit::returnPressed, this, [this] { m_cmdPlay->setFocus(); });
    }
    for (int k = 0; k < 4; ++k) {
        // Works on pressed and released, not clicked, because the arrow repeats while it is held.
        // m_arrows is not created here; it has to exist before the first press can arrive.
        connect(m_lblid[size_t(k)], &ClickLabel::pressed, this, [this, k] {
            // The arrows' loop holds the thread while the button is down: during a note it
            // starts at the next boundary, and only if the button is still held then.
            m_heldArrow = k;
            atBoundary([this, k] {
                // Example: arrow 1 is pressed during a long note and let go before it ends. The
                // release has set m_heldArrow to -1, so the waiting action finds -1 instead of 1
                // and does nothing; otherwise the loop would start with no release still to come
                // that could end it. press() is also not entered while MouseD() reports true.
                if (m_heldArrow == k && !m_arrows->MouseD())
                    m_arrows->press(k);
            });
        });
        // Runs at once and not through atBoundary(), since it has to cancel a press that is still
        // waiting as well as end one that is running.
        connect(m_lblid[size_t(k)], &ClickLabel::released, this, [this] {
            m_heldArrow = -1;
            m_arrows->release();
            m_cmdPlay->setFocus();
        });
    }
    m_lblNoteString = label({}, "lblNoteString", 2190, 3405, 2220, 255, QStringLiteral("Ultime note inserite"));
    m_lblNoteString->setAlignment(Qt::AlignCenter);

    m_cmdCanc =
        button(QStringLiteral("Canc."), "cmdCanc", 5430, 3390, 495, 285, QStringLiteral("Cancella ultima nota"));
    connect(m_cmdCanc, &QPushButton::clicked, this, [this] { atBoundary([this] { cancClicked(); }); });
    m_cmdReset = button(QStringLiteral("Reset"), "cmdReset", 5955, 3390, 585, 285,
                        QStringLiteral("Cancella l'intera sequenza"));
    connect(m_cmdReset, &QPushButton::clicked, this, [this] { atBoundary([this] { resetMelody(); }); });

    m_lblIDs[0] = clickLabel(QStringLiteral("<"), QStringLiteral("lblIDs0"), 6840, 3405, 240, 240,
                              QStringLiteral("Decrementa semitoni"));
    m_lblSemitoni = clickLabel(QStringLiteral("0"), QStringLiteral("lblSemitoni"), 7110, 3390, 375, 285,
                                QStringLiteral("Clicca per trasporre la melodia per i semitoni indicati"));
    m_lblSemitoni->setFrameShape(QFrame::Panel);
    m_lblSemitoni->setFrameShadow(QFrame::Raised);
    m_lblIDs[1] = clickLabel(QStringLiteral(">"), QStringLiteral("lblIDs1"), 7515, 3405, 240, 240,
                              QStringLiteral("Incrementa semitoni"));
    for (int k = 0; k < 2; ++k) {
        m_lblIDs[size_t(k)]->setFont(bold);
        // The arrows act at once through semitoneArrow(). The melody is transposed by a click on
        // the figure between them, and that click waits for the boundary.
        connect(m_lblIDs[size_t(k)], &ClickLabel::clicked, this, [this, k] { semitoneArrow(k); });
    }
    connect(m_lblSemitoni, &ClickLabel::clicked, this, [this] { atBoundary([this] { Transpose(); }); });

    // The 60 keys are numbered 0 to 59, the same numbers that HighlightKey() takes and that the
    // signals below deliver.
    m_img2 = new PianoKeyboard(m_canvas, 60, 36);
    m_img2->setObjectName(QStringLiteral("img2"));
    m_img2->setMiddleCKey(24);
    place(m_img2, 630, 3690, 7740, 1100);
    // Press and release go straight to the keyboard play, so a key does not wait for the note
    // under way. The double click runs an edit and does wait, which is why its lambda copies key.
    connect(m_img2, &PianoKeyboard::pressed, this, [this](int key) { m_composerKeys.keyPressed(key); });
    connect(m_img2, &PianoKeyboard::released, this, [this](int key) { m_composerKeys.keyReleased(key); });
    connect(m_img2, &PianoKeyboard::doubleClicked, this,
            [this](int key) { atBoundary([this, key] { keyDoubleClicked(key); }); });
    connect(m_img2, &PianoKeyboard::middleCMarkDoubleClicked, this, [this] { m_composerKeys.changeKeyboardBase(); });

    m_cmdCm = button(QStringLiteral("X"), "cmdCm", 0, 4470, 300, 300, QStringLiteral("Chiudi"));
    // Goes through close(), as the menu's Chiudi does, so closeEvent() sees both.
    connect(m_cmdCm, &QPushButton::clicked, this, &QWidget::close);

    // Everything that takes the focus hands the window's keys to it first.
    for (QWidget* w : m_canvas->findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Creates the action, which the menu owns, and files it in m_actions under its object name. Names
// have to be unique across all menus, as a second use would replace the first entry in the map;
// the context menu's copies therefore end in "Cont". Without a shortcut argument the empty
// sequence means none.
QAction* FrmComposer::addItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    m_actions[action->objectName()] = action;
    return action;
}

// Runs after buildControls(): the file entries connect to m_library, which must not be null by
// then, and the menu bar is handed to the window's layout, which must exist too.
void FrmComposer::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    // A QDialog has no menu bar of its own. Given to the layout, the bar gets a strip at the top
    // and the content is laid out below it, so it covers no controls.
    layout()->setMenuBar(m_menuBar);

    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file"));
    ComposerLibrary* library = m_library;
    connect(addItem(file, QStringLiteral("Apri"), "mnuApri", QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            library, &ComposerLibrary::Apri);
    connect(addItem(file, QStringLiteral("Salva"), "mnuSalva", QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, library, &ComposerLibrary::Salva);
    // Ctrl+N saves under another name here; it does not start an empty melody.
    connect(addItem(file, QStringLiteral("Salva con nome ..."), "mnuSaveAs", QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, library, &ComposerLibrary::SalvaConNome);
    file->addSeparator();
    connect(addItem(file, QStringLiteral("Salva su dischetto A:"), "mnuSalvaA"), &QAction::triggered, library,
            &ComposerLibrary::SalvaA);
    connect(addItem(file, QStringLiteral("Copia da dischetto A:"), "mnuCopyFromA"), &QAction::triggered, library,
            &ComposerLibrary::CopyFromA);
    // The diskette is a folder; a USB stick or any other folder can stand in for it.
    connect(addItem(file, QStringLiteral("Cartella del dischetto ..."), "mnuCartellaA"), &QAction::triggered,
            library, &ComposerLibrary::chooseMediaFolder);
    file->addSeparator();
    // The file chooser is a box: it waits for the end of the note under way.
    connect(addItem(file, QStringLiteral("Esporta MIDI ..."), "mnuEsportaMidi"), &QAction::triggered, this,
            [this] { atBoundary([this] { exportMelody(true); }); });
    connect(addItem(file, QStringLiteral("Esporta MusicXML ..."), "mnuEsportaMusicXml"), &QAction::triggered, this,
            [this] { atBoundary([this] { exportMelody(false); }); });
    file->addSeparator();
    // Ctrl+Q closes the composer window through close(), not the whole program directly.
    connect(addItem(file, QStringLiteral("Chiudi"), "mnuChiudi", QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &QWidget::close);

    QMenu* strumento = m_menuBar->addMenu(QStringLiteral("&Strumento"));
    strumento->setObjectName(QStringLiteral("strumento"));
    connect(addItem(strumento, QStringLiteral("Pianoforte"), "mnuPiano"), &QAction::triggered, this,
            [this] { chooseInstrument(0); });
    connect(addItem(strumento, QStringLiteral("Organo"), "mnuOrgano"), &QAction::triggered, this,
            [this] { chooseInstrument(16); });
    connect(addItem(strumento, QStringLiteral("Scegli"), "mnuSs"), &QAction::triggered, this,
            &FrmComposer::showInstrumentFrame);

    // Built here but not attached to the menu bar; m_context keeps it for popping up, and the
    // window owns it as parent.
    m_context = new QMenu(QStringLiteral("MenuContestuale"), this);
    m_context->setObjectName(QStringLiteral("mnuContestuale2"));
    // The range is read from the model when the entry is chosen, so changes made to the start or
    // end after the menu was built count.
    connect(addItem(m_context, QStringLiteral("Play (ritardo 3 Sec.)"), "mnuPlayRitardo"), &QAction::triggered, this,
            [this] { m_player.playDelayedClicked(m_model.Nini, m_model.Nfine); });
    m_context->addSeparator();
    connect(addItem(m_context, QStringLiteral("Pianoforte"), "mnuPianoCont"), &QAction::triggered, this,
            [this] { chooseInstrument(0); });
    connect(addItem(m_context, QStringLiteral("Organo"), "mnuOrganoCont"), &QAction::triggered, this,
            [this] { chooseInstrument(16); });
    connect(addItem(m_context, QStringLiteral("Scegli"), "mnuSsCont"), &QAction::triggered, this,
            &FrmComposer::showInstrumentFrame);
    m_context->addSeparator();
    // These repeat commands of the File menu but carry no shortcuts. The same key sequence on two
    // active actions of one window is ambiguous to Qt, and neither would be triggered.
    connect(addItem(m_context, QStringLiteral("Apri"), "mnuApriCont"), &QAction::triggered, library,
            &ComposerLibrary::Apri);
    connect(addItem(m_context, QStringLiteral("Salva"), "mnuSalvaCont"), &QAction::triggered, library,
            &ComposerLibrary::Salva);
    connect(addItem(m_context, QStringLiteral("Salva con nome ..."), "mnuSaveAsCont"), &QAction::triggered, library,
            &ComposerLibrary::SalvaConNome);
}
