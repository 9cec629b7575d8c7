/*
 * Paints a grand staff scaled to the widget's height and lays two child labels, the cursor and the
 * sharp sign, over it. Positions are kept in ruler units and turned into pixels by one factor,
 * height over kHeight. layoutMarks and paintEvent each work it out, so both must use the same
 * formula or the cursor drifts off the lines. A new step or a new size runs layoutMarks again.
 */
#include "staffruler.h"

#include "resources/musicglyphs.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr double kLedgerAbove[] = {150, 330, 495, 660, 825};
constexpr double kTrebleLines[] = {990, 1155, 1335, 1485, 1650};
// The initial step 19 centres the cursor here: 82.5 × (19 + 3) = 1815.
constexpr double kMiddleC = 1815;
constexpr double kBassLines[] = {1980, 2145, 2310, 2475, 2640};
constexpr double kLedgerBelow[] = {2805, 2970};
constexpr double kLedgerLeft = 60;
constexpr double kLedgerRight = 295;

const QColor kTrebleBand(0xC0, 0xFF, 0xC0);
const QColor kBassBand(0xFF, 0xFF, 0xC0);
const QColor kLedgerColour(0, 0, 0xFF);
const QColor kClefColour(0, 0, 0, 90);

}

StaffRuler::StaffRuler(QWidget* parent)
    : QFrame(parent)
    , m_cursor(new QLabel(this))
    , m_accidental(new QLabel(QStringLiteral("#"), this))
{
    setObjectName(QStringLiteral("Regolo"));
    setFrameShape(QFrame::Box);
    // Without this the white palette colour would not be filled in behind the staff.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    m_cursor->setObjectName(QStringLiteral("lblCursore"));
    m_cursor->setAutoFillBackground(true);
    QPalette red = m_cursor->palette();
    red.setColor(QPalette::Window, Qt::red);
    m_cursor->setPalette(red);

    m_accidental->setObjectName(QStringLiteral("lblAccidente"));
    m_accidental->setAlignment(Qt::AlignCenter);
    QFont bold = m_accidental->font();
    bold.setBold(true);
    m_accidental->setFont(bold);
    m_accidental->hide();
    // Both labels must exist by now, since layoutMarks sets their geometry.
    layoutMarks();
}

QSize StaffRuler::sizeHint() const
{
    // A tenth of 360 × 3120, so one ruler unit is 0.1 pixel at this size.
    return QSize(36, 312);
}

void StaffRuler::placeCursor(int cursorStep, bool sharp)
{
    m_step = cursorStep;
    m_accidental->setVisible(sharp);
    layoutMarks();
    // repaint() paints before it returns, while update() would wait for the event loop.
    repaint();
}

void StaffRuler::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutMarks();
}

void StaffRuler::layoutMarks()
{
    // With no height yet, the scale of the size hint stands in.
    const double u = height() > 0 ? height() / kHeight : 0.1;
    const double top = cursorTop(m_step) * u;
    const double h = kLineSpacing * u;
    // At u = 0.1 and step 19 the mark spans 173.25 to 189.75; toAlignedRect widens that to whole
    // pixels, 173 to 190.
    m_cursor->setGeometry(QRectF(kCursorLeft * u, top, kCursorWidth * u, h).toAlignedRect());
    const double signLeft = (kCursorLeft + kCursorWidth + 10) * u;
    m_accidental->setGeometry(QRectF(signLeft, top, width() - signLeft, h).toAlignedRect());
}

void StaffRuler::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = height() / kHeight;
    const double w = width();
    auto band = [&](double from, double to, const QColor& colour) {
        p.fillRect(QRectF(0, from * u, w, (to - from) * u), colour);
    };
    // The bands are painted first so that clefs and lines stay visible on top of them.
    band(960, 1680, kTrebleBand);
    band(1965, 2670, kBassBand);

    // Clefs fitted to the strip's width, faint so the cursor stays the thing to see.
    const double clefWidth = (kWidth - 40) * u;
    auto clef = [&](const QPainterPath& glyph, double lineY) {
        const double s = clefWidth / glyph.boundingRect().width();
        QTransform t;
        // Translating before scaling puts the glyph's origin exactly on the given line, whatever
        // the scale s is.
        t.translate(20 * u, lineY * u);
        t.scale(s, s);
        p.fillPath(t.map(glyph), kClefColour);
    };
    // The G clef's origin goes on the second treble line from below, the F clef's on the second
    // bass line from above.
    clef(musicGlyphs().gClef, kTrebleLines[3]);
    clef(musicGlyphs().fClef, kBassLines[1]);

    // 12 units make 1.2 pixels at the hinted size; the lower bound keeps lines a full pixel thick
    // on a shorter strip.
    const double pen = std::max(1.0, 12 * u);
    p.setPen(QPen(Qt::black, pen));
    for (double y : kTrebleLines)
        p.drawLine(QPointF(0, y * u), QPointF(w, y * u));
    for (double y : kBassLines)
        p.drawLine(QPointF(0, y * u), QPointF(w, y * u));
    p.setPen(QPen(kLedgerColour, pen));
    auto ledger = [&](double y) { p.drawLine(QPointF(kLedgerLeft * u, y * u), QPointF(kLedgerRight * u, y * u)); };
    for (double y : kLedgerAbove)
        ledger(y);
    ledger(kMiddleC);
    for (double y : kLedgerBelow)
        ledger(y);
}
