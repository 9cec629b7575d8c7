/*
 * Checks the staff and ruler widgets alone and then side by side in a StaffView, so a QApplication
 * has to exist before these tests run. Positions go in through showPosition and come back as note
 * head rectangles, while mouse presses on the ruler come back as heights in strip units. The final
 * test compares rendered pixels, to prove that the strokes of the ruler continue into the lines of
 * the staff.
 */
#include "drill/grandstaff.h"
#include "drill/regolo.h"
#include "drill/staffgeometry.h"
#include "drill/staffview.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace StaffGeometry;

namespace {

TEST(GrandStaff, ShowsAndClearsPositions)
{
    GrandStaff staff;
    EXPECT_EQ(staff.objectName(), "Img");
    EXPECT_TRUE(staff.visiblePositions().isEmpty());

    staff.showPosition(53);
    staff.showPosition(43);
    staff.showPosition(43);
    // These values lie just outside the two valid ranges, 11 to 31 and 40 to 64, and must be
    // ignored, like the repeated 43 above. The list comes back in ascending order, not in the
    // order of the calls.
    for (int invalid : {10, 32, 39, 65})
        staff.showPosition(invalid);
    EXPECT_EQ(staff.visiblePositions(), (QList<int>{43, 53}));
    EXPECT_TRUE(staff.isShown(43));
    EXPECT_FALSE(staff.isShown(44));
    EXPECT_FALSE(staff.isShown(35));

    staff.clear();
    EXPECT_TRUE(staff.visiblePositions().isEmpty());
    EXPECT_FALSE(staff.isShown(53));
}

TEST(GrandStaff, NoteHeadsSitOnTheirHeightsOneSpaceTall)
{
    GrandStaff staff;
    staff.resize(staff.sizeHint());
    const double scale = staff.height() / double(kHeight);
    for (int p : {11, 31, 40, 64}) {
        // Each note is measured alone, because further notes on the staff shift the heads
        // sideways.
        staff.clear();
        staff.showPosition(p);
        const QRectF head = staff.noteHeadRect(p);
        EXPECT_NEAR(head.center().y(), positionY(p) * scale, 1e-6) << p;
        EXPECT_NEAR(head.height(), kSpace * scale, 0.05 * kSpace * scale) << p;
        EXPECT_NEAR(head.center().x(), staff.noteHeadRect(p).center().x(), 1e-9);
    }
    // Position 12 is valid but not shown, so it has no rectangle.
    EXPECT_TRUE(staff.noteHeadRect(12).isEmpty());
}

TEST(GrandStaff, ShownNotesStandApartLowToHigh)
{
    GrandStaff staff;
    staff.resize(staff.sizeHint());
    staff.showPosition(40);
    const double alone = staff.noteHeadRect(40).center().x();
    // 40 is already on the staff and must not take a second place. 11 and 12 are neighbours in
    // height, so their heads need to be set apart sideways.
    const QList<int> many = {11, 12, 40, 41, 64};
    for (int p : many)
        staff.showPosition(p);
    for (qsizetype i = 1; i < many.size(); ++i) {
        const QRectF lower = staff.noteHeadRect(many[i - 1]);
        const QRectF higher = staff.noteHeadRect(many[i]);
        // Room between the heads for both notes' ledger lines and a gap.
        EXPECT_GT(higher.left() - lower.right(), 0.7 * lower.height()) << many[i];
    }
    // The row of notes stays centred where a single note would stand.
    const double middle = (staff.noteHeadRect(many.front()).center().x() + staff.noteHeadRect(many.back()).center().x()) / 2;
    EXPECT_NEAR(middle, alone, 1e-6);
}

TEST(Regolo, NameTooltipAndStrip)
{
    Regolo ruler;
    EXPECT_EQ(ruler.objectName(), "Regolo");
    EXPECT_EQ(ruler.toolTip(), "Clicca per scegliere l'intervallo");
    ruler.resize(ruler.sizeHint());
    const QImage image = ruler.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0xE0, 0xFF, 0xFF));
}

struct PressRow {
    int height;
    int yPixel;
    Qt::MouseButton button;
    int yUnits;
};

class RegoloPress : public ::testing::TestWithParam<PressRow> {};

TEST_P(RegoloPress, ReportsTheHeightInStripUnits)
{
    const PressRow& row = GetParam();
    Regolo ruler;
    ruler.resize(20, row.height);
    QSignalSpy clicked(&ruler, &Regolo::clicked);
    // The press alone must report, without a release, and with any of the three buttons used
    // below.
    QTest::mousePress(&ruler, row.button, Qt::NoModifier, QPoint(10, row.yPixel));
    // Stops the test here on failure, since first() must not be called on an empty list.
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), row.yUnits);
}

// 939 px give 5 units a pixel, 313 px give 15.
INSTANTIATE_TEST_SUITE_P(TwoSizes, RegoloPress,
    ::testing::Values(PressRow{939, 0, Qt::LeftButton, 0}, PressRow{939, 387, Qt::LeftButton, 1935},
                      PressRow{939, 909, Qt::RightButton, 4545}, PressRow{313, 129, Qt::LeftButton, 1935},
                      PressRow{313, 60, Qt::MiddleButton, 900}, PressRow{313, 312, Qt::RightButton, 4680}));

TEST(StaffView, RulerBesideTheStaffOnTheSameHeight)
{
    StaffView view;
    view.resize(view.sizeHint());
    view.show();
    const QRect ruler = view.ruler()->geometry();
    const QRect staff = view.staff()->geometry();
    EXPECT_EQ(ruler.top(), staff.top());
    EXPECT_EQ(ruler.height(), staff.height());
    // QRect::right() is the last column inside the rectangle, so the + 1 makes the two widgets
    // touch without a gap or overlap.
    EXPECT_EQ(ruler.right() + 1, staff.left());
    EXPECT_NEAR(ruler.width(), kRulerWidth * ruler.height() / double(kHeight), 1);
    EXPECT_GE(staff.height(), 380);

    // A hidden ruler keeps its room, so the staff must not move. The detour over one extra pixel
    // forces a new layout, as resizing to the current size would do nothing.
    view.ruler()->hide();
    view.resize(view.size() + QSize(0, 1));
    view.resize(view.sizeHint());
    EXPECT_EQ(view.staff()->geometry(), staff);
}

// Dark pixel rows of one image column.
std::set<int> darkRows(const QImage& image, int x)
{
    std::set<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (qGray(image.pixel(x, y)) < 128)
            rows.insert(y);
    }
    return rows;
}

// Runs of consecutive rows.
std::vector<std::pair<int, int>> runs(const std::set<int>& rows)
{
    // Relies on the ascending order of the set: rows 3, 4, 7 become (3, 4) and (7, 7).
    std::vector<std::pair<int, int>> result;
    for (int y : rows) {
        if (!result.empty() && result.back().second == y - 1)
            result.back().second = y;
        else
            result.emplace_back(y, y);
    }
    return result;
}

class Alignment : public ::testing::TestWithParam<int> {};

TEST_P(Alignment, RulerStrokesMeetStaffAndLedgerLines)
{
    StaffView view;
    // 400 gives the size hint itself, 900 gives 2.25 times that size, where rounding falls
    // differently.
    view.resize(view.sizeHint() * GetParam() / 400);
    view.show();
    // Together these notes carry every ledger line of the staff.
    for (int p : {64, 40, 31, 11})
        view.staff()->showPosition(p);
    const QImage image = view.grab().toImage();

    const QRect ruler = view.ruler()->geometry();
    // Two strokes that merged or one that vanished would change the number of runs.
    const auto strokes = runs(darkRows(image, ruler.center().x()));
    ASSERT_EQ(strokes.size(), Line1.size());

    // This column near the right edge picks up the staff lines; the ledger lines are added below
    // from columns beside each head.
    std::set<int> lines = darkRows(image, view.staff()->geometry().right() - view.staff()->width() / 10);
    for (int p : {64, 40, 31, 11}) {
        const QRectF head = view.staff()->noteHeadRect(p).translated(view.staff()->pos());
        // Two pixels left of the head, where its ledger lines stick out. The head was moved into
        // view coordinates first, as the image shows the whole view.
        const std::set<int> ledger = darkRows(image, int(head.left()) - 2);
        lines.insert(ledger.begin(), ledger.end());
    }
    // Each row of a stroke has to be matched, so a shift of one pixel or a thinner staff line
    // fails.
    for (const auto& [top, bottom] : strokes) {
        for (int y = top; y <= bottom; ++y)
            EXPECT_TRUE(lines.count(y)) << "stroke row " << y << " at height " << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(TwoSizes, Alignment, ::testing::Values(400, 900));

}
