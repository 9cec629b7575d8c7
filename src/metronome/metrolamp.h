#pragma once

#include <QLabel>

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
};
