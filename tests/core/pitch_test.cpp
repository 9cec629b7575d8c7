/*
 * Checks the conversions from staff positions to names and pitches, the note and percentage texts,
 * and the Italian texts of Qt's standard buttons. Staff positions run through a parameterized
 * table; the other tests call free functions directly. The toolkit test changes application-wide
 * state, so it installs its translator and removes it again itself.
 */
#include "core/pitch.h"
#include "core/textformat.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// A staff position with its expected name and MIDI key.
struct PositionRow {
    int position;
    const char* name;
    int midiKey;
};

class StaffPositions : public ::testing::TestWithParam<PositionRow> {};

TEST_P(StaffPositions, NameAndPitch)
{
    const auto& row = GetParam();
    EXPECT_EQ(naturalNameMixed(StaffPosition::nameNumber(row.position)), row.name) << row.position;
    EXPECT_EQ(StaffPosition::midiKey(row.position), row.midiKey) << row.position;
    // Note indexes start at MIDI key 36, so 60 gives 24. The rows below that, 31 to 35, have a
    // pitch but no index and must give an empty optional.
    if (row.midiKey >= 36)
        EXPECT_EQ(StaffPosition::noteIndex(row.position), row.midiKey - 36);
    else
        EXPECT_FALSE(StaffPosition::noteIndex(row.position).has_value());
}

// Positions 24 and 40 are both Fa 53, and 28 and 44 both Do 60: the same pitch written on either
// staff, 16 positions apart.
INSTANTIATE_TEST_SUITE_P(GrandStaff, StaffPositions,
    ::testing::Values(PositionRow{11, "Sol", 31}, PositionRow{12, "La", 33}, PositionRow{13, "Si", 35},
                      PositionRow{14, "Do", 36}, PositionRow{17, "Fa", 41}, PositionRow{18, "Sol", 43},
                      PositionRow{24, "Fa", 53}, PositionRow{28, "Do", 60}, PositionRow{31, "Fa", 65},
                      PositionRow{40, "Fa", 53}, PositionRow{44, "Do", 60}, PositionRow{46, "Mi", 64},
                      PositionRow{49, "La", 69}, PositionRow{54, "Fa", 77}, PositionRow{62, "Sol", 91},
                      PositionRow{64, "Si", 95}));

TEST(StaffPositions, ThirtyTwoToThirtyNineAreNeverPositions)
{
    // Both edges are checked after the gap, so a range shifted by one fails as well.
    for (int p = 32; p <= 39; ++p)
        EXPECT_FALSE(StaffPosition::isValid(p)) << p;
    EXPECT_TRUE(StaffPosition::isValid(31));
    EXPECT_TRUE(StaffPosition::isValid(40));
    EXPECT_EQ(StaffPosition::midiKey(24 + 16), StaffPosition::midiKey(24)) << "treble = bass + 16 on F3..F4";
}

TEST(NoteNames, ChromaticAndNatural)
{
    EXPECT_EQ(chromaticName(60), "Do");
    EXPECT_EQ(chromaticName(61), "Do#");
    EXPECT_EQ(chromaticName(95), "Si");
    // The number counts the naturals from Do as 1, so 5 is Sol, or G in letters.
    EXPECT_EQ(naturalName(5, NamingStyle::Italian), "SOL");
    EXPECT_EQ(naturalName(5, NamingStyle::Letters), "G");
}

TEST(PercentText, UsesTheLocaleSeparator)
{
    EXPECT_EQ(percentText(0.75, QLocale(QLocale::Italian)), "75,00%");
    EXPECT_EQ(percentText(0.75, QLocale(QLocale::English)), "75.00%");
    // Two decimals, rounded and not cut off: 66.666... becomes 66,67.
    EXPECT_EQ(percentText(2.0 / 3.0, QLocale(QLocale::Italian)), "66,67%");
    EXPECT_EQ(percentText(1.0, QLocale(QLocale::Italian)), "100,00%");
    EXPECT_EQ(percentText(0.0, QLocale(QLocale::Italian)), "0,00%");
}

TEST(ToolkitTexts, QuestionsAndCancelReadItalian)
{
    const std::unique_ptr<QTranslator> texts = italianToolkitTexts();
    // Stops before a null translator could be installed.
    ASSERT_TRUE(texts) << "Qt's Italian translations (qt6-translations-l10n) are missing";
    // Must come before the dialogs are built, since they take their button texts when the buttons
    // are created.
    QCoreApplication::installTranslator(texts.get());
    QMessageBox question(QMessageBox::Question, "Pentaro", "Eliminare il file: Canto ?", QMessageBox::Yes | QMessageBox::No);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The texts are copied while the translator is installed, so the comparisons do not depend on
    // how the widgets react to its removal.
    const QString yes = question.button(QMessageBox::Yes)->text();
    const QString no = question.button(QMessageBox::No)->text();
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    // Removed before the checks, so later tests in this process see untranslated texts.
    QCoreApplication::removeTranslator(texts.get());
    EXPECT_EQ(yes, "&Sì");
    EXPECT_EQ(no, "&No");
    EXPECT_EQ(cancel, "Annulla");
}

}
