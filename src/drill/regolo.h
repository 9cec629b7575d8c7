#pragma once

#include <QWidget>

// The range ruler: a strip beside the clefs repeating the staff's lines as strokes. It
// only announces where it was pressed; the drill decides what a press picks.
class Regolo : public QWidget {
    Q_OBJECT
public:
    explicit Regolo(QWidget* parent = nullptr);

    QSize sizeHint() const override;

signals:
    // Any mouse button, at this height in ruler units (0 = top of the strip).
    void clicked(int yUnits);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A double-click is one pick: its second press is not a new press.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
