#include "midiexport.h"

#include "exportedmelody.h"
#include "core/instruments.h"
#include "midifilewriter.h"
#include "windows1252.h"

#include <algorithm>
#include <cmath>

using MidiFileWriter::Track;

namespace MidiExport {

quint32 microsecondsPerQuarter(int tempo)
{
    return quint32(std::lround(60'000'000.0 / std::max(1, tempo)));
}

qint64 ticksOf(qint64 ms, quint32 usPerQuarter)
{
    // At 1000000 microseconds a quarter, 500 ms gives 240 ticks.
    return std::llround(double(ms) * 1000.0 * TicksPerQuarter / double(usPerQuarter));
}

QByteArray encode(const MelodyFile& file)
{
    const ExportedMelody melody(file);
    const quint32 us = microsecondsPerQuarter(melody.tempo());

    Track tempo;
    tempo.meta(0, 0x58, QByteArrayView("\x04\x02\x18\x08", 4));  // 4/4
    const char tempoBytes[3] = {char(us >> 16), char(us >> 8), char(us)};
    tempo.meta(0, 0x51, QByteArrayView(tempoBytes, 3));

    Track notes;
    const QString name = InstrumentName(melody.instrument());
    if (!name.isEmpty())
        notes.meta(0, 0x03, Windows1252::encode(name));
    notes.event(0, {0xC0, quint8(std::clamp(melody.instrument(), 0, 127))});
    // Times as the player's schedule has them, but where the player stops at a note too
    // short to sound, the file keeps it at the shortest length and goes on: it takes no
    // time of its own, as a negative silence takes none.
    EventSound carried;
    qint64 atMs = 0, lastOff = 0;
    const int count = melody.eventCount();
    for (int i = 0; i < count; ++i) {
        const PlaybackRules::Step step = PlaybackRules::step(melody, i, carried);
        if (!step.playable)
            continue;
        if (step.sound.sounds) {
            const qint64 soundingMs = std::max(0, step.sound.soundingMs);
            const qint64 on = std::max(ticksOf(atMs, us), lastOff);
            // A note rounded to no length at all would not sound in most players.
            const qint64 off = std::max(on + 1, ticksOf(atMs + soundingMs, us));
            notes.event(on, {0x90, quint8(step.pitch), quint8(step.sound.velocity)});
            notes.event(off, {0x80, quint8(step.pitch), 0});
            lastOff = off;
            atMs += soundingMs;
        }
        atMs += step.sound.silenceMs;
        if (i + 1 < count)
            atMs += PlaybackRules::GapMs;
    }
    const qint64 endTick = ticksOf(atMs, us);

    QByteArray out = MidiFileWriter::header(1, 2, TicksPerQuarter);
    out += tempo.chunk(endTick);
    out += notes.chunk(endTick);
    return out;
}

}
