#pragma once

#include "melodyfile.h"

#include <QByteArray>
#include <QString>

// A melody as a MusicXML 4.0 partwise score: one part in 4/4, treble or bass clef by its
// range, notes tied across barlines and wherever one written value cannot hold a
// duration, sharps as the names line spells them.
namespace MusicXmlExport {
// Divisions of a quarter note: sixty-fourths, their dots and triplets are whole numbers.
inline constexpr int Divisions = 96;
inline constexpr int BarDivisions = 4 * Divisions;

// The longest score written, in bars: past every melody the editor makes (32767 events of
// four dotted semibreves), far short of what a hand-made file could ask for.
inline constexpr int MaxMeasures = 200000;

// Empty when the score would be longer than MaxMeasures bars.
QByteArray encode(const MelodyFile& melody, const QString& title = QString());
// Why a melody is not written as a score.
QString tooLongMessage();
}
