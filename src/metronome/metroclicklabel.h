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
