/*
 * Chooses the locale for displayed numbers and converts between numbers and text. Parsing accepts
 * comma or point whatever the locale, and the whole-number conversion builds on it, adding
 * rounding and a range check.
 */
#include "textformat.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <cmath>

QLocale programLocale(const QLocale& system)
{
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Italian, QLocale::Italy);
    return system;
}

void useProgramLocale()
{
    QLocale::setDefault(programLocale(QLocale::system()));
}

std::unique_ptr<QTranslator> italianToolkitTexts()
{
    auto texts = std::make_unique<QTranslator>();
    // A failed load gives null, so the caller must test the result before installing it.
    if (!texts->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return texts;
}

QString percentText(double ratio, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(ratio * 100.0, 'f', 2) + QLatin1Char('%');
}

std::optional<double> numberFromText(QString text)
{
    text = text.trimmed();
    // With both separators present one would have to be grouping, so "1.234,5" is refused rather
    // than guessed at.
    if (text.contains(QLatin1Char(',')) && text.contains(QLatin1Char('.')))
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

WholeNumber wholeNumberFromText(const QString& text, qint64 low, qint64 high, qint64& value)
{
    const std::optional<double> number = numberFromText(text);
    if (!number)
        return WholeNumber::NotANumber;
    const double rounded = std::nearbyint(*number);  // the default rounding mode: halves to even
    // The range is checked after rounding: with high = 10, 10.4 passes as 10 and 10.6 is refused
    // as 11. The caller's value is written only on Ok.
    if (rounded < double(low) || rounded > double(high))
        return WholeNumber::OutOfRange;
    value = qint64(rounded);
    return WholeNumber::Ok;
}
