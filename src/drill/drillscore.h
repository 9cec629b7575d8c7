#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

enum class DrillMode { Normale, Automatico };

struct DrillStatistics {
    QString Lresatte, Lrerrate, Ridate, Lnmostrate, Tempoimp;
};

// The counters of one run and the texts shown when it ends.
struct DrillScore {
    qint16 RightCount = 0;
    qint16 WrongCount = 0;
    qint16 ShownCount = 0;

    void reset() { RightCount = WrongCount = ShownCount = 0; }
    bool anythingCounted() const { return int(RightCount) + int(WrongCount) > 0; }

    DrillStatistics statistics(DrillMode mode, double elapsedSeconds, const QLocale& locale = QLocale()) const;
};

// "m:s" of a run: minutes within the hour and seconds within the minute.
QString elapsedText(double elapsedSeconds);
