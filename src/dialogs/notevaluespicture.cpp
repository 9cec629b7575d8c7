#include "notevaluespicture.h"

#include "chartstaff.h"
#include "musicglyphs.h"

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

void NoteValuesPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    const int groups = int(std::size(kValues));
    const double space = std::min(height() / 14.0, width() / (5.0 + groups * 8.5));
    const double left = space * 0.8;
    const double right = width() - space * 0.8;
    const double top = space * 3.5;
    const ChartStaff staff(painter, left, right, top, space);
    staff.drawLines();
    const double first = staff.drawClef(ChartStaff::Clef::Treble, left + space * 0.5) + space * 1.2;
    const double groupWidth = (right - first) / groups;

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(int(space * 1.3));
    painter.setPen(QColor(128, 64, 0));

    for (int i = 0; i < groups; ++i) {
        const NoteValue& value = kValues[i];
        const double x = first + i * groupWidth;
        const QPainterPath& note = noteValueGlyph(i);
        const double noteX = x + space * 0.6;
        // Stems point up, so the outline's bottom is the bottom of the head.
        staff.drawGlyph(note, noteX, staff.y(kNoteStep) + kHeadHalf * space, ChartStaff::Anchor::Bottom);
        const double restX = noteX + staff.glyphWidth(note) + space * 0.9;
        staff.drawGlyph(placedRest(i), restX, staff.y(0));

        painter.setFont(font);
        const QRectF caption(x, staff.bottom() + space * 2.4, groupWidth, space * 4);
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromLatin1(value.name) + QLatin1Char('\n') + QString::fromLatin1(value.fraction));
    }
}
