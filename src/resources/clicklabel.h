#pragma once

#include <QLabel>

// A label that acts as a button: a left press released over the label is a click. A double
// click reports doubleClicked() and, unless told otherwise, a second click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Off: the second press of a double click is no click of its own (a double click on an
    // answer must not answer twice).
    void setSecondClickCounts(bool counts) { m_secondClickCounts = counts; }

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
    bool m_secondClickCounts = true;
};
