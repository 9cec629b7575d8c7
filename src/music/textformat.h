#pragma once

#include <QLocale>
#include <QString>

// "0.00%": the ratio times 100 with two decimals and the locale's separator.
QString percentText(double ratio, const QLocale& locale = QLocale());
