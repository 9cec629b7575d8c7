#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

class QTranslator;

// The locale of every number the program shows or writes: the user's own, or Italian, the
// language of the program, when the system names none ("C", "POSIX" or nothing set).
QLocale programLocale(const QLocale& system);
// Makes programLocale() of the system's locale the default for the whole run.
void useProgramLocale();
// Qt's own Italian texts (the Yes and No of a question, the folder chooser), since the
// program speaks Italian whatever the system's language; none when they are not installed.
std::unique_ptr<QTranslator> italianToolkitTexts();

// "0.00%": the ratio times 100 with two decimals and the locale's separator.
QString percentText(double ratio, const QLocale& locale = QLocale());

// A number read from text with either decimal separator (a file may come from a system with
// the other one); surrounding spaces ignored; no grouping, nothing infinite.
std::optional<double> numberFromText(QString text);

// The conversion of a number text to a whole number: the nearest one, halves to the even
// one, refused beyond [low, high] (never wrapped).
enum class WholeNumber { Ok, NotANumber, OutOfRange };
WholeNumber wholeNumberFromText(const QString& text, qint64 low, qint64 high, qint64& value);
