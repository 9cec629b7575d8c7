#pragma once

#include <QFrame>

class QLabel;

// The composer's staff ruler: a narrow grand staff with one cursor mark (lblCursore) and
// the sharp sign beside it (lblAccidente). It shows where the chosen pitch sits; the
// melody's notes are not drawn on it.
//
// Heights are in units of 1/1440 inch from the top of the strip; the strip is 360 wide and
// 3120 high, one diatonic step is 82.5.
class StaffRuler : public QFrame {
    Q_OBJECT
public:
    static constexpr double kWidth = 360;
    static constexpr double kHeight = 3120;
    static constexpr double kLineSpacing = 165;
    static constexpr double kCursorWidth = 75;
    static constexpr double kCursorLeft = 150;

    explicit StaffRuler(QWidget* parent = nullptr);

    // Top of the cursor for a step: step × 165 / 2 + 165; its centre lies at 82.5 × (step + 3).
    static double cursorTop(int cursorStep) { return cursorStep * kLineSpacing / 2 + kLineSpacing; }

    // Moves the cursor and the sharp sign to the step and shows the sign for a black key;
    // redraws at once.
    void placeCursor(int cursorStep, bool sharp);
    int cursorStep() const { return m_step; }
    QLabel* cursor() const { return m_cursor; }
    QLabel* accidental() const { return m_accidental; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double unit() const { return width() / kWidth; }
    void layoutMarks();

    QLabel* m_cursor;
    QLabel* m_accidental;
    int m_step = 19;
};
