#include "installed.h"
#include "resources/musicglyphs.h"
#include "dialogs/notevaluespicture.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <string>

namespace {

// The heights of the rest's hooks, in spaces above the bottom line: each hook is a dot
// with its curl, the only rows of the outline wider than the stem and the curl's stroke.
std::vector<double> hookCentres(const QPainterPath& rest)
{
    const QRectF box = rest.boundingRect();
    std::vector<double> centres;
    double bandStart = 0;
    bool inBand = false;
    for (double y = box.top(); y <= box.bottom() + 0.02; y += 0.02) {
        double widest = 0;
        double run = 0;
        for (double x = box.left(); x <= box.right() + 0.02; x += 0.02) {
            run = rest.contains(QPointF(x, y)) ? run + 0.02 : 0;
            widest = std::max(widest, run);
        }
        const bool wide = widest >= 0.38;
        if (wide && !inBand)
            bandStart = y;
        if (!wide && inBand)
            centres.push_back(-(bandStart + y) / 2);
        inBand = wide;
    }
    return centres;
}

TEST(NoteValueRests, StandWhereEngraversPutThem)
{
    REQUIRE_INSTALLED(!musicSymbol(0x1D13F).isEmpty(), "the music font (fonts-noto-core)");
    EXPECT_NEAR(NoteValuesPicture::placedRest(0).boundingRect().top(), -3.0, 0.01) << "whole rest hangs from the fourth line";
    EXPECT_NEAR(NoteValuesPicture::placedRest(1).boundingRect().bottom(), -2.0, 0.01) << "half rest sits on the middle line";
    EXPECT_NEAR(NoteValuesPicture::placedRest(2).boundingRect().center().y(), -2.0, 0.05) << "quarter rest centred";

    // Eighth: third space; sixteenth: third and second; thirty-second: fourth to second;
    // sixty-fourth: fourth to first. Every hook in a space, none on a line.
    const std::vector<std::vector<double>> spaces = {{2.5}, {2.5, 1.5}, {3.5, 2.5, 1.5}, {3.5, 2.5, 1.5, 0.5}};
    for (int value = 3; value <= 6; ++value) {
        const std::vector<double> dots = hookCentres(NoteValuesPicture::placedRest(value));
        const std::vector<double>& expected = spaces[size_t(value - 3)];
        std::string seen;
        for (double d : dots)
            seen += std::to_string(d) + " ";
        ASSERT_EQ(dots.size(), expected.size()) << "value " << value << ": " << seen;
        for (size_t d = 0; d < dots.size(); ++d)
            EXPECT_NEAR(dots[d], expected[d], 0.2) << "value " << value << " hook " << d;
    }
}

// Every caption, as the picture lays it out and the caption font measures it, inside
// its own room and inside the picture: none runs into its neighbour or off the edge.
// The sizes are those the chart's page gives the picture, from its smallest (the page
// caps its height at 240) to a wide screen.
TEST(NoteValueCaptions, FitTheirRoomAtEverySize)
{
    const int widths[] = {480, 520, 560, 620, 700, 760, 820, 900, 960, 1100, 1300, 1600, 2000, 2600, 3800};
    const int heights[] = {120, 140, 150, 170, 200, 220, 240};
    for (int width : widths) {
        for (int height : heights) {
            const QRectF picture(0, 0, width, height);
            const NoteValuesPicture::Layout layout = NoteValuesPicture::layout(QSize(width, height));
            const QFontMetricsF metrics(layout.captionFont);
            ASSERT_EQ(layout.captions.size(), 7u);
            for (const NoteValuesPicture::Caption& caption : layout.captions) {
                const QRectF ink = metrics.boundingRect(caption.room, NoteValuesPicture::CaptionFlags, caption.text);
                const std::string where = caption.text.section('\n', 0, 0).toStdString() + " at " +
                                          std::to_string(width) + " x " + std::to_string(height);
                EXPECT_GE(ink.left(), caption.room.left()) << where;
                EXPECT_LE(ink.right(), caption.room.right()) << where;
                EXPECT_LE(ink.bottom(), caption.room.bottom()) << where;
                EXPECT_TRUE(picture.contains(caption.room)) << where;
            }
            EXPECT_GE(layout.captionFont.pixelSize(), int(layout.space)) << "still legible at " << width << " x " << height;
        }
    }
}

}
