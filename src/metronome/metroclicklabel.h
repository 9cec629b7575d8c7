#pragma once

#include <QLabel>

// A label that acts as a button: a left click released over it emits clicked().
class MetroClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit MetroClickLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
    bool m_sunk = false;
};

// Fills the widget's background with a solid colour (lamps, coloured letters, buttons).
void setBackgroundColour(QWidget* widget, const QColor& colour);
QColor backgroundColour(const QWidget* widget);
