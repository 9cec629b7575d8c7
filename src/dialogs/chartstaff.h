#pragma once

#include <QPainterPath>

class QPainter;

// One five-line staff drawn into a picture of the reference chart, with the shared music
// glyphs. Steps count half spaces up from the bottom line (0 = bottom line, 8 = top line).
class ChartStaff {
public:
    enum class Clef { Treble, Bass };
    enum class Anchor { Baseline, Top, Bottom, Centre };

    ChartStaff(QPainter& painter, double left, double right, double top, double space);

    double y(int step) const { return m_top + 4 * m_space - step * m_space / 2; }
    double space() const { return m_space; }
    double top() const { return m_top; }
    double bottom() const { return m_top + 4 * m_space; }

    void drawLines() const;
    // Returns the x just right of the clef.
    double drawClef(Clef clef, double x) const;
    // Sharps (count > 0) or flats (count < 0) at their places for the clef, from x; returns
    // the x just right of the last one.
    double drawKeySignature(Clef clef, int count, double x) const;
    // A whole note with the ledger lines it needs.
    void drawWholeNote(double x, int step) const;
    // A glyph (in spaces, y down from its baseline) placed at x with the chosen edge at y.
    void drawGlyph(const QPainterPath& glyph, double x, double y, Anchor anchor = Anchor::Baseline) const;
    double glyphWidth(const QPainterPath& glyph) const { return glyph.boundingRect().width() * m_space; }

    // Where the accidentals of a key signature stand, in steps, for the treble clef; the
    // bass clef's are two steps lower.
    static int sharpStep(Clef clef, int index);
    static int flatStep(Clef clef, int index);

private:
    void drawLedgerLines(double x, double width, int step) const;

    QPainter& m_painter;
    double m_left;
    double m_right;
    double m_top;
    double m_space;
};
