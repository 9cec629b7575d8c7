#include "notevaluespicture.h"

#include "chartstaff.h"
#include "resources/musicglyphs.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {
struct NoteValue {
    const char* name;
    const char* fraction;
    char32_t rest;
};

constexpr NoteValue kValues[] = {
    {"Semibreve", "4/4", 0x1D13B},  {"Minima", "1/2", 0x1D13C},   {"Semiminima", "1/4", 0x1D13D},
    {"Croma", "1/8", 0x1D13E},      {"Semicroma", "1/16", 0x1D13F}, {"Biscroma", "1/32", 0x1D140},
    {"Semibiscroma", "1/64", 0x1D141},
};

constexpr int kNoteStep = 2;        // G4, stems up
constexpr double kHeadHalf = 0.52;  // half a note head: its bottom lies this far below its line

// A stand-in block when the music font has no rests.
QPainterPath drawnRest(int value)
{
    QPainterPath rest;
    rest.addRect(QRectF(0, value < 2 ? -2.0 : -3.0, 1.2, value < 2 ? 0.5 : 2.0));
    return rest;
}
}

QPainterPath NoteValuesPicture::placedRest(int value)
{
    value = std::clamp(value, 0, 6);
    QPainterPath rest = musicSymbol(kValues[value].rest);
    if (rest.isEmpty())
        rest = drawnRest(value);
    const QRectF box = rest.boundingRect();
    // Where the outline's top or bottom edge goes, in spaces above the bottom line. Fonts
    // centre their shorter rests on the staff; an engraver puts the top hook of the eighth
    // and sixteenth rests in the third space, of the thirty-second and sixty-fourth in the
    // fourth, with every hook in a space.
    double shift = 0;
    switch (value) {
    case 0:
        shift = -3.0 - box.top();
        break;
    case 1:
        shift = -2.0 - box.bottom();
        break;
    case 2:
        shift = -2.0 - box.center().y();
        break;
    case 3:
    case 4:
        shift = -2.72 - box.top();
        break;
    default:
        shift = -3.70 - box.top();
        break;
    }
    return QTransform::fromTranslate(0, shift).map(rest);
}

NoteValuesPicture::NoteValuesPicture(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imgValori"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

NoteValuesPicture::Layout NoteValuesPicture::layout(QSize size)
{
    Layout l;
    const int groups = int(std::size(kValues));
    l.space = std::min(size.height() / 14.0, size.width() / (5.0 + groups * 8.5));
    l.left = l.space * 0.8;
    l.right = size.width() - l.space * 0.8;
    l.top = l.space * 3.5;
    l.clefX = l.left + l.space * 0.5;
    l.first = l.clefX + musicGlyphs().gClef.boundingRect().width() * l.space + l.space * 1.2;
    l.groupWidth = (l.right - l.first) / groups;

    const double captionTop = l.top + 4 * l.space + l.space * 2.4;
    const double gap = l.space * 0.15;  // each side, so neighbouring names never touch
    for (int i = 0; i < groups; ++i)
        l.captions.push_back({QString::fromLatin1(kValues[i].name) + QLatin1Char('\n') + QString::fromLatin1(kValues[i].fraction),
                              QRectF(l.first + i * l.groupWidth + gap, captionTop, l.groupWidth - 2 * gap,
                                     std::min(l.space * 4, size.height() - captionTop))});

    // The names at 1.3 spaces where they have the room; where the staff is narrow for its
    // height, or the serif font a wide one, all of them a little smaller, so the longest
    // one fits as well.
    l.captionFont = QFont(QStringLiteral("Times New Roman"));
    for (int pixels = std::max(1, int(l.space * 1.3)); pixels >= 1; --pixels) {
        l.captionFont.setPixelSize(pixels);
        const QFontMetricsF metrics(l.captionFont);
        const bool fits = std::all_of(l.captions.begin(), l.captions.end(), [&](const Caption& c) {
            const QRectF ink = metrics.boundingRect(c.room, CaptionFlags, c.text);
            return c.room.contains(ink);
        });
        if (fits)
            break;
    }
    return l;
}

void NoteValuesPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    const Layout l = layout(size());
    const double space = l.space;
    const ChartStaff staff(painter, l.left, l.right, l.top, space);
    staff.drawLines();
    staff.drawClef(ChartStaff::Clef::Treble, l.clefX);

    painter.setPen(QColor(128, 64, 0));
    painter.setFont(l.captionFont);
    for (int i = 0; i < int(l.captions.size()); ++i) {
        const double x = l.first + i * l.groupWidth;
        const QPainterPath& note = noteValueGlyph(i);
        const double noteX = x + space * 0.6;
        // Stems point up, so the outline's bottom is the bottom of the head.
        staff.drawGlyph(note, noteX, staff.y(kNoteStep) + kHeadHalf * space, ChartStaff::Anchor::Bottom);
        const double restX = noteX + staff.glyphWidth(note) + space * 0.9;
        staff.drawGlyph(placedRest(i), restX, staff.y(0));
        painter.drawText(l.captions[size_t(i)].room, CaptionFlags, l.captions[size_t(i)].text);
    }
}
