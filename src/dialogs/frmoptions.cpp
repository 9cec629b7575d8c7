/*
 * Shows a music reference chart in three pages: note names and durations, the fifteen key
 * signatures, and the intervals with their inversions. The constructor builds the pages once and
 * stacks them in one place. A page or key button does not touch the widgets itself: it reports the
 * press to m_state and calls refresh(), which copies the state into colours, captions and
 * visibility. The key table is filled from keyRows(), and its buttons, its pictures and the state
 * share one numbering that starts at 1.
 */
#include "frmoptions.h"

#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"
#include "core/helpkey.h"
#include "core/helptopics.h"
#include "keypicture.h"
#include "notevaluespicture.h"
#include "resources/scrollingcontent.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QColor kWindowColour(238, 255, 192);
const QColor kPageColour(255, 255, 192);
const QColor kPageText(128, 64, 0);
const QColor kChiudiColour(192, 255, 255);
// The interval colours carry meaning: the cells of the table and the legend below it take them
// from the same constants, so a colour changed here stays explained on the page.
const QColor kConsonant(192, 255, 255);
const QColor kDissonant(224, 224, 224);
const QColor kMelodicConsonant(192, 192, 192);
const QColor kOtherNumber(255, 255, 192);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Sizes are relative to 11 points: the page titles at 1.15 come out at 12.65 points, the degree
// names at 1.25 at 13.75.
QFont chartFont(double scale = 1.0, bool bold = false)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(11 * scale);
    font.setBold(bold);
    return font;
}

// A framed, centred table cell. The label belongs to the parent given, and the caller still has to
// place it in a layout.
QLabel* cell(const QString& text, QWidget* parent, const QColor& background = Qt::white,
             const QColor& foreground = Qt::black, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setMargin(2);
    label->setFont(chartFont(1.0, bold));
    setBackgroundColour(label, background);
    // The palette is read after the background has been set and only its text colour is changed,
    // so whatever the call above left in it is kept.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, foreground);
    label->setPalette(p);
    return label;
}

// Text without frame or background of its own, for headings and for the side columns that should
// not look like table cells.
QLabel* plain(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setFont(chartFont(1.0, bold));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kPageText);
    label->setPalette(p);
    return label;
}

// Enharmonic pairs share a tint: 5 sharps and 7 flats, 6 and 6, 7 sharps and 5 flats.
QColor keyTint(int accidentals)
{
    // The two counts of a pair add up to 12 when the signs are dropped: Si with 5 sharps and Dob
    // with 7 flats sound the same keys. From 4 flats to 4 sharps no key has a partner in the
    // table, and the cell stays white.
    switch (accidentals) {
    case 5:
    case -7:
        return {255, 255, 128};
    case 6:
    case -6:
        return {160, 255, 160};
    case 7:
    case -5:
        return {255, 160, 160};
    default:
        return Qt::white;
    }
}

QString accidentalCount(int accidentals)
{
    // Zero is taken out first because it has no sign to show and would otherwise read "0 b". The
    // others lose their sign to the symbol: -3 gives "3 b", 2 gives "2 #".
    if (accidentals == 0)
        return QStringLiteral("0");
    return QStringLiteral("%1 %2").arg(std::abs(accidentals)).arg(accidentals > 0 ? QStringLiteral("#")
                                                                                  : QStringLiteral("b"));
}

// The two names one distance in semitones can have; an empty string means that side has no name
// and gets no cell.
struct IntervalColumn {
    const char* upper;
    const char* lower;
};

// The index is the number of semitones, so the order is part of the data. At 3 stand "2 Ecc" and
// "3 Min": the same distance, written as a widened second above and as a minor third below.
// Columns 0 and 1 have no upper name, column 13 no lower one.
constexpr IntervalColumn kIntervals[14] = {
    {"", "2 Dim"},       {"", "2 Min"},       {"2 Mag", "3 Dim"},  {"2 Ecc", "3 Min"},  {"3 Mag", "4 Dim"},
    {"3 Ecc", "4 Gius"}, {"4 Ecc", "5 Dim"},  {"5 Gius", "6 Dim"}, {"5 Ecc", "6 Min"},  {"6 Mag", "7 Dim"},
    {"6 Ecc", "7 Min"},  {"7 Mag", "8 Dim"},  {"7 Ecc", "8 Gius"}, {"8 Ecc", ""},
};

// Matches the whole text, so a name respelled in kIntervals must be respelled here too, or its
// cell silently turns dissonant.
bool consonantName(const QString& name)
{
    static const QStringList consonant = {QStringLiteral("2 Dim"),  QStringLiteral("3 Min"),  QStringLiteral("3 Mag"),
                                          QStringLiteral("4 Gius"), QStringLiteral("5 Gius"), QStringLiteral("6 Min"),
                                          QStringLiteral("6 Mag"),  QStringLiteral("8 Gius")};
    return consonant.contains(name);
}

// Colours a name by its spelling, not by its sound: at 3 semitones "3 Min" is consonant while "2
// Ecc" is dissonant. The minor and major second form the third class, consonant when melodic.
QLabel* intervalName(const QString& name, QWidget* parent)
{
    if (consonantName(name))
        return cell(name, parent, kConsonant, kBlue);
    if (name == QLatin1String("2 Min") || name == QLatin1String("2 Mag"))
        return cell(name, parent, kMelodicConsonant, kRed);
    return cell(name, parent, kDissonant, kRed);
}

// Colours the number between the two names. A column counts as consonant when one of its names
// does: 0 through "2 Dim", 3 through "3 Min", 12 through "8 Gius". This list and the one in
// consonantName() have to change together.
bool consonantColumn(int semitones)
{
    return semitones == 0 || semitones == 3 || semitones == 4 || semitones == 5 || semitones == 7 || semitones == 8
        || semitones == 9 || semitones == 12;
}

// One line of the degree panel: its caption and the background behind it.
struct Degree {
    const char* text;
    QColor colour;
};
}

FrmOptions::FrmOptions(HelpService& help, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Promemoria"));
    setBackgroundColour(this, kWindowColour);

    auto* buttons = new QHBoxLayout;
    const QString captions[3] = {QStringLiteral("Nomi Note"), QStringLiteral("Tonalità"), QStringLiteral("Intervalli")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(QStringLiteral("cmdSel%1").arg(i));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter would press
        // one of them. It is turned off for the buttons made here, so that a stray Enter does not
        // change the page.
        button->setAutoDefault(false);
        button->setMinimumWidth(120);
        // The index is captured by value, since the loop variable is gone by the time of the
        // click.
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_state.pageButton(i);
            refresh();
        });
        m_cmdSel[size_t(i)] = button;
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    m_cmdOK = new QPushButton(QStringLiteral("Chiudi"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setAutoDefault(false);
    paintButtonColour(m_cmdOK, kChiudiColour);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout;
    layout->addLayout(buttons);
    auto* pages = new QGridLayout;
    // The boxes are made before the builders run, because each builder uses its box as parent and
    // sets its layout on it. The title passed here is the frame's caption, and the number ends up
    // in the object name.
    m_frame1[0] = page(1, QStringLiteral("Nomi delle note, loro durata e simboli delle relative pause "));
    m_frame1[1] = page(2, QStringLiteral("Specchio delle tonalità "));
    m_frame1[2] = page(3, QStringLiteral("Intervalli "));
    // All three go into the same cell, so a page change moves nothing else. They would be drawn
    // over each other if refresh() did not leave only the current one visible.
    for (QGroupBox* box : m_frame1)
        pages->addWidget(box, 0, 0);
    buildNamesPage(m_frame1[0]);
    buildKeysPage(m_frame1[1]);
    buildIntervalsPage(m_frame1[2]);
    layout->addLayout(pages, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_cmdOK);
    layout->addLayout(bottom);
    ScrollingContent::install(this, layout, ScrollingContent::Sizing::Resizable);

    resize(1000, 640);
    bindHelpKey(*this, help, HelpTopic::ReferenceChart);
    // This has to stay last: refresh() goes through the page boxes, the key buttons, the pictures
    // and the degree panel, and the builders above are what fills those pointers.
    m_state.open();
    refresh();
}

QGroupBox* FrmOptions::page(int number, const QString& title)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(QStringLiteral("Frame1%1").arg(number));
    setBackgroundColour(box, kPageColour);
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, kPageText);
    box->setPalette(p);
    // This larger bold font is meant for the frame's title. Child widgets inherit it, but cell()
    // and plain() set family, size and weight themselves, so their labels keep the chart's normal
    // size.
    box->setFont(chartFont(1.15, true));
    return box;
}

void FrmOptions::buildNamesPage(QGroupBox* box)
{
    auto* names = new QGridLayout;
    names->setSpacing(0);
    const QStringList italian = {QStringLiteral("Do"), QStringLiteral("Re"), QStringLiteral("Mi"), QStringLiteral("Fa"),
                                 QStringLiteral("Sol"), QStringLiteral("La"), QStringLiteral("Si")};
    // Letters and Italian names are paired by position, so both run from Do, which is C, to Si,
    // which is B.
    const QString letters = QStringLiteral("CDEFGAB");
    for (int i = 0; i < 7; ++i) {
        QLabel* name = cell(italian[i], box, Qt::white, kPageText, true);
        name->setMinimumWidth(56);
        names->addWidget(name, 0, i);
        names->addWidget(cell(letters.mid(i, 1), box, QColor(255, 240, 220), kPageText, true), 1, i);
    }
    auto* namesRow = new QHBoxLayout;
    namesRow->addLayout(names);
    namesRow->addStretch(1);

    auto* layout = new QVBoxLayout(box);
    layout->addWidget(plain(QStringLiteral("Nomi delle note"), box, true));
    layout->addLayout(namesRow);
    layout->addSpacing(16);
    layout->addWidget(plain(QStringLiteral("Durata delle note e delle pause"), box, true));
    auto* values = new NoteValuesPicture(box);
    // The staff grows with the room it is given, up to a comfortable size.
    values->setMaximumHeight(240);
    // Expanding with a stretch of 4 against 1 for the empty space below: the picture takes most of
    // the spare height until it meets its maximum, and the rest goes to the bottom.
    values->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(values, 4);
    layout->addStretch(1);
}

void FrmOptions::buildKeysPage(QGroupBox* box)
{
    // Grid columns: 0 the key's number, 1 the count of accidentals, 2 and 3 the major and minor
    // names, 4 the altered notes, 5 and 6 the letters in brackets, 7 the button. Rows 0 and 1 are
    // headings.
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(0);
    table->setVerticalSpacing(0);
    // Header: "Modo" over the two modes.
    table->addWidget(cell(QStringLiteral("Modo"), box, QColor(255, 240, 220), kPageText, true), 0, 2, 1, 2);
    const QStringList headers = {QString(), QStringLiteral("N° Acc."), QStringLiteral("Maggiore"),
                                 QStringLiteral("Minore"), QStringLiteral("Nota alterata")};
    for (int c = 0; c < headers.size(); ++c) {
        // Column 0 has an empty heading and gets no cell, so the numbers stand outside the framed
        // table.
        if (!headers[c].isEmpty())
            table->addWidget(cell(headers[c], box, QColor(255, 240, 220), kPageText, true), 1, c);
    }
    const auto& rows = keyRows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const KeyRow& key = rows[size_t(r)];
        const QColor tint = keyTint(key.accidentals);
        // The keys start below the two heading rows: the first one, at index 0, goes to grid row
        // 2.
        const int line = r + 2;
        // A key numbered 0 has no number to show and leaves the place blank.
        table->addWidget(plain(key.number ? QString::number(key.number) : QString(), box), line, 0, Qt::AlignCenter);
        table->addWidget(cell(accidentalCount(key.accidentals), box, tint), line, 1);
        table->addWidget(cell(key.major, box, tint, Qt::black, true), line, 2);
        table->addWidget(cell(key.minor, box, tint), line, 3);
        QLabel* altered = cell(key.altered, box, tint);
        altered->setMinimumWidth(170);
        table->addWidget(altered, line, 4);
        table->addWidget(plain(key.majorLetter, box), line, 5, Qt::AlignCenter);
        table->addWidget(plain(key.minorLetter, box), line, 6, Qt::AlignCenter);

        auto* ton = new QPushButton(box);
        ton->setObjectName(QStringLiteral("Ton%1").arg(r + 1));
        ton->setToolTip(QStringLiteral("%1 maggiore, %2 minore").arg(key.major, key.minor));
        // Buttons count from 1, rows from 0, so slot 0 of m_ton stays unused. The key with one
        // flat is at index 8 and gets button 9.
        m_ton[size_t(r + 1)] = ton;
        table->addWidget(ton, line, 7);
    }
    table->setColumnMinimumWidth(5, 34);
    table->setColumnMinimumWidth(6, 34);

    auto* degrees = new QPushButton(box);
    degrees->setObjectName(QStringLiteral("Ton16"));
    degrees->setToolTip(QStringLiteral("Gradi"));
    // The degree button sits in the same array, after the keys. The loop below uses every slot
    // from 1 to kDegreeButton, so the rows must fill all the slots before this one; a gap would
    // leave a button pointer unset.
    m_ton[PromemoriaState::kDegreeButton] = degrees;
    // With 15 keys this is grid row 17, right under the last key.
    const int last = int(rows.size()) + 2;
    table->addWidget(plain(QStringLiteral("Gradi"), box, true), last, 4, Qt::AlignRight);
    table->addWidget(degrees, last, 7);
    for (int k = 1; k <= PromemoriaState::kDegreeButton; ++k) {
        QPushButton* ton = m_ton[size_t(k)];
        ton->setAutoDefault(false);
        ton->setFixedSize(26, 22);
        QFont bold = ton->font();
        bold.setBold(true);
        ton->setFont(bold);
        // The same handler serves the keys and the degree button. What a press opens or closes is
        // decided in m_state, and refresh() then updates all the buttons, not just the one
        // pressed.
        connect(ton, &QPushButton::clicked, this, [this, k] {
            m_state.keyButton(k);
            refresh();
        });
    }

    // All key pictures and the degree panel share one place; at most one is on screen.
    auto* shown = new QGridLayout;
    for (int k = 1; k <= PromemoriaState::kKeys; ++k) {
        // Pictures are numbered from 1 like the buttons but take a row index from 0, so button 1
        // belongs to the picture of row 0. kKeys must not exceed the number of rows in keyRows(),
        // because the picture uses its index unchecked.
        m_img[size_t(k)] = new KeyPicture(k - 1, box);
        shown->addWidget(m_img[size_t(k)], 0, 0);
    }
    m_gradi = new QGroupBox(QStringLiteral("Gradi"), box);
    m_gradi->setObjectName(QStringLiteral("Gradi"));
    setBackgroundColour(m_gradi, QColor(255, 255, 192));
    auto* degreeList = new QVBoxLayout(m_gradi);
    const Degree kDegrees[] = {
        {" I      Tonica", QColor(255, 160, 160)},        {" II     Sopratonica", QColor(255, 208, 160)},
        {" III    Mediante", QColor(255, 255, 160)},      {" IV    Sottodominante", QColor(192, 255, 160)},
        {" V     Dominante", QColor(160, 240, 255)},      {" VI    Sopradominante", QColor(192, 192, 255)},
        {" VII   Sensibile", QColor(240, 192, 255)},
    };
    for (const Degree& degree : kDegrees) {
        QLabel* label = cell(QString::fromLatin1(degree.text), m_gradi, degree.colour, Qt::black, true);
        // cell() centres its text and uses the normal size. Both are replaced here so that the
        // Roman numerals line up at the left and the list is easier to read.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFont(chartFont(1.25, true));
        degreeList->addWidget(label);
    }
    degreeList->addStretch(1);
    shown->addWidget(m_gradi, 0, 0);

    auto* layout = new QHBoxLayout(box);
    auto* left = new QVBoxLayout;
    left->addLayout(table);
    left->addStretch(1);
    layout->addLayout(left);
    layout->addSpacing(12);
    // The stretch gives the spare width to the picture, while the table keeps the width it needs.
    layout->addLayout(shown, 1);
}

void FrmOptions::buildIntervalsPage(QGroupBox* box)
{
    auto* table = new QGridLayout;
    table->setSpacing(1);
    table->addWidget(plain(QStringLiteral("Semit."), box, true), 1, 0);
    // One column for each distance from 0 to 13 semitones, shifted by one because column 0 holds
    // the "Semit." label. The number goes in the middle row, with its two names above and below
    // it.
    for (int i = 0; i < 14; ++i) {
        const QString upper = QString::fromLatin1(kIntervals[i].upper);
        const QString lower = QString::fromLatin1(kIntervals[i].lower);
        if (!upper.isEmpty())
            table->addWidget(intervalName(upper, box), 0, i + 1);
        QLabel* number =
            cell(QString::number(i), box, consonantColumn(i) ? kConsonant : kOtherNumber, kBlue, true);
        number->setObjectName(QStringLiteral("LblSemi%1").arg(i));
        number->setMinimumWidth(50);
        table->addWidget(number, 1, i + 1);
        if (!lower.isEmpty())
            table->addWidget(intervalName(lower, box), 2, i + 1);
    }

    auto* legend = new QHBoxLayout;
    legend->addWidget(cell(QStringLiteral("Intervalli consonanti"), box, kConsonant, kBlue));
    legend->addWidget(cell(QStringLiteral("Intervalli dissonanti"), box, kDissonant, kRed));
    legend->addWidget(cell(QStringLiteral("Consonanti se l'intervallo è melodico"), box, kMelodicConsonant, kRed));
    legend->addStretch(1);

    auto* inversions = new QGridLayout;
    inversions->setSpacing(0);
    // The two lists are read in pairs and must have the same length. An interval and its inversion
    // add up to 9, so 2 stands over 7 and 3 over 6; major and minor change places, as do E and D,
    // while G stays G.
    const QStringList interval = {QStringLiteral("Intervallo"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"),          QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"),          QStringLiteral("M"), QStringLiteral("m"),
                                  QStringLiteral("G"),          QStringLiteral("E"), QStringLiteral("D")};
    const QStringList inverted = {QStringLiteral("Rivolto"), QStringLiteral("7"), QStringLiteral("6"),
                                  QStringLiteral("5"),       QStringLiteral("4"), QStringLiteral("3"),
                                  QStringLiteral("2"),       QStringLiteral("m"), QStringLiteral("M"),
                                  QStringLiteral("G"),       QStringLiteral("D"), QStringLiteral("E")};
    for (int c = 0; c < interval.size(); ++c) {
        const bool heading = c == 0;
        QLabel* top = cell(interval[c], box, heading ? QColor(255, 240, 220) : Qt::white, kPageText, true);
        QLabel* bottom = cell(inverted[c], box, heading ? QColor(255, 240, 220) : QColor(255, 255, 224), kBlue, true);
        if (!heading) {
            top->setMinimumWidth(34);
            bottom->setMinimumWidth(34);
        }
        inversions->addWidget(top, 0, c);
        inversions->addWidget(bottom, 1, c);
    }
    auto* inversionRow = new QHBoxLayout;
    inversionRow->addLayout(inversions);
    inversionRow->addStretch(1);

    auto* layout = new QVBoxLayout(box);
    layout->addLayout(table);
    layout->addSpacing(8);
    layout->addLayout(legend);
    layout->addSpacing(24);
    layout->addWidget(plain(QStringLiteral("Rivolto degli intervalli (M maggiore, m minore, G giusto, "
                                           "E eccedente, D diminuito)"),
                            box, true));
    layout->addLayout(inversionRow);
    layout->addStretch(1);
}

// The chart starts afresh each time the program shows it. Spontaneous show events come from the
// window system, for instance when a minimised window is restored, and must not lose the page
// being read.
void FrmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_state.open();
        refresh();
    }
}

// Brings every widget in line with m_state and changes nothing in the state, so it can be called
// at any time once the pages are built.
void FrmOptions::refresh()
{
    for (int i = 0; i < 3; ++i) {
        paintButtonColour(m_cmdSel[size_t(i)], m_state.pageButtonColour(i));
        // Pages count from 1 in the state and from 0 in the array, hence the shift.
        m_frame1[size_t(i)]->setVisible(m_state.currentPage() == i + 1);
    }
    for (int k = 1; k <= PromemoriaState::kDegreeButton; ++k) {
        const bool open = m_state.keyButtonOpen(k);
        m_ton[size_t(k)]->setText(PromemoriaState::caption(open));
        paintButtonColour(m_ton[size_t(k)], PromemoriaState::colour(open));
    }
    for (int k = 1; k <= PromemoriaState::kKeys; ++k)
        m_img[size_t(k)]->setVisible(m_state.pictureShown(k));
    m_gradi->setVisible(m_state.degreesShown());
}
