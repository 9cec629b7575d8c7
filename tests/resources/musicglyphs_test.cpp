#include "installed.h"
#include "resources/musicglyphs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The two rightmost outlines of an F clef: its dots.
std::pair<QRectF, QRectF> fClefDots(const QPainterPath& fClef)
{
    QList<QRectF> parts;
    for (const QPolygonF& polygon : fClef.toSubpathPolygons())
        parts.append(polygon.boundingRect());
    std::sort(parts.begin(), parts.end(), [](const QRectF& a, const QRectF& b) { return a.center().x() > b.center().x(); });
    if (parts.size() < 2)
        return {};
    return std::minmax(parts[0], parts[1], [](const QRectF& a, const QRectF& b) { return a.center().y() < b.center().y(); });
}

void expectClefsOnTheirLines(const MusicGlyphs& glyphs)
{
    // The dots straddle the F line, in the spaces above and below it.
    const auto [upper, lower] = fClefDots(glyphs.fClef);
    EXPECT_NEAR(upper.center().y(), -0.5, 0.1);
    EXPECT_NEAR(lower.center().y(), 0.5, 0.1);
    EXPECT_LT(glyphs.fClef.boundingRect().top(), -0.6);
    EXPECT_GT(glyphs.fClef.boundingRect().bottom(), 2.0);

    // Curled round the G line, the G clef rises above the staff's top line (-3) and
    // falls below its bottom line (+1).
    const QRectF g = glyphs.gClef.boundingRect();
    EXPECT_NEAR(g.top(), -4.3, 0.3);
    EXPECT_NEAR(g.bottom(), 2.6, 0.3);
    EXPECT_NEAR(g.left(), 0, 0.05);
    EXPECT_NEAR(g.width(), 2.4, 0.4);

    const QRectF brace = glyphs.brace.boundingRect();
    EXPECT_NEAR(brace.top(), 0, 0.02);
    EXPECT_NEAR(brace.bottom(), 1, 0.02);
    EXPECT_NEAR(brace.left(), 0, 0.02);
    EXPECT_NEAR(brace.right(), 1, 0.02);
}

TEST(MusicGlyphs, MissingFontFallsBackToDrawnOutlines)
{
    const MusicGlyphs glyphs = loadMusicGlyphs(QStringLiteral("/nonexistent/music.ttf"));
    EXPECT_FALSE(glyphs.fromFont);
    expectClefsOnTheirLines(glyphs);
}

TEST(MusicGlyphs, InstalledFontPlacesClefsOnTheirLines)
{
    REQUIRE_INSTALLED(QFile::exists(defaultMusicFontFile()), "the music font (fonts-noto-core)");
    const MusicGlyphs glyphs = loadMusicGlyphs(defaultMusicFontFile());
    EXPECT_TRUE(glyphs.fromFont);
    expectClefsOnTheirLines(glyphs);
}


// The note values grow a stem from the half note on and a flag more with each shorter value.
TEST(MusicGlyphs, NoteValuesFromFontAndDrawn)
{
    for (const QString& font : {defaultMusicFontFile(), QStringLiteral("/nonexistent/music.ttf")}) {
        std::vector<QRectF> boxes;
        for (int i = 0; i < 7; ++i) {
            const QPainterPath glyph = noteValueGlyph(i, font);
            ASSERT_FALSE(glyph.isEmpty()) << i;
            boxes.push_back(glyph.boundingRect());
        }
        // The whole note is a head alone: wider than tall; the others are taller than wide.
        EXPECT_GT(boxes[0].width(), boxes[0].height()) << font.toStdString();
        for (int i = 1; i < 7; ++i)
            EXPECT_GT(boxes[size_t(i)].height(), 2 * boxes[size_t(i)].width() * 0.6) << i;
        // Flags widen the glyph from the eighth on.
        EXPECT_GT(boxes[3].width(), boxes[2].width() * 1.2) << font.toStdString();
    }
    EXPECT_EQ(noteValueGlyph(9).boundingRect(), noteValueGlyph(6).boundingRect());
}

}
