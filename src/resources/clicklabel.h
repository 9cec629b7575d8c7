#pragma once

#include <QLabel>

// A label that acts as a button. A click is a left press released over the label; a double
// click reports doubleClicked() and no second click, as labels of the old desktop did.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = {}, QWidget* parent = nullptr);

signals:
    void pressed();
    void released();
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
    bool m_second = false;
    bool m_sunk = false;
};

// Fills the widget's background with a solid colour (lamps, coloured labels, buttons).
void fillBackground(QWidget* widget, const QColor& colour);
