#pragma once

#include <QLabel>
#include <QPixmap>

#include <vector>

// A beat lamp: a disc in the palette's Window colour (set by setBackgroundColour) with a
// thin dark rim, so that an unlit grey lamp still shows on a grey window.
class MetroLamp : public QLabel {
    Q_OBJECT
public:
    explicit MetroLamp(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap face(const QColor& colour);

    // What the parent paints under the lamp, with the disc over it, one per colour shown
    // (a lamp shows two or three). Painting it from here keeps a lamp's change of colour
    // to the lamp: with a see-through lamp every beat repainted the panel.
    std::vector<std::pair<QRgb, QPixmap>> m_faces;
};
