#pragma once

#include <QWidget>

class GrandStaff;
class Regolo;

// The ruler beside the grand staff, both spanning the same height so that the ruler's
// strokes meet the staff's lines. The ruler's place stays reserved while it is hidden,
// so the staff never moves.
class StaffView : public QWidget {
    Q_OBJECT
public:
    explicit StaffView(QWidget* parent = nullptr);

    GrandStaff* staff() const { return m_staff; }
    Regolo* ruler() const { return m_ruler; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    GrandStaff* m_staff;
    Regolo* m_ruler;
};
