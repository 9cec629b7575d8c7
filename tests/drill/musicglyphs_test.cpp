#include "musicglyphs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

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
    if (!QFile::exists(defaultMusicFontFile()))
        GTEST_SKIP() << "fonts-noto-core is not installed";
    const MusicGlyphs glyphs = loadMusicGlyphs(defaultMusicFontFile());
    EXPECT_TRUE(glyphs.fromFont);
    expectClefsOnTheirLines(glyphs);
}

}
