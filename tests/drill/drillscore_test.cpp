/*
 * Checks how a drill's counters and running time become Italian result texts, with a decimal comma
 * in the percentages. The mode picks the total that divides the right answers: right plus wrong
 * answers, or the notes shown. The remaining tests pin the edges of the time text and of the
 * 16-bit counters.
 */
#include "drill/drillscore.h"
#include "qtprint.h"
#include "core/settings.h"

#include <gtest/gtest.h>

namespace {

const QLocale kItalian(QLocale::Italian, QLocale::Italy);

TEST(DrillStatistics, NormalModeCountsAnswersGiven)
{
    DrillScore score{3, 1, 4};
    const auto s = score.statistics(DrillMode::Normale, 65.4, kItalian);
    EXPECT_EQ(s.Lresatte, " Risposte esatte: 3");
    EXPECT_EQ(s.Lrerrate, " Risposte errate: 1");
    EXPECT_EQ(s.Ridate, " Risposte date: 4");
    EXPECT_EQ(s.Lnmostrate, " R. Esatte: 75,00%");
    EXPECT_EQ(s.Tempoimp, "Tempo Impiegato: 1:5 mm:ss");
}

TEST(DrillStatistics, AutomaticModeCountsNotesShown)
{
    DrillScore score{2, 1, 8};
    const auto s = score.statistics(DrillMode::Automatico, 12, kItalian);
    EXPECT_EQ(s.Ridate, " Note mostrate: 8");
    EXPECT_EQ(s.Lnmostrate, "  R. Esatte: 25,00%");
    EXPECT_EQ(s.Tempoimp, "Tempo Impiegato: 0:12 mm:ss");
}

TEST(DrillStatistics, FullCountersDoNotOverflowTheTotals)
{
    // The total of 32767 + 32767 = 65534 does not fit a qint16, so the sum needs a wider type. The
    // third count stays out of it in this mode.
    DrillScore score{32767, 32767, 32767};
    const auto s = score.statistics(DrillMode::Normale, 0, kItalian);
    EXPECT_EQ(s.Ridate, " Risposte date: 65534");
    EXPECT_EQ(s.Lnmostrate, " R. Esatte: 50,00%");
}

struct Elapsed {
    double seconds;
    const char* text;
};

class ElapsedTime : public ::testing::TestWithParam<Elapsed> {};

TEST_P(ElapsedTime, ShowsMinutesOfTheHourAndSeconds)
{
    EXPECT_EQ(elapsedText(GetParam().seconds), GetParam().text);
}

// Fractions are cut, not rounded (59.9 gives 59), whole hours drop out (3900 s is 1 h 5 min, shown
// as 5:0) and a negative time shows as zero.
INSTANTIATE_TEST_SUITE_P(Runs, ElapsedTime,
                         ::testing::Values(Elapsed{0, "0:0"}, Elapsed{59.9, "0:59"}, Elapsed{65, "1:5"},
                                           Elapsed{3900, "5:0"}, Elapsed{3599, "59:59"}, Elapsed{-3, "0:0"}));

TEST(Counters, StopAtTheTopOfTheirRange)
{
    qint16 c = 32766;
    saturatingIncrement(c);
    EXPECT_EQ(c, 32767);
    saturatingIncrement(c);
    EXPECT_EQ(c, 32767);
}

}
