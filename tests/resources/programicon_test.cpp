/*
 * Renders the program icon at 32 by 32 pixels and checks its size and the opacity of two pixels.
 */
#include "installed.h"
#include "resources/programicon.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

TEST(ProgramIcon, DrawsPentarosOwnPicture)
{
    REQUIRE_INSTALLED(QImageReader::supportedImageFormats().contains("svg"), "Qt's SVG plugins (libqt6svg6)");
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage small = icon.pixmap(32, 32).toImage();
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.size(), QSize(32, 32));
    // Opaque in the middle (the staff's background), transparent in the rounded corner.
    EXPECT_EQ(qAlpha(small.pixel(16, 16)), 255);
    // A picture drawn on a filled square would fail here.
    EXPECT_EQ(qAlpha(small.pixel(0, 0)), 0);
}

}
