#pragma once

#include <QPainterPath>
#include <QString>

// Outlines of the clefs and the brace. Clefs are in staff spaces, x from the glyph's
// left edge and y down from the line the clef names (G line, F line); the brace fills
// the unit square, to be stretched over the system.
struct MusicGlyphs {
    QPainterPath gClef;
    QPainterPath fClef;
    QPainterPath brace;
    bool fromFont = false;
};

// Noto Music, as installed by the fonts-noto-core package.
QString defaultMusicFontFile();

// The glyphs of a music font file that follows the Unicode musical symbols layout
// (em = four spaces, baseline on the bottom line); drawn outlines if the file is
// missing or lacks a glyph, so the staff never shows a missing-glyph box.
MusicGlyphs loadMusicGlyphs(const QString& fontFile);
MusicGlyphs drawnMusicGlyphs();

// Loaded once, from the default font or drawn.
const MusicGlyphs& musicGlyphs();

// Note values from the whole note (0) to the sixty-fourth (6), stem up, in spaces with y
// down; only their shape matters, callers fit the bounding box where they draw.
QPainterPath noteValueGlyph(int index, const QString& fontFile);
QPainterPath drawnNoteValueGlyph(int index);
const QPainterPath& noteValueGlyph(int index);
// Any other symbol of the default music font (notes, rests, accidentals), in spaces, x
// from the glyph's left edge and y down from the font's baseline; empty when the font
// is missing or lacks it.
QPainterPath musicSymbol(char32_t codePoint);
