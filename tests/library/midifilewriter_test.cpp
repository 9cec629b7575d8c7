/*
 * Checks, byte for byte, the track chunks, meta events and file header that MidiFileWriter
 * produces. Events are given at absolute ticks, and the writer turns them into delta times of
 * seven bits per byte. The table lists only each chunk's body; the shared test puts the chunk name
 * and length in front.
 */
#include "library/midifilewriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TimedEvent {
    qint64 tick;
    std::vector<quint8> bytes;
};

struct TrackCase {
    const char* name;
    std::vector<TimedEvent> events;
    // An end before the last event counts as that event's tick, so the end of track then has delta
    // 0.
    qint64 endTick;
    QByteArray body;   // the chunk's data, end of track included
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

class MidiTrackChunk : public ::testing::TestWithParam<TrackCase> {};

TEST_P(MidiTrackChunk, HoldsEachEventAfterItsDeltaTime)
{
    const TrackCase& c = GetParam();
    MidiFileWriter::Track track;
    for (const TimedEvent& e : c.events)
        track.event(e.tick, QByteArrayView(reinterpret_cast<const char*>(e.bytes.data()), qsizetype(e.bytes.size())));
    const QByteArray chunk = track.chunk(c.endTick);
    const qsizetype size = c.body.size();
    // The length is four bytes, highest first, and counts the body only, not the eight bytes
    // before it: the empty track gives 0, 0, 0, 4.
    EXPECT_EQ(chunk, QByteArray("MTrk") + bytes({int(size >> 24), int(size >> 16 & 0xFF), int(size >> 8 & 0xFF),
                                                 int(size & 0xFF)})
                         + c.body);
}

// All delta bytes but the last have the top bit set: 200 is 1 * 128 + 72, so 0x81 0x48. Four bytes
// reach 0x0FFFFFFF at most; for 0x10000000 an empty text event (FF 01 00) uses up that maximum and
// the remaining 1 precedes the real event.
INSTANTIATE_TEST_SUITE_P(
    Deltas, MidiTrackChunk,
    ::testing::Values(
        TrackCase{"Empty", {}, 0, bytes({0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"EndLaterThanTheLastEvent", {{0, {0x90, 60, 100}}}, 96,
                  bytes({0x00, 0x90, 60, 100, 0x60, 0xFF, 0x2F, 0x00})},
        TrackCase{"EndBeforeTheLastEventIsAtIt", {{200, {0x80, 60, 0}}}, 10,
                  bytes({0x81, 0x48, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"OneByteAtMost127", {{127, {0xC0, 5}}}, 0, bytes({0x7F, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"TwoBytesFrom128", {{128, {0xC0, 5}}}, 0, bytes({0x81, 0x00, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"ThreeBytesFrom16384", {{0x4000, {0xC0, 5}}}, 0,
                  bytes({0x81, 0x80, 0x00, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"FourBytesForTheLongest", {{0x0FFFFFFF, {0xC0, 5}}}, 0,
                  bytes({0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"LongerWaitCarriedByAnEmptyText", {{0x10000000, {0xC0, 5}}}, 0,
                  bytes({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00, 0x01, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00})},
        TrackCase{"EarlierTickIsTakenAsTheLastOne", {{10, {0x90, 60, 1}}, {4, {0x80, 60, 0}}}, 0,
                  bytes({0x0A, 0x90, 60, 1, 0x00, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})}),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST(MidiTrackMeta, TypeLengthAndDataFollowTheDelta)
{
    MidiFileWriter::Track track;
    track.meta(0, 0x51, QByteArrayView("\x07\xA1\x20", 3));
    track.meta(480, 0x03, QByteArrayView("Piano"));
    EXPECT_EQ(track.lastTick(), 480);
    // The length 21 is 7 bytes for the first meta event, 10 for the second and 4 for the end of
    // track. The delta 480 is 3 * 128 + 96, so 0x83 0x60. Without an argument, the chunk ends at
    // the last event.
    EXPECT_EQ(track.chunk(),
              QByteArray("MTrk") + bytes({0, 0, 0, 21, 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x03, 5})
                  + "Piano" + bytes({0x00, 0xFF, 0x2F, 0x00}));
}

TEST(MidiFileHeader, NamesFormatTracksAndDivision)
{
    // The 6 is the size of the three two-byte fields that follow, each high byte first: 480 is
    // 0x01E0.
    EXPECT_EQ(MidiFileWriter::header(0, 1, 480), QByteArray("MThd") + bytes({0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0}));
    EXPECT_EQ(MidiFileWriter::header(1, 2, 96), QByteArray("MThd") + bytes({0, 0, 0, 6, 0, 1, 0, 2, 0, 96}));
}

}
