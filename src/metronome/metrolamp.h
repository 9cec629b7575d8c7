#pragma once

#include <QLabel>
#include <QPixmap>

#include <vector>

// A beat lamp: a disc in its colour with a thin dark rim, so that an unlit grey lamp
// still shows on a grey window.
class MetroLamp : public QLabel {
    Q_OBJECT
public:
    explicit MetroLamp(QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    // Repaints the lamp alone, and only when the colour changes: at once, or at the next
    // event pass. (A palette would do, but a new palette goes through the widget's style
    // and children on every beat.)
    enum class Paint { Later, Now };
    void setColour(const QColor& colour, Paint when = Paint::Later);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap face(const QColor& colour);

    QColor m_colour{Qt::lightGray};

    // What the ancestors paint under the lamp, with the disc over it, one per colour shown
    // (a lamp shows two or three). Painting it from here keeps a lamp's change of colour
    // to the lamp: with a see-through lamp every beat repainted the panel.
    std::vector<std::pair<QRgb, QPixmap>> m_faces;
};
