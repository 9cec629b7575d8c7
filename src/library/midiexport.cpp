#include "midiexport.h"

#include "exportedmelody.h"
#include "instruments.h"
#include "windows1252.h"

#include <algorithm>
#include <cmath>

namespace {

void put32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void putVariable(QByteArray& out, quint32 v)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while ((v >>= 7) != 0)
        bytes[n++] = char(0x80 | (v & 0x7F));
    while (n > 0)
        out.append(bytes[--n]);
}

// The longest delta time a file holds: four bytes of seven bits.
constexpr qint64 MaxDelta = 0x0FFFFFFF;

// Track events with absolute ticks, written as deltas.
class Track {
public:
    void event(qint64 tick, std::initializer_list<quint8> bytes)
    {
        qint64 delta = std::max<qint64>(0, tick - m_last);
        // A longer wait is carried by empty text events on the way.
        for (; delta > MaxDelta; delta -= MaxDelta) {
            putVariable(m_data, quint32(MaxDelta));
            m_data.append("\xFF\x01\x00", 3);
        }
        putVariable(m_data, quint32(delta));
        m_last = std::max(m_last, tick);
        for (const quint8 b : bytes)
            m_data.append(char(b));
    }
    void meta(qint64 tick, quint8 type, const QByteArray& data)
    {
        event(tick, {0xFF, type});
        putVariable(m_data, quint32(data.size()));
        m_data.append(data);
    }
    QByteArray chunk(qint64 endTick)
    {
        meta(std::max(endTick, m_last), 0x2F, {});
        QByteArray out("MTrk");
        put32(out, quint32(m_data.size()));
        return out + m_data;
    }

private:
    QByteArray m_data;
    qint64 m_last = 0;
};

}

namespace MidiExport {

quint32 microsecondsPerQuarter(int tempo)
{
    return quint32(std::lround(60'000'000.0 / std::max(1, tempo)));
}

qint64 ticksOf(qint64 ms, quint32 usPerQuarter)
{
    return std::llround(double(ms) * 1000.0 * TicksPerQuarter / double(usPerQuarter));
}

QByteArray encode(const MelodyFile& file)
{
    const ExportedMelody melody(file);
    const quint32 us = microsecondsPerQuarter(melody.tempo());

    Track tempo;
    tempo.meta(0, 0x58, QByteArray("\x04\x02\x18\x08", 4));  // 4/4
    const char tempoBytes[3] = {char(us >> 16), char(us >> 8), char(us)};
    tempo.meta(0, 0x51, QByteArray(tempoBytes, 3));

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

    QByteArray out("MThd");
    put32(out, 6);
    out.append(QByteArray("\x00\x01\x00\x02", 4));  // format 1, two tracks
    out.append(char(TicksPerQuarter >> 8)).append(char(TicksPerQuarter & 0xFF));
    out += tempo.chunk(endTick);
    out += notes.chunk(endTick);
    return out;
}

}
