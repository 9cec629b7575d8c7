#pragma once

#include <QPainterPath>
#include <QWidget>

// The note values on a treble staff, each followed by its rest and captioned with its
// Italian name and its fraction of a whole note.
class NoteValuesPicture final : public QWidget {
    Q_OBJECT
public:
    explicit NoteValuesPicture(QWidget* parent = nullptr);

    // The rest of note value `value` (0 whole .. 6 sixty-fourth) placed on the staff, in
    // spaces, with y down from the bottom line: the whole rest hangs from the fourth line,
    // the half rest sits on the middle one, the hooks of the shorter rests lie in spaces.
    static QPainterPath placedRest(int value);

    QSize sizeHint() const override { return {620, 150}; }
    QSize minimumSizeHint() const override { return {480, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
