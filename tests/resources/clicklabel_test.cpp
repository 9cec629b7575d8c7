/*
 * Drives a ClickLabel with simulated mouse events and counts its signals, then reads back a
 * background colour. The counts add up through the click test, so each check builds on the clicks
 * before it.
 */
#include "resources/buttoncolour.h"
#include "resources/clicklabel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ClickLabel, ClicksAndDoubleClicks)
{
    for (const bool secondCounts : {true, false}) {
        ClickLabel label(QStringLiteral("x"));
        label.resize(40, 20);
        label.setSecondClickCounts(secondCounts);
        QSignalSpy clicked(&label, &ClickLabel::clicked);
        QSignalSpy doubled(&label, &ClickLabel::doubleClicked);
        QSignalSpy pressed(&label, &ClickLabel::pressed);
        QSignalSpy released(&label, &ClickLabel::released);

        QTest::mouseClick(&label, Qt::RightButton);
        EXPECT_EQ(clicked.count(), 0) << "only the left button clicks";
        QTest::mousePress(&label, Qt::LeftButton);
        // x = 200 lies outside the 40-pixel-wide label.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(200, 5));
        EXPECT_EQ(clicked.count(), 0) << "released off the label";
        QTest::mouseClick(&label, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);

        // A double click: press, release, double-click press, release.
        QTest::mouseClick(&label, Qt::LeftButton);
        QTest::mouseDClick(&label, Qt::LeftButton);
        QTest::mouseRelease(&label, Qt::LeftButton);
        EXPECT_EQ(doubled.count(), 1);
        // One click was counted before and one comes from the first press and release; the second
        // press adds a third only with secondCounts.
        EXPECT_EQ(clicked.count(), secondCounts ? 3 : 2) << secondCounts;
        EXPECT_EQ(pressed.count(), released.count());
    }
}

TEST(ClickLabel, BackgroundColour)
{
    ClickLabel label;
    setBackgroundColour(&label, QColor(1, 2, 3));
    EXPECT_EQ(backgroundColour(&label), QColor(1, 2, 3));
    EXPECT_TRUE(label.autoFillBackground());
}

}
