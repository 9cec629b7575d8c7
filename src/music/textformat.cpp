/*
 * Formats a ratio as a percentage without digit grouping: 12.5 becomes 1250.00% in English.
 */
#include "textformat.h"

QString percentText(double ratio, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(ratio * 100.0, 'f', 2) + QLatin1Char('%');
}
