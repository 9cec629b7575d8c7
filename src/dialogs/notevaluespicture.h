#pragma once

#include <QFont>
#include <QPainterPath>
#include <QWidget>

#include <vector>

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

    // Where everything goes at a size: the staff, the groups of note and rest, and each
    // caption with its font and the room it may fill.
    struct Caption {
        QString text;  // the name, then the fraction on a second line
        QRectF room;
    };
    struct Layout {
        double space = 0;
        double left = 0;
        double right = 0;
        double top = 0;
        double clefX = 0;
        double first = 0;  // the first group's left edge
        double groupWidth = 0;
        QFont captionFont;
        std::vector<Caption> captions;
    };
    static Layout layout(QSize size);
    static constexpr int CaptionFlags = Qt::AlignHCenter | Qt::AlignTop;

    QSize sizeHint() const override { return {620, 150}; }
    QSize minimumSizeHint() const override { return {480, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
