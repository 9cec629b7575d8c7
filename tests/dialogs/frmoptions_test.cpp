/*
 * Drives the reference chart window as a student would: it clicks page and key buttons, then reads
 * back from the widgets which page, key picture, degree panel, button marks and colours result.
 * The expected outcomes sit in a table of click sequences, each run against a freshly built chart
 * that is found by object names such as cmdSel1, Ton3 and Img3. Separate tests check that
 * reopening the window resets it, that the note values picture gets enough height, and that the
 * key table behind the chart holds the right names, numbers and staff steps.
 */
#include "dialogs/frmoptions.h"
#include "dialogs/keypicture.h"
#include "recordingsound.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// A click: a page button (0..2) or a key button (1..16).
struct Click {
    enum Kind { Page, Key } kind;
    // Page buttons count from 0 and pages from 1, so page(1) leads to page 2, the group box
    // Frame12.
    int index;
};
Click page(int i) { return {Click::Page, i}; }
Click key(int k) { return {Click::Key, k}; }

struct ChartCase {
    const char* story;
    std::vector<Click> clicks;
    int page;
    // Key 16 has no picture: it opens the degree panel instead, so this set stays within 1..15.
    std::set<int> pictures;  // key pictures on (1..15)
    bool degrees;
    std::set<int> open;      // Ton buttons showing "-" (1..16)
    // Stays -1 until the page really changes: the opening page paints no button, and clicking
    // cmdSel0 while page 1 is up does not paint one either.
    int highlighted;         // page button painted as highlighted, -1 none
};

const QColor kHighlight(233, 254, 114);
const QColor kNormal(192, 192, 255);

class ReferenceChartClicks : public ::testing::TestWithParam<ChartCase> {};

TEST_P(ReferenceChartClicks, ShowWhatTheButtonsSay)
{
    const ChartCase& c = GetParam();
    RecordingHelp help;
    FrmOptions chart(help);
    chart.show();
    for (const Click& click : c.clicks) {
        const QString name = click.kind == Click::Page ? QStringLiteral("cmdSel%1").arg(click.index)
                                                       : QStringLiteral("Ton%1").arg(click.index);
        auto* button = chart.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // isHidden reads the widget's own flag. isVisible would also be false for a picture whose page
    // is not in front, and the opening case expects picture 1 to be on while page 1 is shown.
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(!chart.findChild<QGroupBox*>(QStringLiteral("Frame1%1").arg(p))->isHidden(), p == c.page) << p;
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(!chart.findChild<KeyPicture*>(QStringLiteral("Img%1").arg(k))->isHidden(), c.pictures.contains(k))
            << "picture " << k;
    EXPECT_EQ(!chart.findChild<QGroupBox*>("Gradi")->isHidden(), c.degrees);
    // The mark and the colour must change together: "-" on pale yellow for an open key, "+" on red
    // for a closed one. The loop runs to 16 to take in the degree panel's button.
    for (int k = 1; k <= 16; ++k) {
        auto* ton = chart.findChild<QPushButton*>(QStringLiteral("Ton%1").arg(k));
        const bool open = c.open.contains(k);
        EXPECT_EQ(ton->text(), open ? "-" : "+") << "Ton" << k;
        EXPECT_EQ(ton->palette().color(QPalette::Button), open ? QColor(238, 255, 192) : QColor(255, 128, 128))
            << "Ton" << k;
    }
    for (int i = 0; i < 3; ++i) {
        const QColor colour = chart.findChild<QPushButton*>(QStringLiteral("cmdSel%1").arg(i))->palette().color(QPalette::Button);
        EXPECT_EQ(colour, i == c.highlighted ? kHighlight : kNormal) << "cmdSel" << i;
    }
}

// At most one key is open at a time. Tracing {page(1), key(5), key(16)}: key 1 is open at first,
// key 5 replaces it, then key 16 puts up the degree panel and takes the picture away, which leaves
// no pictures and {16} as the open set.
INSTANTIATE_TEST_SUITE_P(
    Promemoria, ReferenceChartClicks,
    ::testing::Values(
        ChartCase{"opening: page 1, key 1 open, nothing highlighted", {}, 1, {1}, false, {1}, -1},
        ChartCase{"Tonalità shows the key without accidentals", {page(1)}, 2, {1}, false, {1}, 1},
        ChartCase{"the page already shown changes nothing", {page(1), page(1)}, 2, {1}, false, {1}, 1},
        ChartCase{"the opening page's button too", {page(0)}, 1, {1}, false, {1}, -1},
        ChartCase{"pages hand the highlight on", {page(1), page(2), page(0)}, 1, {1}, false, {1}, 0},
        ChartCase{"another key moves the picture and the mark", {page(1), key(3)}, 2, {3}, false, {3}, 1},
        ChartCase{"the same key twice shows then hides", {page(1), key(3), key(3)}, 2, {}, false, {}, 1},
        ChartCase{"a third time shows it again", {page(1), key(3), key(3), key(3)}, 2, {3}, false, {3}, 1},
        ChartCase{"closing the first key", {page(1), key(1)}, 2, {}, false, {}, 1},
        ChartCase{"then another key", {page(1), key(1), key(9)}, 2, {9}, false, {9}, 1},
        ChartCase{"the degree panel hides the key picture", {page(1), key(5), key(16)}, 2, {}, true, {16}, 1},
        ChartCase{"and closes again", {page(1), key(16), key(16)}, 2, {}, false, {}, 1},
        ChartCase{"a key picture hides the degree panel", {page(1), key(16), key(8)}, 2, {8}, false, {8}, 1},
        ChartCase{"the key that was open comes back after the panel", {page(1), key(16), key(1)}, 2, {1}, false, {1},
                  1},
        ChartCase{"the last key", {page(1), key(15)}, 2, {15}, false, {15}, 1}));

TEST(ReferenceChart, EveryOpeningStartsAfresh)
{
    RecordingHelp help;
    FrmOptions chart(help);
    chart.show();
    // Leaves page 3 and the degree panel up, so that the checks after the second show() can tell a
    // reset from a state that was never changed.
    QTest::mouseClick(chart.findChild<QPushButton*>("cmdSel2"), Qt::LeftButton);
    QTest::mouseClick(chart.findChild<QPushButton*>("Ton16"), Qt::LeftButton);
    chart.hide();
    chart.show();
    EXPECT_EQ(chart.state().currentPage(), 1);
    EXPECT_TRUE(chart.state().pictureShown(1));
    EXPECT_FALSE(chart.state().degreesShown());
    EXPECT_EQ(chart.windowTitle(), "Promemoria");
    EXPECT_EQ(chart.findChild<QPushButton*>("cmdSel1")->text(), "Tonalità");
    EXPECT_EQ(chart.findChild<QGroupBox*>("Frame12")->title(), "Specchio delle tonalità ");
}

TEST(ReferenceChart, TheNoteValuesTakeTheRoomOfTheirPage)
{
    RecordingHelp help;
    FrmOptions chart(help);
    chart.show();
    // Lets the pending layout work finish; before that the picture may not have its final height.
    QApplication::processEvents();
    // At the opening size the staff would otherwise stay a third of the page's height.
    EXPECT_GE(chart.findChild<QWidget*>("imgValori")->height(), 200);
}

TEST(ReferenceChart, TheTableOfKeys)
{
    // Rows run from no accidentals through one to seven sharps (rows 1..7), then one to seven
    // flats (rows 8..14). Row 9 is therefore two flats, "Si,Mi".
    const auto& rows = keyRows();
    QStringList majors, minors, letters;
    for (const KeyRow& row : rows) {
        majors << row.major;
        minors << row.minor;
        letters << row.majorLetter + row.minorLetter;
    }
    EXPECT_EQ(majors.join(' '), "Do Sol Re La Mi Si Fa# Do# Fa Sib Mib Lab Reb Solb Dob");
    EXPECT_EQ(minors.join(' '), "La Mi Si Fa# Do# Sol# Re# La# Re Sol Do Fa Sib Mib Lab");
    EXPECT_EQ(letters.join(' '), "(C)(A) (G)(E) (D)(B) (A)(F) (E)(C) (B)(G) (F)(D) (C)(A) (F)(D) (B)(G) (E)(C) "
                                 "(A)(F) (D)(B) (G)(E) (C)(A)");
    EXPECT_EQ(rows[1].altered, "Fa");
    EXPECT_EQ(rows[9].altered, "Si,Mi");
    EXPECT_EQ(rows[14].altered, "Si,Mi,La,Re,Sol,Do,Fa");
    std::vector<int> numbers;
    for (const KeyRow& row : rows)
        numbers.push_back(row.number);
    // The three rows with 0 sound the same as numbered ones: Do# as Reb (12), Solb as Fa# (7), Dob
    // as Si (6).
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 11, 12, 0, 0}));
    // Tonics on the treble staff: C5 and A4 for no accidental, G4 and E4 for one sharp, F4 and D5 for one flat.
    EXPECT_EQ(std::pair(rows[0].majorStep, rows[0].minorStep), std::pair(5, 3));
    // Steps count up from the bottom line, E4, as 0: G4 is 2, A4 is 3, C5 is 5 and D5 is 6.
    EXPECT_EQ(std::pair(rows[1].majorStep, rows[1].minorStep), std::pair(2, 0));
    EXPECT_EQ(std::pair(rows[8].majorStep, rows[8].minorStep), std::pair(1, 6));
}

}
