#pragma once

#include <QWidget>

// The note values on a treble staff, each followed by its rest and captioned with its
// Italian name and its fraction of a whole note.
class NoteValuesPicture final : public QWidget {
    Q_OBJECT
public:
    explicit NoteValuesPicture(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {620, 150}; }
    QSize minimumSizeHint() const override { return {480, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
