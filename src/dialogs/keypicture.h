#pragma once

#include <QString>
#include <QWidget>

#include <array>

// One row of the table of keys: its signature, the major key and its relative minor.
struct KeyRow {
    int accidentals;       // sharps > 0, flats < 0
    QString major;
    QString minor;
    QString altered;       // the notes the signature alters, in its order
    QString majorLetter;   // "(C)": the letter names without accidentals
    QString minorLetter;
    int number;            // 1..12 for the twelve different keys, 0 for the enharmonic repeats
    int majorStep;         // the two tonics on the treble staff, in steps above E4
    int minorStep;
};

// No accidental, 1 to 7 sharps, 1 to 7 flats.
const std::array<KeyRow, 15>& keyRows();

// A grand staff with one row's key signature in both clefs and, on the treble staff,
// the tonics of the major key and of its relative minor.
class KeyPicture final : public QWidget {
    Q_OBJECT
public:
    explicit KeyPicture(int row, QWidget* parent = nullptr);  // row 0..14

    int row() const { return m_row; }
    QSize sizeHint() const override { return {420, 240}; }
    QSize minimumSizeHint() const override { return {260, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_row;
};
