#include "resources/pianokeyboard.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Each test gets a fresh keyboard at its preferred size, so lights, markers and scaling don't
// carry over.
class KeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyboard.resize(keyboard.sizeHint());
        keyboard.show();
    }
    // Uses the key's area rather than its outline, since the area of a white key keeps to the part
    // below the black keys and its centre can't land on a neighbour.
    QPoint centreOf(int key) const { return keyboard.keyArea(key).center().toPoint(); }

    PianoKeyboard keyboard;  // five octaves from C2
};

TEST_F(KeyboardFixture, FiveOctavesOfWhiteAndBlackKeys)
{
    EXPECT_EQ(keyboard.objectName(), "img2");
    EXPECT_EQ(keyboard.keyCount(), 60);
    EXPECT_EQ(keyboard.firstNote(), 36);
    int black = 0;
    // Each true adds 1: five black keys in each of five octaves make 25. The pattern repeats every
    // 12 keys, so 49 = 4 * 12 + 1 is a C# and 58 = 4 * 12 + 10 an A#.
    for (int k = 0; k < 60; ++k)
        black += keyboard.isBlackKey(k);
    EXPECT_EQ(black, 25);
    for (int k : {1, 3, 6, 8, 10, 49, 58})
        EXPECT_TRUE(keyboard.isBlackKey(k)) << k;
    for (int k : {0, 2, 4, 5, 7, 9, 11, 24, 59})
        EXPECT_FALSE(keyboard.isBlackKey(k)) << k;
}

TEST_F(KeyboardFixture, KeysStandInPitchOrderAndEachAreaFindsItsKey)
{
    for (int k = 0; k < 60; ++k) {
        EXPECT_EQ(keyboard.keyAt(keyboard.keyArea(k).center()), k) << k;
        if (k > 0) {
            EXPECT_GT(keyboard.keyOutline(k).center().x(), keyboard.keyOutline(k - 1).center().x()) << k;
        }
    }
    // White areas lie on the keys' lower half, black ones on the black keys.
    EXPECT_GT(keyboard.keyArea(0).top(), keyboard.keyOutline(1).bottom() - 1e-9);
    // The 1e-9 on both checks lets the edges of the white and black areas coincide and absorbs
    // rounding.
    EXPECT_LT(keyboard.keyArea(1).bottom(), keyboard.keyOutline(1).bottom() + 1e-9);
    EXPECT_EQ(keyboard.keyAt(QPointF(-5, -5)), -1);
    // White-key markers below the keys, black-key markers above.
    EXPECT_GT(keyboard.markerRect(0).top(), keyboard.keyOutline(0).bottom());
    EXPECT_LT(keyboard.markerRect(1).bottom(), keyboard.keyOutline(1).top());
}

TEST_F(KeyboardFixture, BlackKeysStandAsOnAPiano)
{
    // C# and D# split C..E in five equal parts, F#, G#, A# split F..B in seven: C# leans
    // towards C, D# towards E, F# towards F, A# towards B, G# sits on the G-A line.
    const double w = keyboard.keyOutline(0).width();  // one white key
    // Measured from the left edge of the first key, so a margin around the keyboard doesn't enter
    // the numbers.
    auto centre = [&](int k) { return keyboard.keyOutline(k).center().x() - keyboard.keyOutline(0).left(); };
    // In units of one white key: C..E is 3 wide, so a fifth is 0.6 and C#, the second part, is
    // centred at 1.5 * 0.6 = 0.9. F..B is 4 wide and starts at 3, so F# is centred at 3 + 1.5 *
    // 4/7 = 3 + 6/7. Key 49 is the C# four octaves up, 4 * 7 + 0.9 = 28.9.
    const struct {
        int key;
        double centreInWhites;
        double widthInWhites;
    } cases[] = {
        {1, 0.9, 0.6}, {3, 2.1, 0.6}, {6, 3 + 6.0 / 7, 4.0 / 7}, {8, 5.0, 4.0 / 7}, {10, 6 + 1.0 / 7, 4.0 / 7},
        {49, 28.9, 0.6}, {58, 34 + 1.0 / 7, 4.0 / 7},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(centre(c.key), c.centreInWhites * w, 1e-6) << c.key;
        EXPECT_NEAR(keyboard.keyOutline(c.key).width(), c.widthInWhites * w, 1e-6) << c.key;
        EXPECT_NEAR(keyboard.keyArea(c.key).width(), keyboard.keyOutline(c.key).width(), 1e-6) << c.key;
        EXPECT_NEAR(keyboard.markerRect(c.key).center().x(), keyboard.keyOutline(c.key).center().x(), 1e-6) << c.key;
    }
    // The middle-C mark stays clear of the black key beside it.
    const QRectF mark = keyboard.middleCMark()->geometry();
    EXPECT_LE(mark.right(), keyboard.keyOutline(25).left());
    EXPECT_GE(mark.left(), keyboard.keyOutline(24).left());
}

TEST_F(KeyboardFixture, KeyEdgesAreCrispAtAnyScale)
{
    // Below the black keys a row crosses only white faces and the lines between them:
    // no grey fringe of a line drawn between two pixels.
    for (double factor : {1.0, 1.37, 2.0}) {
        keyboard.resize((QSizeF(keyboard.sizeHint()) * factor).toSize());
        // Dropping the alpha channel makes pixels of the same colour compare equal.
        const QImage image = keyboard.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int y = int((keyboard.keyArea(0).center().y()) * image.devicePixelRatio());
        // Geometry is in logical pixels and the image in device pixels, hence the ratio. The two
        // pixels left out at each end keep the keyboard's outer border out of the count, which
        // leaves the white of the faces and the colour of the lines.
        const int from = int(std::ceil(keyboard.keyOutline(0).left() * image.devicePixelRatio())) + 2;
        const int to = int(keyboard.keyOutline(59).right() * image.devicePixelRatio()) - 2;
        std::set<QRgb> colours;
        for (int x = from; x < to; ++x)
            colours.insert(image.pixel(x, y));
        EXPECT_EQ(colours.size(), 2u) << factor;
    }
}

TEST_F(KeyboardFixture, GeometryScalesWithTheWidget)
{
    // Kept as a copy, because the resize below changes what keyArea returns.
    const QRectF small = keyboard.keyArea(30);
    keyboard.resize(keyboard.sizeHint() * 2);
    const QRectF big = keyboard.keyArea(30);
    EXPECT_NEAR(big.width(), 2 * small.width(), 1e-6);
    EXPECT_NEAR(big.height(), 2 * small.height(), 1e-6);
    EXPECT_EQ(keyboard.keyAt(big.center()), 30);
}

TEST_F(KeyboardFixture, LightsAndMarkersPerKey)
{
    keyboard.setKeyLit(24, true);
    keyboard.setKeyLit(61, true);
    keyboard.setKeyLit(-1, true);
    keyboard.setMarker(3, true);
    keyboard.setMarker(59, true);
    EXPECT_TRUE(keyboard.isKeyLit(24));
    EXPECT_FALSE(keyboard.isKeyLit(25));
    EXPECT_TRUE(keyboard.hasMarker(3));
    EXPECT_TRUE(keyboard.hasMarker(59));

    const QImage image = keyboard.grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    auto colourAt = [&](const QRectF& r) { return image.pixelColor((r.center() * dpr).toPoint()); };
    EXPECT_EQ(colourAt(keyboard.keyArea(24)), QColor(192, 192, 255));
    EXPECT_NE(colourAt(keyboard.keyArea(26)), QColor(192, 192, 255));
    EXPECT_EQ(colourAt(keyboard.markerRect(3)), QColor(0, 255, 0));
    EXPECT_EQ(colourAt(keyboard.markerRect(59)), QColor(0, 255, 0));
    EXPECT_NE(colourAt(keyboard.markerRect(4)), QColor(0, 255, 0));

    keyboard.clearMarkers();
    keyboard.clearLights();
    for (int k = 0; k < 60; ++k) {
        EXPECT_FALSE(keyboard.hasMarker(k));
        EXPECT_FALSE(keyboard.isKeyLit(k));
    }
}

TEST_F(KeyboardFixture, MiddleCMarkSitsOnKey24AndReportsDoubleClicks)
{
    QWidget* mark = keyboard.findChild<QWidget*>("Lbdoc");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->toolTip(), "Do Centrale");
    EXPECT_EQ(keyboard.middleCKey(), 24);
    EXPECT_EQ(keyboard.keyAt(QRectF(mark->geometry()).center()), 24);
    EXPECT_EQ(mark->palette().color(QPalette::Window), QColor(0, 0, 255));
    QSignalSpy spy(&keyboard, &PianoKeyboard::middleCMarkDoubleClicked);
    QTest::mouseDClick(mark, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(KeyboardFixture, TheMiddleCMarkIsNoKey)
{
    // Clicked, double-clicked as the window system delivers it (press, release, double
    // click, release), with any button: key 24 beneath it is never pressed.
    QSignalSpy pressed(&keyboard, &PianoKeyboard::pressed);
    QSignalSpy released(&keyboard, &PianoKeyboard::released);
    QSignalSpy clicked(&keyboard, &PianoKeyboard::clicked);
    QSignalSpy octave(&keyboard, &PianoKeyboard::middleCMarkDoubleClicked);
    QWidget* mark = keyboard.middleCMark();
    const QPoint onMark = mark->geometry().center();
    QTest::mouseClick(mark, Qt::LeftButton);
    QTest::mouseClick(keyboard.windowHandle(), Qt::LeftButton, {}, onMark);
    QTest::mouseDClick(keyboard.windowHandle(), Qt::LeftButton, {}, onMark);
    QTest::mouseClick(keyboard.windowHandle(), Qt::RightButton, {}, onMark);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(released.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(octave.count(), 1);
    EXPECT_FALSE(keyboard.isKeyLit(24));
}

TEST_F(KeyboardFixture, MouseReportsPressReleaseClickOfOneKey)
{
    QSignalSpy pressed(&keyboard, &PianoKeyboard::pressed);
    QSignalSpy released(&keyboard, &PianoKeyboard::released);
    QSignalSpy clicked(&keyboard, &PianoKeyboard::clicked);

    QTest::mouseClick(&keyboard, Qt::LeftButton, {}, centreOf(25));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 25);
    EXPECT_EQ(released.at(0).at(0).toInt(), 25);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 25);
    EXPECT_FALSE(keyboard.isKeyLit(25));  // the widget lights only what it is told

    // Dragged off the key: released names the pressed key, and it is no click.
    QTest::mousePress(&keyboard, Qt::LeftButton, {}, centreOf(10));
    QTest::mouseRelease(&keyboard, Qt::LeftButton, {}, centreOf(40));
    EXPECT_EQ(released.last().at(0).toInt(), 10);
    EXPECT_EQ(clicked.count(), 1);

    // Outside every key nothing is reported.
    QTest::mouseClick(&keyboard, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(pressed.count(), 2);
}

TEST_F(KeyboardFixture, OnlyTheLeftButtonPressesAKey)
{
    QSignalSpy pressed(&keyboard, &PianoKeyboard::pressed);
    QSignalSpy released(&keyboard, &PianoKeyboard::released);
    QSignalSpy clicked(&keyboard, &PianoKeyboard::clicked);
    QSignalSpy doubled(&keyboard, &PianoKeyboard::doubleClicked);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(&keyboard, button, {}, centreOf(25));
        QTest::mouseDClick(keyboard.windowHandle(), button, {}, centreOf(26));
    }
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(released.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(doubled.count(), 0);

    // Another button pressed and let go while the left one holds a key changes nothing.
    QTest::mousePress(&keyboard, Qt::LeftButton, {}, centreOf(10));
    QTest::mouseClick(&keyboard, Qt::RightButton, {}, centreOf(10));
    EXPECT_EQ(released.count(), 0);
    QTest::mouseRelease(&keyboard, Qt::LeftButton, {}, centreOf(10));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(KeyboardFixture, ADoubleClickIsOneClick)
{
    QSignalSpy pressed(&keyboard, &PianoKeyboard::pressed);
    QSignalSpy released(&keyboard, &PianoKeyboard::released);
    QSignalSpy clicked(&keyboard, &PianoKeyboard::clicked);
    QSignalSpy doubled(&keyboard, &PianoKeyboard::doubleClicked);
    // As the window system delivers it: press, release, double click, release.
    QTest::mouseDClick(keyboard.windowHandle(), Qt::LeftButton, {}, centreOf(7));
    EXPECT_EQ(pressed.count(), 2) << "the key is held down twice";
    EXPECT_EQ(released.count(), 2);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 7);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(0).toInt(), 7);

    // A second press that lands on the next key is a click of that key.
    auto send = [&](QEvent::Type type, int key) {
        const QPointF at = centreOf(key);
        QMouseEvent e(type, at, keyboard.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&keyboard, &e);
    };
    clicked.clear();
    send(QEvent::MouseButtonPress, 4);
    send(QEvent::MouseButtonRelease, 4);
    send(QEvent::MouseButtonDblClick, 5);
    send(QEvent::MouseButtonRelease, 5);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 5);
}

// Covers notes 61 to 73. Black and white follow the note and not the index, so key 0 is black
// here, and middle C (60) lies just below the range.
TEST(PianoKeyboard, AnyRangeOfKeys)
{
    PianoKeyboard octave(nullptr, 13, 61);  // C#4..C#5: starts and ends on black keys
    octave.resize(octave.sizeHint());
    EXPECT_EQ(octave.keyCount(), 13);
    EXPECT_TRUE(octave.isBlackKey(0));
    EXPECT_EQ(octave.middleCKey(), -1);
    // Asks whether the mark would show if its parent did; isVisible would be false in any case, as
    // this keyboard is never shown.
    EXPECT_FALSE(octave.middleCMark()->isVisibleTo(&octave));
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(octave.keyAt(octave.keyArea(k).center()), k) << k;
}

}
