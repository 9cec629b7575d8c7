#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>

// The pieces of a standard MIDI file: the header, and tracks of events given at absolute
// ticks and written with delta times. The melody export and the tool that writes the intro
// tune share it.
namespace MidiFileWriter {

// The longest delta time a file holds: four bytes of seven bits.
inline constexpr qint64 MaxDelta = 0x0FFFFFFF;

class Track {
public:
    // `bytes` at `tick`; a tick before the last event's is taken as that one. A longer wait
    // than one delta holds is carried by empty text events on the way.
    void event(qint64 tick, QByteArrayView bytes);
    void event(qint64 tick, std::initializer_list<quint8> bytes);
    void meta(qint64 tick, quint8 type, QByteArrayView data);
    // The track's chunk, closed by its end at `endTick` or at the last event if that is later.
    QByteArray chunk(qint64 endTick = 0);
    qint64 lastTick() const { return m_last; }

private:
    void delta(qint64 tick);

    QByteArray m_data;
    qint64 m_last = 0;
};

// The header chunk: format 0 (one track) or 1 (tracks played together).
QByteArray header(int format, int tracks, int ticksPerQuarter);

}
