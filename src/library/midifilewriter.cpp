/*
 * Assembles the bytes of a MIDI file, with numbers stored high byte first. Each track event writes
 * the wait since the previous one and then its own bytes, so events must be added in time order to
 * keep their ticks.
 */
#include "midifilewriter.h"

#include <algorithm>

namespace {

void put16(QByteArray& out, quint32 v) { out.append(char(v >> 8)).append(char(v)); }

void put32(QByteArray& out, quint32 v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

void putVariable(QByteArray& out, quint32 v)
{
    // Five groups of seven bits hold any 32-bit value. They are collected lowest first and written
    // in reverse, with the top bit set on all but the last: 480 becomes 0x83 0x60.
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while ((v >>= 7) != 0)
        bytes[n++] = char(0x80 | (v & 0x7F));
    while (n > 0)
        out.append(bytes[--n]);
}

}

namespace MidiFileWriter {

void Track::delta(qint64 tick)
{
    qint64 wait = std::max<qint64>(0, tick - m_last);
    for (; wait > MaxDelta; wait -= MaxDelta) {
        putVariable(m_data, quint32(MaxDelta));
        m_data.append("\xFF\x01\x00", 3);
    }
    putVariable(m_data, quint32(wait));
    m_last = std::max(m_last, tick);
}

void Track::event(qint64 tick, QByteArrayView bytes)
{
    delta(tick);
    m_data.append(bytes);
}

void Track::event(qint64 tick, std::initializer_list<quint8> bytes)
{
    delta(tick);
    for (const quint8 b : bytes)
        m_data.append(char(b));
}

void Track::meta(qint64 tick, quint8 type, QByteArrayView data)
{
    event(tick, {0xFF, type});
    putVariable(m_data, quint32(data.size()));
    m_data.append(data);
}

QByteArray Track::chunk(qint64 endTick)
{
    // The end event joins the track's own data, so chunk is to be called once, after the last
    // event.
    meta(std::max(endTick, m_last), 0x2F, {});
    QByteArray out("MTrk");
    put32(out, quint32(m_data.size()));
    return out + m_data;
}

QByteArray header(int format, int tracks, int ticksPerQuarter)
{
    QByteArray out("MThd");
    put32(out, 6);
    put16(out, quint32(format));
    put16(out, quint32(tracks));
    put16(out, quint32(ticksPerQuarter));
    return out;
}

}
