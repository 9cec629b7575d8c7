/*
 * Turns a run's counters and duration into the label texts. The share of right answers is taken of
 * the answers given in normal mode, and of the notes shown in automatic mode.
 */
#include "drillscore.h"

#include "core/textformat.h"

#include <algorithm>
#include <cmath>

QString elapsedText(double elapsedSeconds)
{
    // Negative times count as zero and fractions are cut, not rounded. Neither part is padded and
    // hours drop out, so 65.9 gives "1:5" and 3600 gives "0:0".
    const qint64 whole = qint64(std::floor(std::max(0.0, elapsedSeconds)));
    return QString::number((whole / 60) % 60) + QLatin1Char(':') + QString::number(whole % 60);
}

DrillStatistics DrillScore::statistics(DrillMode mode, double elapsedSeconds, const QLocale& locale) const
{
    const int right = RightCount;
    const int wrong = WrongCount;
    DrillStatistics s;
    s.Lresatte = QStringLiteral(" Risposte esatte: ") + QString::number(right);
    s.Lrerrate = QStringLiteral(" Risposte errate: ") + QString::number(wrong);
    if (mode == DrillMode::Normale) {
        s.Ridate = QStringLiteral(" Risposte date: ") + QString::number(right + wrong);
        s.Lnmostrate = QStringLiteral(" R. Esatte: ") + percentText(double(right) / double(right + wrong), locale);
    } else {
        s.Ridate = QStringLiteral(" Note mostrate: ") + QString::number(ShownCount);
        const double ratio = ShownCount > 0 ? double(right) / double(ShownCount) : 0.0;
        s.Lnmostrate = QStringLiteral("  R. Esatte: ") + percentText(ratio, locale);
    }
    s.Tempoimp = QStringLiteral("Tempo Impiegato: ") + elapsedText(elapsedSeconds) + QStringLiteral(" mm:ss");
    return s;
}
