/*
 * Holds the table of the fifteen key signatures and draws one of them as a picture: a treble and a
 * bass staff with clefs, signature and the two tonics. keyRows() builds the table once, working
 * out from the letter of each tonic its place on the staff; a KeyPicture keeps just the index of
 * its row and reads the rest when it paints. All measures in the drawing are multiples of one
 * staff space, so the picture scales with its widget.
 */
#include "keypicture.h"

#include "chartstaff.h"
#include "resources/musicglyphs.h"

#include <QPainter>

namespace {
// Letter names by the step of their place on the treble staff, E4 = 0 .. D5 = 6.
int trebleStep(QChar letter)
{
    // The position in the string is the step: G gives 2, D gives 6. A letter outside it would give
    // -1.
    return QStringLiteral("EFGABCD").indexOf(letter);
}

// The letters must not be empty, since their first character sets the step. They leave out the
// accidental: "Fa#" is passed with "F", because the signature drawn before the note already raises
// it.
KeyRow row(int accidentals, const char* major, const char* minor, const char* altered, const char* majorLetter,
           const char* minorLetter, int number)
{
    const QString ml = QString::fromLatin1(majorLetter);
    const QString nl = QString::fromLatin1(minorLetter);
    return {accidentals,
            QString::fromUtf8(major),
            QString::fromUtf8(minor),
            QString::fromUtf8(altered),
            QStringLiteral("(%1)").arg(ml),
            QStringLiteral("(%1)").arg(nl),
            number,
            trebleStep(ml[0]),
            trebleStep(nl[0])};
}
}

const std::array<KeyRow, 15>& keyRows()
{
    // The order matters to callers, who use the index: no accidentals, then 1 to 7 sharps, then 1
    // to 7 flats. The last argument is a number for display, not the index, and 0 means none. The
    // altered notes are listed in the order they enter the signature, as many as the accidentals.
    static const std::array<KeyRow, 15> rows = {
        row(0, "Do", "La", "", "C", "A", 1),
        row(1, "Sol", "Mi", "Fa", "G", "E", 2),
        row(2, "Re", "Si", "Fa,Do", "D", "B", 3),
        row(3, "La", "Fa#", "Fa,Do,Sol", "A", "F", 4),
        row(4, "Mi", "Do#", "Fa,Do,Sol,Re", "E", "C", 5),
        row(5, "Si", "Sol#", "Fa,Do,Sol,Re,La", "B", "G", 6),
        row(6, "Fa#", "Re#", "Fa,Do,Sol,Re,La,Mi", "F", "D", 7),
        row(7, "Do#", "La#", "Fa,Do,Sol,Re,La,Mi,Si", "C", "A", 0),
        row(-1, "Fa", "Re", "Si", "F", "D", 8),
        row(-2, "Sib", "Sol", "Si,Mi", "B", "G", 9),
        row(-3, "Mib", "Do", "Si,Mi,La", "E", "C", 10),
        row(-4, "Lab", "Fa", "Si,Mi,La,Re", "A", "F", 11),
        row(-5, "Reb", "Sib", "Si,Mi,La,Re,Sol", "D", "B", 12),
        row(-6, "Solb", "Mib", "Si,Mi,La,Re,Sol,Do", "G", "E", 0),
        row(-7, "Dob", "Lab", "Si,Mi,La,Re,Sol,Do,Fa", "C", "A", 0),
    };
    return rows;
}

KeyPicture::KeyPicture(int row, QWidget* parent)
    : QWidget(parent)
    , m_row(row)
{
    setObjectName(QStringLiteral("Img%1").arg(row + 1));
    // Qt does not clear the background of an opaque widget, so paintEvent() has to fill the whole
    // area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KeyPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    // Treble staff, a gap of four spaces for the captions, bass staff: 4 + 4 + 4 spaces,
    // with three spaces of margin above and below for the clefs.
    const double space = std::min(height() / 19.0, width() / 30.0);
    // A widget of 600 by 380 gives a space of 20: the staves run from 44 to 580, the treble starts
    // at 78 and the bass at 238. The margin at the left leaves room for the brace.
    const double left = space * 2.2;
    const double right = width() - space * 1.0;
    const double trebleTop = (height() - 16 * space) / 2 + 2.4 * space;
    const double bassTop = trebleTop + 8 * space;
    const ChartStaff treble(painter, left, right, trebleTop, space);
    const ChartStaff bass(painter, left, right, bassTop, space);
    treble.drawLines();
    bass.drawLines();

    // The system: brace and the barline at the left, a barline at the right.
    painter.setPen(QPen(Qt::black, std::max(1.0, space * 0.12)));
    painter.drawLine(QPointF(left, treble.top()), QPointF(left, bass.bottom()));
    painter.drawLine(QPointF(right, treble.top()), QPointF(right, bass.bottom()));
    // The last operation applies to the path first, so the brace is scaled to the height of both
    // staves and then moved to its place left of the barline.
    QTransform brace;
    brace.translate(left - space * 1.8, treble.top());
    brace.scale(space * 1.4, bass.bottom() - treble.top());
    painter.fillPath(brace.map(musicGlyphs().brace), Qt::black);

    const KeyRow& key = keyRows()[size_t(m_row)];
    const double clefX = left + space * 0.6;
    const double afterTreble = treble.drawClef(ChartStaff::Clef::Treble, clefX);
    const double afterBass = bass.drawClef(ChartStaff::Clef::Bass, clefX);
    // The wider of the two clefs decides, so that both signatures start at the same x.
    double x = std::max(afterTreble, afterBass) + space * 0.8;
    if (key.accidentals != 0) {
        treble.drawKeySignature(ChartStaff::Clef::Treble, key.accidentals, x);
        x = bass.drawKeySignature(ChartStaff::Clef::Bass, key.accidentals, x);
    }

    // The two tonics, spread over what is left, each named below the treble staff.
    const double room = right - x;
    const double majorX = x + room * 0.2;
    const double minorX = x + room * 0.62;
    treble.drawWholeNote(majorX, key.majorStep);
    treble.drawWholeNote(minorX, key.minorStep);

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(int(space * 1.1));
    painter.setFont(font);
    painter.setPen(QColor(128, 64, 0));
    const double captionTop = treble.bottom() + space * 0.9;
    const auto caption = [&](double noteX, const QString& text) {
        // Each caption box is 0.4 of the room wide. With the notes at 0.2 and 0.62 the boxes are
        // 0.42 apart, which leaves a small gap between them.
        const double half = room * 0.2;
        const QRectF box(noteX + space * 0.8 - half, captionTop, 2 * half, space * 3.2);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    };
    caption(majorX, key.major + QStringLiteral("\nmaggiore"));
    caption(minorX, key.minor + QStringLiteral("\nminore"));
}
