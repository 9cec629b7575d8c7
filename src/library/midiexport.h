#pragma once

#include "melodyfile.h"

#include <QByteArray>

// A melody as a standard MIDI file, format 1: a tempo track, then the melody's track on
// channel 1 with its instrument and every note where the composer's player sounds it.
namespace MidiExport {
inline constexpr int TicksPerQuarter = 480;

QByteArray encode(const MelodyFile& melody);
// Microseconds a quarter note lasts at `tempo` quarters a minute, as the tempo event says.
quint32 microsecondsPerQuarter(int tempo);
// A time in milliseconds as ticks at that tempo, the nearest tick.
qint64 ticksOf(qint64 ms, quint32 usPerQuarter);
}
