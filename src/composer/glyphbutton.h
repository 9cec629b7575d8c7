#pragma once

#include <QPushButton>

// A button showing a note value or an articulation drawn as a vector outline.
class GlyphButton : public QPushButton {
public:
    enum Kind { NoteValue, Dot, Staccato, Tie, Triplet, Tenuto, Accent };

    // noteIndex: the note value (0 whole .. 6 sixty-fourth) of a NoteValue button.
    GlyphButton(Kind kind, int noteIndex, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    int m_noteIndex;
};
