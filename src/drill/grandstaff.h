#pragma once

#include "resources/musicglyphs.h"

#include <QList>
#include <QWidget>

#include <bitset>

// The drill's grand staff: treble and bass staves joined by a brace and a barline, with
// whole-note heads at the shown staff positions. Its height spans the ruler's units
// (StaffGeometry); its width gives room to the clefs and the notes.
class GrandStaff : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthUnits = 3600;

    explicit GrandStaff(QWidget* parent = nullptr);

    // Invalid positions (32..39, outside 11..64) are ignored.
    void showPosition(int p);
    // The bare staff with its clefs.
    void clear();
    QList<int> visiblePositions() const;  // ascending
    bool isShown(int p) const;

    // The head of a shown note in widget pixels; empty when the note is not shown.
    QRectF noteHeadRect(int p) const;

    // Replaces the clef and brace outlines (the drawn ones, when no music font is wanted).
    void setGlyphs(const MusicGlyphs& glyphs);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pixelsPerUnit() const;
    double noteX(int p) const;  // units
    void drawLine(QPainter& painter, double yUnits, double xFromUnits, double xToUnits) const;
    void drawBarline(QPainter& painter, double xUnits) const;

    std::bitset<65> m_shown;
    MusicGlyphs m_glyphs;
};
