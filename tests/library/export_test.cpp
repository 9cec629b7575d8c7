/*
 * Encodes small melodies as MIDI and MusicXML, reads the bytes back with two readers written here,
 * and compares the result with the melody or with the playback schedule. The readers share no code
 * with the exporters, and they report damage through a flag, an error text or a list of order
 * faults that a test checks before it trusts the rest. MIDI times are compared in milliseconds or
 * ticks, MusicXML lengths in divisions, 96 to a quarter and 384 to a bar. Later tests cover the
 * length limit, the choice of format by extension and the question asked before a file is
 * replaced.
 */
#include "library/exportedmelody.h"
#include "core/instruments.h"
#include "library/midiexport.h"
#include "library/musicxmlexport.h"
#include "library/playbackengine.h"
#include "recordingsound.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// The three lists run in parallel, one item per event, each item closed by a semicolon. Durations
// are in quarters with a decimal comma, so "0,5;" is an eighth. At the default tempo of 60 a
// quarter lasts one second.
MelodyFile melody(const char* notes, const char* durations, const char* attributes, int tempo = 60,
                  qint32 instrument = 16)
{
    MelodyFile m;
    m.NoteString = QString::fromLatin1(notes);
    m.NoteRitString = QString::fromLatin1(durations);
    m.NoteAtValString = QString::fromLatin1(attributes);
    m.Tempo = tempo;
    m.Instrument = instrument;
    return m;
}

// `count` events of one pitch, duration and attribute.
MelodyFile repeated(int count, const char* pitch, const char* duration, const char* attribute)
{
    // Tempo and instrument keep the defaults of MelodyFile. Two events of "60" give "60;60;", so a
    // caller can put further items before or after the lists without adding a separator.
    MelodyFile m;
    for (int i = 0; i < count; ++i) {
        m.NoteString += QString::fromLatin1(pitch) + u';';
        m.NoteRitString += QString::fromLatin1(duration) + u';';
        m.NoteAtValString += QString::fromLatin1(attribute) + u';';
    }
    return m;
}

// The file-format examples, the model's example, and one with every attribute, dots,
// triplets, sharps, rests, ties across barlines, a sixty-fourth and its dot.
std::vector<MelodyFile> examples()
{
    // Other tests pick the first and the fourth melody by index, so new ones belong at the end. In
    // the fourth, the first six durations add up to exactly one bar: 1 + 1,5 + 0,5 + three thirds.
    // It also holds two kinds of rest: pitch 00 with attribute n, and pitch 72 with attribute p.
    return {
        melody("60;62;64;", "1;1;1;", "n;n;n;", 90, 16),
        melody("60;62;64;00;65;", "1;1;0,5;0,5;2;", "n;n;s;p;t;", 60, 0),
        melody("60;62;00;64;", "1;0,5;0,5;2;", "n;s;p;n;", 120, 40),
        melody("61;63;66;68;70;00;72;73;74;75;76;77;79;81;83;84;95;36;",
               "1;1,5;0,5;0,333333333333333;0,333333333333333;0,333333333333333;3;2;0,25;0,125;0,0625;0,09375;"
               "0,1875;0,375;0,75;6;4;5;",
               "a;s;t;n;n;n;p;t;s;a;n;n;t;s;a;n;n;t;", 73, 73),
    };
}

// ---- a small standard MIDI file reader ----

struct MidiNote {
    // Both ticks are absolute, counted from the start of the track, not deltas.
    qint64 onTick, offTick;
    int key, velocity;
};
// The -1 values mean "not found in the file". ok turns true only when the reader gets through the
// whole file; each early return leaves it false with the fields read so far.
struct MidiRead {
    int format = -1, tracks = 0, division = 0;
    quint32 usPerQuarter = 0;
    int program = -1, programChannel = -1;
    QByteArray trackName;
    std::vector<MidiNote> notes;
    std::vector<qint64> trackEnds;
    bool ok = false;
};

MidiRead readMidi(const QByteArray& file)
{
    MidiRead r;
    // Past the end reads as zeros: a broken file then fails the checks below.
    const auto u8 = [&file](qsizetype i) { return i < file.size() ? quint8(file[i]) : quint8(0); };
    const auto be32 = [&](qsizetype i) { return quint32(u8(i) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3)); };
    // The header chunk is 14 bytes: the tag, a length that must be 6, then three 16-bit numbers
    // for format, tracks and division.
    if (file.size() < 14 || file.left(4) != "MThd" || be32(4) != 6)
        return r;
    r.format = u8(8) << 8 | u8(9);
    r.tracks = u8(10) << 8 | u8(11);
    r.division = u8(12) << 8 | u8(13);
    qsizetype at = 14;
    // Notes that have started and not yet ended. A key holds a queue, so if the same pitch starts
    // twice, the first note-off closes the older one.
    std::map<int, std::vector<std::pair<qint64, int>>> open;  // key -> (tick, velocity)
    for (int t = 0; t < r.tracks; ++t) {
        if (at + 8 > file.size() || file.mid(at, 4) != "MTrk")
            return r;
        // Where the chunk's own length says the track stops, counted from behind its 8-byte
        // header. The position has to land exactly here once the track has been read.
        const qsizetype end = at + 8 + be32(at + 4);
        at += 8;
        qint64 tick = 0;
        quint8 status = 0;
        bool ended = false;
        const auto variable = [&]() {
            // At most four bytes: the file format's limit.
            quint32 v = 0;
            quint8 b;
            int bytes = 0;
            do {
                b = u8(at++);
                // Seven bits a byte, highest first, with the top bit set while more follow. The
                // bytes 83 60 (hex) give 3 * 128 + 96 = 480, one quarter at this division.
                v = v << 7 | (b & 0x7F);
            } while (b & 0x80 && ++bytes < 4);
            // A fourth byte that still announces another breaks the format. The position is moved
            // past the track's end, where it can only grow, so the check after the loop rejects
            // the file.
            if (b & 0x80)
                at = end + 1;
            return v;
        };
        while (at < end && !ended) {
            tick += variable();
            // Running status: a byte without its top bit is already data, and the previous status
            // stays in force. Such a byte must not be consumed here.
            if (u8(at) & 0x80)
                status = u8(at++);
            if (status == 0xFF) {
                const quint8 type = u8(at++);
                const quint32 length = variable();
                const QByteArray data = file.mid(at, length);
                at += length;
                // Three bytes, highest first: 0A 2C 2B (hex) is 666667 microseconds, a quarter at
                // tempo 90.
                if (type == 0x51)
                    r.usPerQuarter = quint32(quint8(data[0]) << 16 | quint8(data[1]) << 8 | quint8(data[2]));
                if (type == 0x03)
                    r.trackName = data;
                // End of track. The tick is kept so that tests can check how long the track lasts,
                // including silence after the last note. Bytes left between this event and the
                // chunk's end make the file fail.
                if (type == 0x2F) {
                    ended = true;
                    r.trackEnds.push_back(tick);
                }
            } else if ((status & 0xF0) == 0xC0) {
                r.program = u8(at++);
                r.programChannel = status & 0x0F;
            } else if ((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) {
                const int key = u8(at++), velocity = u8(at++);
                EXPECT_EQ(status & 0x0F, 0) << "channel 1 only";
                // A note-on with velocity 0 counts as a note-off, as the MIDI standard allows, so
                // it falls through to the closing branch.
                if ((status & 0xF0) == 0x90 && velocity > 0) {
                    open[key].push_back({tick, velocity});
                } else if (!open[key].empty()) {
                    // A note is stored when it ends, with the start and velocity from the front of
                    // its queue. A note-off without an open note is passed over, and a note left
                    // open is missing from the result, which the size checks then notice.
                    r.notes.push_back({open[key].front().first, tick, key, open[key].front().second});
                    open[key].erase(open[key].begin());
                }
            } else {
                // Other kinds of event are not expected from the exporter. Their length is not
                // known here, so reading on would go out of step.
                return r;
            }
        }
        if (!ended || at != end)
            return r;
    }
    // Notes were stored in the order of their ends; the tests compare them by index with a
    // schedule in order of starts.
    std::sort(r.notes.begin(), r.notes.end(), [](const MidiNote& a, const MidiNote& b) { return a.onTick < b.onTick; });
    // Bytes after the last track make the file fail too.
    r.ok = at == file.size();
    return r;
}

// Shared by the MIDI and the MusicXML round trip below, so a melody added to examples() goes
// through both.
class Export : public ::testing::TestWithParam<MelodyFile> {};

TEST_P(Export, MidiFileReadsBackAsThePlaybackSchedule)
{
    const MelodyFile& m = GetParam();
    const MidiRead r = readMidi(MidiExport::encode(m));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.tracks, 2);
    EXPECT_EQ(r.division, 480);
    // Tempo counts quarters a minute: 60 gives 1000000 microseconds a quarter, and 73 gives
    // 821917,8, rounded to 821918.
    EXPECT_EQ(r.usPerQuarter, quint32(std::lround(60e6 / m.Tempo)));
    EXPECT_EQ(r.program, m.Instrument);
    EXPECT_EQ(r.programChannel, 0);

    const ExportedMelody events(m);
    // The second index is inclusive, hence the minus one to cover the whole melody.
    const PlaybackSchedule schedule = playbackSchedule(events, 0, events.eventCount() - 1);
    ASSERT_EQ(r.notes.size(), schedule.notes.size());
    // Back to milliseconds: each time within half a tick of what the player sounds.
    const double msPerTick = r.usPerQuarter / 1000.0 / r.division;
    for (size_t i = 0; i < r.notes.size(); ++i) {
        const MidiNote& got = r.notes[i];
        const ScheduledNote& want = schedule.notes[i];
        EXPECT_EQ(got.key, want.key) << i;
        EXPECT_EQ(got.velocity, want.velocity) << i;
        // Rounding to whole ticks moves a time by half a tick at most. At tempo 60 a tick is 1000
        // / 480, about 2,08 ms, so 1,04 ms is allowed. The 1e-9 absorbs floating-point error when
        // a time lies exactly halfway.
        EXPECT_NEAR(got.onTick * msPerTick, double(want.onMs), msPerTick / 2 + 1e-9) << i;
        EXPECT_NEAR(got.offTick * msPerTick, double(want.offMs), msPerTick / 2 + 1e-9) << i;
        // Rounding must not shrink a note to zero ticks.
        EXPECT_GT(got.offTick, got.onTick) << i;
    }
    for (const qint64 end : r.trackEnds)
        EXPECT_NEAR(end * msPerTick, double(schedule.lengthMs), msPerTick / 2 + 1e-9);
}

TEST(MidiExportTimes, FileExampleAtTempo90)
{
    // Tempo 90: T = 666 ms a quarter, 636 ms sounding, 30 ms gaps; 480 ticks = 666,667 ms.
    const MidiRead r = readMidi(MidiExport::encode(melody("60;62;64;", "1;1;1;", "n;n;n;", 90, 16)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.usPerQuarter, 666667u);
    EXPECT_EQ(QString::fromLatin1(r.trackName), InstrumentName(16));
    ASSERT_EQ(r.notes.size(), 3u);
    // Rounded from absolute times, so errors do not add up: 666 ms is 479,52 ticks and becomes
    // 480, while 1332 ms is 959,04 and becomes 959, not 960.
    const qint64 on[] = {0, std::llround(666 * 480 / 666.667), std::llround(1332 * 480 / 666.667)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.notes[size_t(i)].key, 60 + 2 * i);
        EXPECT_EQ(r.notes[size_t(i)].velocity, 100);
        EXPECT_EQ(r.notes[size_t(i)].onTick, on[i]);
    }
    // 636 ms is 457,92 ticks, so the note ends at tick 458 and leaves 22 ticks of silence before
    // the next.
    EXPECT_EQ(r.notes[0].offTick, std::llround(636 * 480 / 666.667));
}

// Duration and attribute of the middle one of three events; its neighbours are plain quarters.
struct ShortNoteCase {
    const char* duration;
    const char* attribute;
};

// GoogleTest finds this overload through the argument's type and uses it to show the case when a
// test fails.
void PrintTo(const ShortNoteCase& c, std::ostream* os) { *os << c.duration << ' ' << c.attribute; }

class MidiShortNote : public ::testing::TestWithParam<ShortNoteCase> {};

TEST_P(MidiShortNote, IsWrittenAndTheMelodyGoesOn)
{
    // At tempo 250 the middle event sounds for less than a millisecond: the player stops
    // there, the file keeps it and what follows.
    const ShortNoteCase& c = GetParam();
    // At tempo 250 a quarter is 240 ms. The first case, "0,0625", is therefore 15 ms long, and the
    // 30 ms gap of attribute n leaves -15 ms to sound.
    const MelodyFile m = melody("60;62;64;", (QByteArray("1;") + c.duration + ";1;").constData(),
                                (QByteArray("n;") + c.attribute + ";n;").constData(), 250);
    const ExportedMelody events(m);
    // The assertion below makes sure that the case really stops the player. Otherwise the test
    // would say nothing about the file going further than playback does.
    const PlaybackSchedule played = playbackSchedule(events, 0, 2);
    ASSERT_TRUE(played.cutShort);
    const MidiRead r = readMidi(MidiExport::encode(m));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.notes.size(), 3u);
    const double msPerTick = r.usPerQuarter / 1000.0 / r.division;
    // The same object is passed to the step of each event, so the loop has to visit the events in
    // order, starting with the first.
    EventSound carried;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.notes[i].key, 60 + 2 * int(i)) << i;
        EXPECT_EQ(r.notes[i].velocity, PlaybackRules::step(events, int(i), carried).sound.velocity) << i;
        EXPECT_GT(r.notes[i].offTick, r.notes[i].onTick) << i;
        // Lengthening the short note until it can be heard must not make it overlap the next one.
        if (i > 0) {
            EXPECT_LE(r.notes[i - 1].offTick, r.notes[i].onTick) << i;
        }
    }
    // The first note as the player sounds it; the last one as long as the player sounds it.
    EXPECT_NEAR(r.notes[0].offTick * msPerTick, double(played.notes[0].offMs), msPerTick / 2 + 1e-9);
    // The full schedule was cut short before this event, so its length is taken from a schedule
    // that starts and ends with it.
    const ScheduledNote last = playbackSchedule(events, 2, 2).notes.at(0);
    // A length depends on two rounded ticks, each off by up to half a tick, so a whole tick is
    // allowed.
    EXPECT_NEAR((r.notes[2].offTick - r.notes[2].onTick) * msPerTick, double(last.offMs - last.onMs), msPerTick);
    for (const qint64 end : r.trackEnds)
        EXPECT_GE(end, r.notes[2].offTick);
}

// Sounding times of -15, -30, 0 and 0 ms.
INSTANTIATE_TEST_SUITE_P(Attributes, MidiShortNote,
                         ::testing::Values(ShortNoteCase{"0,0625", "n"}, ShortNoteCase{"0", "a"},
                                           ShortNoteCase{"0,01", "s"}, ShortNoteCase{"0", "t"}));

TEST(MidiExportTimes, RestsLongerThanTheLongestDeltaKeepTheirLength)
{
    // 600 rests of a thousand quarters: 288 million ticks between the two notes, more than
    // one delta time can hold.
    MelodyFile m = repeated(600, "00", "1000", "p");
    // A delta time has four bytes of seven bits, at most 268435455 ticks. The rests come to 600 *
    // 1000 * 480 = 288000000, so the silence has to be spread over more than one event.
    m.NoteString = "60;" + m.NoteString + "62;";
    m.NoteRitString = "1;" + m.NoteRitString + "1;";
    m.NoteAtValString = "n;" + m.NoteAtValString + "n;";
    const ExportedMelody events(m);
    const PlaybackSchedule schedule = playbackSchedule(events, 0, events.eventCount() - 1);
    const MidiRead r = readMidi(MidiExport::encode(m));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.notes.size(), 2u);
    const quint32 us = MidiExport::microsecondsPerQuarter(m.Tempo);
    // Compared exactly, without a tolerance: splitting the long silence may not lose or add a
    // single tick. The reader sums the deltas, so the parts come out as one time again.
    EXPECT_EQ(r.notes[1].onTick, MidiExport::ticksOf(schedule.notes[1].onMs, us));
    EXPECT_EQ(r.notes[1].offTick, MidiExport::ticksOf(schedule.notes[1].offMs, us));
    for (const qint64 end : r.trackEnds)
        EXPECT_EQ(end, MidiExport::ticksOf(schedule.lengthMs, us));
}

// ---- MusicXML ----

// MusicXML 4.0's sequences, for the elements the export writes.
const std::map<QString, QStringList>& childOrder()
{
    // A parent that is missing from this map is not checked at all, so an element the export
    // starts to write needs an entry here to be covered. The order within a list is what counts,
    // since the reader compares positions.
    static const std::map<QString, QStringList> order{
        {"score-partwise", {"work", "movement-number", "movement-title", "identification", "defaults", "credit",
                            "part-list", "part"}},
        {"score-part", {"identification", "part-link", "part-name", "part-name-display", "part-abbreviation",
                        "part-abbreviation-display", "group", "score-instrument", "player", "midi-device",
                        "midi-instrument"}},
        {"midi-instrument", {"midi-channel", "midi-name", "midi-bank", "midi-program", "midi-unpitched", "volume"}},
        {"attributes", {"footnote", "level", "divisions", "key", "time", "staves", "part-symbol", "instruments",
                        "clef", "staff-details", "transpose"}},
        {"time", {"beats", "beat-type"}},
        {"clef", {"sign", "line", "clef-octave-change"}},
        {"pitch", {"step", "alter", "octave"}},
        {"note", {"grace", "cue", "chord", "pitch", "unpitched", "rest", "duration", "tie", "instrument",
                  "footnote", "level", "voice", "type", "dot", "accidental", "time-modification", "stem",
                  "notehead", "notehead-text", "staff", "beam", "notations", "lyric", "play", "listen"}},
        {"time-modification", {"actual-notes", "normal-notes", "normal-type", "normal-dot"}},
        {"direction", {"direction-type", "offset", "footnote", "level", "voice", "staff", "sound", "listening"}},
        {"metronome", {"beat-unit", "beat-unit-dot", "per-minute"}},
        {"barline", {"bar-style", "footnote", "level", "wavy-line", "segno", "coda", "fermata", "ending", "repeat"}},
    };
    return order;
}

// A tie is written twice in MusicXML, as tie for the sound and as tied for the notation. They are
// kept apart here so that a test can see them disagree. The measure counts from one.
struct XmlNote {
    int key = 0;  // 0: a rest
    int duration = 0;
    QString type, articulation, accidental;
    int dots = 0;
    bool triplet = false, tieStart = false, tieStop = false, tiedStart = false, tiedStop = false;
    bool tupletStart = false, tupletStop = false;
    int measure = 0;
};
// orderFaults collects misplaced children as "parent/child", and triplet ratios other than 3:2.
// measureLengths has one sum of note durations per bar.
struct XmlRead {
    QString version, partName, clefSign, perMinute, soundTempo, midiProgram;
    int divisions = 0;
    std::vector<XmlNote> notes;
    std::vector<int> measureLengths;
    QStringList orderFaults;
    QString error;
};

XmlRead readXml(const QByteArray& bytes)
{
    XmlRead r;
    QXmlStreamReader x(bytes);
    // The open elements from the root down. It grows and shrinks together with lastIndex, so the
    // last entries of both belong to the same element.
    std::vector<QString> path;
    std::vector<int> lastIndex;  // position in its parent's order of the last child seen
    XmlNote note;
    // Semitones above C, to which the octave and the alteration are added.
    std::map<QString, int> steps{{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5}, {"G", 7}, {"A", 9}, {"B", 11}};
    int step = 0, alter = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QString name = x.name().toString();
            if (!path.empty()) {
                const auto it = childOrder().find(path.back());
                if (it != childOrder().end()) {
                    // In a note, pitch has position 3 and duration 6, so a pitch after a duration
                    // is a fault. An equal position is accepted, because elements such as dot or
                    // tie may repeat. A name the list lacks gives -1 and is a fault as well.
                    const int index = int(it->second.indexOf(name));
                    if (index < 0 || index < lastIndex.back())
                        r.orderFaults << path.back() + "/" + name;
                    // Keeping the highest position means that one misplaced child does not excuse
                    // those that follow it.
                    lastIndex.back() = std::max(lastIndex.back(), index);
                }
            }
            // Pushed after the order check, which needs the parent on top.
            path.push_back(name);
            lastIndex.push_back(-1);
            // Facts held in attributes, or in the mere presence of an element, are taken here;
            // text content comes with a later token. A new note is wiped first, so nothing leaks
            // in from the one before. A new pitch resets alter, because a natural note may leave
            // that element out.
            if (name == u"score-partwise")
                r.version = x.attributes().value("version").toString();
            else if (name == u"measure")
                r.measureLengths.push_back(0);
            else if (name == u"note")
                note = XmlNote{}, note.measure = int(r.measureLengths.size());
            else if (name == u"tie")
                (x.attributes().value("type") == u"start" ? note.tieStart : note.tieStop) = true;
            else if (name == u"tied")
                (x.attributes().value("type") == u"start" ? note.tiedStart : note.tiedStop) = true;
            else if (name == u"tuplet")
                (x.attributes().value("type") == u"start" ? note.tupletStart : note.tupletStop) = true;
            else if (name == u"dot")
                ++note.dots;
            else if (name == u"time-modification")
                note.triplet = true;
            else if (name == u"staccato" || name == u"tenuto" || name == u"accent")
                note.articulation = name;
            else if (name == u"sound" && x.attributes().hasAttribute("tempo"))
                r.soundTempo = x.attributes().value("tempo").toString();
            else if (name == u"pitch")
                alter = 0;
        } else if (x.isCharacters() && !x.isWhitespace() && !path.empty()) {
            // The key is worked out at octave, which comes last in a pitch, when step and alter
            // are already known: C#4 is (4 + 1) * 12 + 0 + 1 = 61. A duration counts only directly
            // inside a note.
            const QString& at = path.back();
            const QString text = x.text().toString();
            if (at == u"part-name") r.partName = text;
            else if (at == u"midi-program") r.midiProgram = text;
            else if (at == u"divisions") r.divisions = text.toInt();
            else if (at == u"sign") r.clefSign = text;
            else if (at == u"per-minute") r.perMinute = text;
            else if (at == u"step") step = steps[text];
            else if (at == u"alter") alter = text.toInt();
            else if (at == u"octave") note.key = (text.toInt() + 1) * 12 + step + alter;
            else if (at == u"duration" && path.size() >= 2 && path[path.size() - 2] == u"note") note.duration = text.toInt();
            else if (at == u"type") note.type = text;
            else if (at == u"accidental") note.accidental = text;
            else if (at == u"actual-notes" && text != u"3") r.orderFaults << "actual-notes " + text;
            else if (at == u"normal-notes" && text != u"2") r.orderFaults << "normal-notes " + text;
        } else if (x.isEndElement()) {
            // At its closing tag the note is complete, and its duration goes to the bar opened
            // last.
            if (x.name() == u"note") {
                r.notes.push_back(note);
                r.measureLengths.back() += note.duration;
            }
            path.pop_back();
            lastIndex.pop_back();
        }
    }
    // Malformed XML also ends the loop above, so this is what tells a broken document from a
    // finished one.
    if (x.hasError())
        r.error = x.errorString();
    return r;
}

// One event of the melody after ties are undone, or a run of neighbouring rests taken as one. Its
// duration is in divisions.
struct WrittenEvent {
    int key;
    int duration;
    QString articulation;
};

// Tied notes joined again into the events they came from.
std::vector<WrittenEvent> joinTies(const XmlRead& r)
{
    // A note of five quarters is written as tied pieces of 384 and 96 divisions and comes back as
    // one event of 480, with the articulation of its first piece. Rests carry no ties, so
    // neighbouring ones are merged under the marker "rest-run". How the exporter splits a rest
    // therefore makes no difference here.
    std::vector<WrittenEvent> out;
    for (const XmlNote& n : r.notes) {
        if (n.tieStop && !out.empty() && out.back().key == n.key)
            out.back().duration += n.duration;
        else if (n.key == 0 && !out.empty() && out.back().key == 0 && out.back().articulation == u"rest-run")
            out.back().duration += n.duration;
        else
            out.push_back({n.key, n.duration, n.key == 0 ? QStringLiteral("rest-run") : n.articulation});
    }
    return out;
}

TEST_P(Export, MusicXmlIsWellFormedInOrderAndReadsBackToTheMelody)
{
    const MelodyFile& m = GetParam();
    const QByteArray bytes = MusicXmlExport::encode(m, QStringLiteral("Prova"));
    ASSERT_TRUE(bytes.startsWith("<?xml"));
    EXPECT_TRUE(bytes.contains("MusicXML 4.0 Partwise"));
    const XmlRead r = readXml(bytes);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.orderFaults.isEmpty()) << r.orderFaults.join(", ").toStdString();
    EXPECT_EQ(r.version, "4.0");
    EXPECT_EQ(r.partName, InstrumentName(m.Instrument));
    // MusicXML counts programs from one, the melody from zero: instrument 16 is written as 17.
    EXPECT_EQ(r.midiProgram, QString::number(m.Instrument + 1));
    EXPECT_EQ(r.perMinute, QString::number(m.Tempo));
    EXPECT_EQ(r.soundTempo, QString::number(m.Tempo));
    EXPECT_EQ(r.divisions, MusicXmlExport::Divisions);

    // Every bar full, the last one too; ties and their notations agree.
    ASSERT_FALSE(r.measureLengths.empty());
    for (size_t i = 0; i < r.measureLengths.size(); ++i)
        EXPECT_EQ(r.measureLengths[i], MusicXmlExport::BarDivisions) << "bar " << i + 1;
    for (const XmlNote& n : r.notes) {
        EXPECT_EQ(n.tieStart, n.tiedStart);
        EXPECT_EQ(n.tieStop, n.tiedStop);
        EXPECT_FALSE(n.type.isEmpty());
    }

    // The events, from the melody's own lists.
    const ExportedMelody events(m);
    std::vector<WrittenEvent> want;
    for (int i = 0; i < events.eventCount(); ++i) {
        // An event is a rest through attribute p, whatever its pitch item says, or through the
        // pitch 00, which converts to 0. The fourth example has both in a row, and they merge
        // below.
        const int key = events.attribute(i) == u"p" ? 0 : events.pitchItem(i).toInt();
        // A third is stored as 0,333333333333333, which times 96 falls just short of 32. Rounding
        // is needed here, as truncation would give 31.
        const int duration = int(std::lround(*events.duration(i) * MusicXmlExport::Divisions));
        const QString letter = events.attribute(i);
        const QString articulation = key == 0 ? QStringLiteral("rest-run")
                                     : letter == u"s" ? QStringLiteral("staccato")
                                     : letter == u"t" ? QStringLiteral("tenuto")
                                     : letter == u"a" ? QStringLiteral("accent")
                                                      : QString();
        // Neighbouring rests are joined just as joinTies does it, otherwise the two lists could
        // not be compared item by item.
        if (key == 0 && !want.empty() && want.back().key == 0)
            want.back().duration += duration;
        else
            want.push_back({key, duration, articulation});
    }
    // Rests to the end of the last bar.
    int length = 0;
    for (const WrittenEvent& e : want)
        length += e.duration;
    constexpr int bar = MusicXmlExport::BarDivisions;
    // The outer remainder turns a full bar into 0 instead of a whole extra bar. Three quarters are
    // 288 divisions and leave 96; a length of 384 leaves nothing.
    if (const int rest = (bar - length % bar) % bar) {
        if (!want.empty() && want.back().key == 0)
            want.back().duration += rest;
        else
            want.push_back({0, rest, QStringLiteral("rest-run")});
    }
    const std::vector<WrittenEvent> got = joinTies(r);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, want[i].key) << i;
        EXPECT_EQ(got[i].duration, want[i].duration) << i;
        EXPECT_EQ(got[i].articulation, want[i].articulation) << i;
    }
}

// Runs both round trips, MIDI and MusicXML, on the melodies of examples().
INSTANTIATE_TEST_SUITE_P(Melodies, Export, ::testing::ValuesIn(examples()));

TEST(MusicXmlExportValues, DotsTripletsSharpsAndTiesAreWrittenAsAScoreShowsThem)
{
    const XmlRead r = readXml(MusicXmlExport::encode(examples()[3]));
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.clefSign, "G");
    // Uses at(), so a score with too few notes throws and fails the test instead of reading past
    // the end.
    const auto n = [&r](size_t i) { return r.notes.at(i); };
    // C#4 accented quarter, sharp shown; D#4 dotted quarter staccato.
    EXPECT_EQ(n(0).key, 61);
    EXPECT_EQ(n(0).accidental, "sharp");
    EXPECT_EQ(n(0).type, "quarter");
    EXPECT_EQ(n(0).articulation, "accent");
    EXPECT_EQ(n(1).type, "quarter");
    EXPECT_EQ(n(1).dots, 1);
    EXPECT_EQ(n(1).articulation, "staccato");
    // Three triplet eighths in time-modification 3:2 end the first bar.
    for (size_t i = 3; i < 6; ++i) {
        EXPECT_TRUE(n(i).triplet) << i;
        EXPECT_EQ(n(i).type, "eighth") << i;
        // A third of a quarter: 96 / 3 = 32 divisions. The bar before these holds 96 + 144 + 48,
        // and the three bring it to 384.
        EXPECT_EQ(n(i).duration, 32) << i;
        EXPECT_EQ(n(i).measure, 1) << i;
    }
    // The dotted half rest opens the second bar.
    EXPECT_EQ(n(6).key, 0);
    EXPECT_EQ(n(6).dots, 1);
    EXPECT_EQ(n(6).measure, 2);
    // A sixty-fourth and a dotted one.
    bool sixtyFourth = false, dottedSixtyFourth = false;
    for (const XmlNote& note : r.notes) {
        // Events of 0,0625 and 0,09375 quarters, 6 and 9 divisions. They are looked up by key,
        // since ties and split rests make their index hard to foresee.
        sixtyFourth |= note.type == u"64th" && note.dots == 0 && note.key == 76;
        dottedSixtyFourth |= note.type == u"64th" && note.dots == 1 && note.key == 77;
    }
    EXPECT_TRUE(sixtyFourth);
    EXPECT_TRUE(dottedSixtyFourth);
    // The last event, five quarters, is tied across a barline; rests fill the bar after it.
    const auto last = std::find_if(r.notes.rbegin(), r.notes.rend(), [](const XmlNote& n) { return n.key != 0; });
    // The search runs from the end, so it passes over the filling rests and stops at the last
    // piece of the tied note.
    ASSERT_NE(last, r.notes.rend());
    EXPECT_TRUE(last->tieStop);
    EXPECT_EQ(last->key, 36);
}

TEST(MusicXmlExportValues, LowMelodyTakesTheBassClefAndAccidentalsFollowTheBar)
{
    // C#3, C3 in one bar: the second needs a natural; C#3 again in the next bar a sharp.
    const XmlRead r = readXml(MusicXmlExport::encode(melody("49;48;49;49;", "1;3;1;1;", "n;n;n;n;")));
    EXPECT_EQ(r.clefSign, "F");
    // One quarter and three fill the first bar; two quarters are left for the second, which needs
    // 192 divisions of rest.
    ASSERT_EQ(r.notes.size(), 5u);  // and the half rest that ends the second bar
    EXPECT_EQ(r.notes[0].accidental, "sharp");
    EXPECT_EQ(r.notes[1].accidental, "natural");
    EXPECT_EQ(r.notes[1].type, "half");
    EXPECT_EQ(r.notes[1].dots, 1);
    EXPECT_EQ(r.notes[2].accidental, "sharp");
    // A repeated C#3 in the same bar is still covered by the sharp before it.
    EXPECT_EQ(r.notes[3].accidental, "");
}

TEST(MusicXmlExportValues, ATieCarriesItsSharpOnlyToTheTiedNote)
{
    // C#3 tied into the second bar, then C#3 again there: the tied note shows nothing,
    // the new one its sharp.
    const XmlRead r = readXml(MusicXmlExport::encode(melody("49;49;", "5;1;", "n;n;")));
    // Five quarters make a whole note and a tied quarter; with the second event and the rest that
    // is four notes.
    ASSERT_EQ(r.notes.size(), 4u);  // and the half rest that ends the second bar
    EXPECT_EQ(r.notes[0].accidental, "sharp");
    EXPECT_TRUE(r.notes[1].tieStop);
    EXPECT_EQ(r.notes[1].measure, 2);
    EXPECT_EQ(r.notes[1].accidental, "");
    EXPECT_EQ(r.notes[2].accidental, "sharp");
}

TEST(MusicXmlExportValues, EachBeatOfTripletsHasItsOwnBracket)
{
    // Quarter and eighth of a triplet, four times: a bracket over every beat.
    const XmlRead r = readXml(MusicXmlExport::encode(
        melody("60;62;64;65;67;65;64;62;", "0,666666666666667;0,333333333333333;0,666666666666667;0,333333333333333;"
               "0,666666666666667;0,333333333333333;0,666666666666667;0,333333333333333;",
               "n;n;n;n;n;n;n;n;")));
    ASSERT_EQ(r.notes.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(r.notes[i].triplet) << i;
        // A beat is 64 + 32 = 96 divisions, a quarter and an eighth. Brackets therefore open at
        // even indexes and close at odd ones.
        EXPECT_EQ(r.notes[i].tupletStart, i % 2 == 0) << i;
        EXPECT_EQ(r.notes[i].tupletStop, i % 2 == 1) << i;
    }
    // Three quarters of a triplet fill one bracket of two beats.
    const XmlRead q = readXml(MusicXmlExport::encode(
        melody("60;62;64;", "0,666666666666667;0,666666666666667;0,666666666666667;", "n;n;n;")));
    // Three times 64 divisions are 192, two beats, so the other half of the bar is rest.
    ASSERT_EQ(q.notes.size(), 4u);  // and the half rest that ends the bar
    EXPECT_TRUE(q.notes[0].tupletStart);
    EXPECT_FALSE(q.notes[1].tupletStart || q.notes[1].tupletStop);
    EXPECT_TRUE(q.notes[2].tupletStop);
}

TEST(MusicXmlExportValues, RestsShowTheBeatsAndTheMiddleOfTheBar)
{
    // Lists the rest durations in score order. A quarter rest is 96, a half rest 192 and a dotted
    // half rest 288.
    const auto rests = [](const XmlRead& r) {
        std::vector<int> out;
        for (const XmlNote& n : r.notes)
            if (n.key == 0)
                out.push_back(n.duration);
        return out;
    };
    // A half rest on the second beat is two quarter rests.
    EXPECT_EQ(rests(readXml(MusicXmlExport::encode(melody("60;00;62;", "1;2;1;", "n;p;n;")))),
              (std::vector<int>{96, 96}));
    // From an off-beat: to the beat, to the middle, then the second half.
    EXPECT_EQ(rests(readXml(MusicXmlExport::encode(melody("60;00;", "0,5;3,5;", "n;p;")))),
              (std::vector<int>{48, 96, 192}));
    // From the first beat a rest may reach past the middle.
    EXPECT_EQ(rests(readXml(MusicXmlExport::encode(melody("00;60;", "3;1;", "p;n;")))), (std::vector<int>{288}));
}

// The lists of a short melody and the rests expected behind its last sounding note, in score order
// and in divisions.
struct LastBarCase {
    const char* notes;
    const char* durations;
    const char* attributes;
    std::vector<int> ending;  // the rests that end the score
};

void PrintTo(const LastBarCase& c, std::ostream* os) { *os << c.notes << ' ' << c.durations << ' ' << c.attributes; }

class MusicXmlLastBar : public ::testing::TestWithParam<LastBarCase> {};

TEST_P(MusicXmlLastBar, IsFilledWithRestsThatShowTheBeats)
{
    const LastBarCase& c = GetParam();
    const XmlRead r = readXml(MusicXmlExport::encode(melody(c.notes, c.durations, c.attributes)));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    for (size_t i = 0; i < r.measureLengths.size(); ++i)
        EXPECT_EQ(r.measureLengths[i], MusicXmlExport::BarDivisions) << "bar " << i + 1;
    std::vector<int> ending;
    // Walks back from the end to the last sounding note. Inserting at the front restores the score
    // order.
    for (auto n = r.notes.rbegin(); n != r.notes.rend() && n->key == 0; ++n)
        ending.insert(ending.begin(), n->duration);
    EXPECT_EQ(ending, c.ending);
}

// Rests and notes add up to whole bars of 384. One and a half beats are 144 divisions, and 48 +
// 192 complete the bar. Five beats leave 96 in the second bar, completed by 96 + 192.
INSTANTIATE_TEST_SUITE_P(
    Melodies, MusicXmlLastBar,
    ::testing::Values(LastBarCase{"60;62;64;", "1;1;1;", "n;n;n;", {96}},        // three beats: a quarter rest
                      LastBarCase{"60;", "0,5;", "n;", {48, 96, 192}},          // to the beat, the middle, the end
                      LastBarCase{"60;62;", "1;0,5;", "n;n;", {48, 192}},       // to the beat, then the second half
                      LastBarCase{"60;00;", "1;1;", "n;p;", {96, 192}},         // a rest run on to the end
                      LastBarCase{"60;62;64;65;", "1;1;1;1;", "n;n;n;n;", {}},  // a whole bar needs none
                      LastBarCase{"60;", "5;", "n;", {96, 192}}));              // a tie into a bar of one beat

// Without events there is nothing to fill up, yet the score still has to contain one measure with
// a rest in it.
TEST(MusicXmlExportValues, EmptyMelodyIsOneBarOfRest)
{
    const XmlRead r = readXml(MusicXmlExport::encode(melody("", "", "")));
    ASSERT_TRUE(r.error.isEmpty());
    ASSERT_EQ(r.measureLengths.size(), 1u);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].key, 0);
}

TEST(MusicXmlExportValues, ScoreLongerThanTheWritersFirstGuessIsWrittenWhole)
{
    // Accented triplet eighths, C#4 and C4 by turns: every note carries an accidental, a
    // time-modification and notations, more text than the writer first makes room for.
    constexpr size_t events = 1200;
    // 1200 events of 32 divisions are 38400, exactly 100 bars. No filling rest is added, so the
    // number of notes must equal the number of events.
    MelodyFile m = melody("", "", "");
    for (size_t i = 0; i < events; ++i) {
        m.NoteString += i % 2 ? "60;" : "61;";
        m.NoteRitString += "0,333333333333333;";
        m.NoteAtValString += "a;";
    }
    const QByteArray bytes = MusicXmlExport::encode(m);
    EXPECT_TRUE(bytes.endsWith("</score-partwise>\n"));
    const XmlRead r = readXml(bytes);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.notes.size(), events);
    for (size_t i = 0; i < events; ++i) {
        const XmlNote& n = r.notes[i];
        EXPECT_EQ(n.key, i % 2 ? 60 : 61) << i;
        // The two pitches share a staff position, so each one cancels the accidental of the note
        // before it and has to show its own.
        EXPECT_EQ(n.accidental, i % 2 ? "natural" : "sharp") << i;
        EXPECT_EQ(n.articulation, "accent") << i;
        EXPECT_TRUE(n.triplet) << i;
        // Three events make a beat and twelve a bar, hence the remainders by 3 here and the
        // division by 12 below.
        EXPECT_EQ(n.tupletStart, i % 3 == 0) << i;
        EXPECT_EQ(n.tupletStop, i % 3 == 2) << i;
        EXPECT_EQ(n.measure, int(i / 12) + 1) << i;
    }
}

// The text serves twice: printed when a test fails and, with underscores for blanks, as part of
// the test's name.
struct TooLongCase {
    const char* what;
    MelodyFile melody;
};

void PrintTo(const TooLongCase& c, std::ostream* os) { *os << c.what; }

class MusicXmlTooLong : public ::testing::TestWithParam<TooLongCase> {};

TEST_P(MusicXmlTooLong, IsRefusedWithAMessageAndNoFile)
{
    QTemporaryDir dir;
    const MelodyFile& m = GetParam().melody;
    // An empty result is how encode reports a refusal. write turns it into the message and leaves
    // no file behind.
    EXPECT_TRUE(MusicXmlExport::encode(m).isEmpty());
    const QString path = dir.filePath("lunga.musicxml");
    EXPECT_EQ(MelodyExport::write(m, path), MusicXmlExport::tooLongMessage());
    EXPECT_FALSE(QFile::exists(path));
    // The standard MIDI file of it is small, and written.
    EXPECT_EQ(MelodyExport::write(m, dir.filePath("lunga.mid")), QString());
    EXPECT_TRUE(QFile::exists(dir.filePath("lunga.mid")));
}

MelodyFile justPastTheLimit()
{
    // An event of 1000 quarters is 250 bars, so this many events reach the limit exactly. The
    // quarter added after them opens one bar more. That gives the smallest excess by whole beats,
    // next to the two extreme cases.
    MelodyFile m = repeated(MusicXmlExport::MaxMeasures / 250, "60", "1000", "n");
    m.NoteString += "62;";
    m.NoteRitString += "1;";
    m.NoteAtValString += "n;";
    return m;
}

// GoogleTest accepts only letters, digits and underscores in these names, so the blanks are
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Melodies, MusicXmlTooLong,
    ::testing::Values(TooLongCase{"longest notes", repeated(MelodyFormat::MaxEvents, "60", "1000", "n")},
                      TooLongCase{"longest rests", repeated(MelodyFormat::MaxEvents, "00", "1000", "p")},
                      TooLongCase{"a beat past the limit", justPastTheLimit()}),
    [](const auto& info) { return QString::fromLatin1(info.param.what).replace(' ', '_').toStdString(); });

TEST(MusicXmlExportLimits, TheLimitItselfIsWrittenAndTheMessageNamesIt)
{
    // A thousand quarters an event: 250 bars each.
    const QByteArray bytes = MusicXmlExport::encode(repeated(MusicXmlExport::MaxMeasures / 250, "60", "1000", "n"));
    ASSERT_FALSE(bytes.isEmpty());
    // The closing quote is part of the search, so a longer number that starts with the same digits
    // cannot match. The search below for the next number shows that no bar is written past the
    // limit.
    EXPECT_TRUE(bytes.contains(QByteArray("<measure number=\"") + QByteArray::number(MusicXmlExport::MaxMeasures)
                               + "\">"));
    EXPECT_FALSE(bytes.contains(QByteArray("<measure number=\"") + QByteArray::number(MusicXmlExport::MaxMeasures + 1)
                                + "\">"));
    // Every melody the editor can make fits: 32767 events of four dotted semibreves.
    EXPECT_GE(MusicXmlExport::MaxMeasures, MelodyFormat::MaxEvents * 4 * 6 / 4);
    EXPECT_TRUE(MusicXmlExport::tooLongMessage().contains(QString::number(MusicXmlExport::MaxMeasures)));
    EXPECT_TRUE(MusicXmlExport::tooLongMessage().endsWith(" !!!"));
}

TEST(MelodyExportFiles, ExtensionChoosesTheFormatAndTheFileIsWrittenWhole)
{
    QTemporaryDir dir;
    const MelodyFile m = examples()[0];
    // Capital letters in the extension make no difference. An unknown extension gives no format at
    // all, not a default one.
    EXPECT_EQ(MelodyExport::formatOf("a.MID"), MelodyExport::Format::Midi);
    EXPECT_EQ(MelodyExport::formatOf("a.musicxml"), MelodyExport::Format::MusicXml);
    EXPECT_EQ(MelodyExport::formatOf("a.txt"), std::nullopt);
    EXPECT_EQ(MelodyExport::write(m, dir.filePath("m.mid")), QString());
    QFile written(dir.filePath("m.mid"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file must hold the same bytes that encode returns. Comparing the whole content shows a
    // shortened file or changed line ends.
    EXPECT_EQ(written.readAll(), MidiExport::encode(m));
    // The folder is not created on the way; the caller gets the text for a missing path.
    EXPECT_EQ(MelodyExport::write(m, dir.filePath("missing/m.musicxml")), FileError{FileError::PathNotFound}.message());
}

// A name as the file chooser returns it, the chosen format and the outcome expected. Empty strings
// stand for "no such file", "nothing written" and "no question".
struct TargetCase {
    const char* chosen;
    MelodyExport::Format format;
    const char* existing;  // a file already there
    bool answerYes;
    const char* target;    // empty: nothing is written
    const char* question;  // empty: none is asked
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.chosen << (c.format == MelodyExport::Format::Midi ? " MIDI" : " MusicXML") << ", there: " << c.existing
        << (c.answerYes ? ", Yes" : ", No");
}

class ExportTarget : public ::testing::TestWithParam<TargetCase> {};

// A name keeps its extension if that already fits the format, as "prova.XML" does for MusicXML.
// Otherwise one is added behind the whole name, so "prova.mid" becomes "prova.mid.musicxml". The
// question is tied to that change: an existing "prova.mid" chosen for MIDI is accepted without
// asking, even though the answer would be No.
TEST_P(ExportTarget, AnAddedExtensionAsksBeforeReplacingAFile)
{
    const TargetCase& c = GetParam();
    QTemporaryDir dir;
    // An empty file is enough, since only its presence matters. It is closed at the end of the
    // block, before the path is checked.
    if (*c.existing) {
        QFile old(dir.filePath(c.existing));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    RecordingMessages messages;
    messages.answerYes = c.answerYes;
    const QString target = MelodyExport::targetPath(dir.filePath(c.chosen), c.format, messages);
    // An empty path tells the caller to write nothing, which is the result when the answer is No.
    EXPECT_EQ(target, *c.target ? dir.filePath(c.target) : QString());
    // Comparing the whole list also catches a second question, or one asked where none belongs.
    EXPECT_EQ(messages.texts, *c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList{});
}

using enum MelodyExport::Format;
// The file chooser has asked about the name as chosen; only a name it did not see is asked about.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportTarget,
    ::testing::Values(
        TargetCase{"prova", Midi, "prova.mid", true, "prova.mid", "E' già presente un file dal nome: prova.mid\r\nVuoi sostituirlo ?"},
        TargetCase{"prova", Midi, "prova.mid", false, "", "E' già presente un file dal nome: prova.mid\r\nVuoi sostituirlo ?"},
        TargetCase{"prova", MusicXml, "prova.mid", false, "prova.musicxml", ""},
        TargetCase{"prova.mid", MusicXml, "prova.mid.musicxml", false, "",
                   "E' già presente un file dal nome: prova.mid.musicxml\r\nVuoi sostituirlo ?"},
        TargetCase{"prova.mid", Midi, "prova.mid", false, "prova.mid", ""},
        TargetCase{"prova.XML", MusicXml, "prova.XML", false, "prova.XML", ""}));

}
