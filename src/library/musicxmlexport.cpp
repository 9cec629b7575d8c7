#include "musicxmlexport.h"

#include "exportedmelody.h"
#include "core/instruments.h"
#include "core/pitch.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using MusicXmlExport::BarDivisions;
using MusicXmlExport::Divisions;

// A little more than a note takes on average with its share of the bars.
constexpr qsizetype BytesPerPiece = 400;

// The written types, a whole note down to a 256th: each half the one before.
enum class NoteType { Whole, Half, Quarter, Eighth, N16th, N32nd, N64th, N128th, N256th };

const QString& typeName(NoteType type)
{
    static const std::array<QString, 9> names{
        QStringLiteral("whole"), QStringLiteral("half"),  QStringLiteral("quarter"),
        QStringLiteral("eighth"), QStringLiteral("16th"), QStringLiteral("32nd"),
        QStringLiteral("64th"),  QStringLiteral("128th"), QStringLiteral("256th"),
    };
    return names[size_t(type)];
}

struct Value {
    int divisions;
    NoteType type;
    int dots;
    bool triplet;
};

// Every written value, longest first.
constexpr std::array<Value, 24> Values = [] {
    using enum NoteType;
    return std::array<Value, 24>{{
        {576, Whole, 1, false},  {384, Whole, 0, false},  {288, Half, 1, false},    {256, Whole, 0, true},
        {192, Half, 0, false},   {144, Quarter, 1, false}, {128, Half, 0, true},    {96, Quarter, 0, false},
        {72, Eighth, 1, false},  {64, Quarter, 0, true},  {48, Eighth, 0, false},   {36, N16th, 1, false},
        {32, Eighth, 0, true},   {24, N16th, 0, false},   {18, N32nd, 1, false},    {16, N16th, 0, true},
        {12, N32nd, 0, false},   {9, N64th, 1, false},    {8, N32nd, 0, true},      {6, N64th, 0, false},
        {4, N64th, 0, true},     {3, N128th, 0, false},   {2, N128th, 0, true},     {1, N256th, 0, true},
    }};
}();

// The written values of one length. Each value the search may take is at least half the
// next longer one, so none comes twice and there is always room.
struct WrittenValues {
    std::array<Value, Values.size()> values;
    size_t count = 0;
    const Value* begin() const { return values.data(); }
    const Value* end() const { return values.data() + count; }
};

// A length as written values: one when one fits, else plain and dotted values while they
// add up, triplets only for what they cannot.
WrittenValues valuesOf(int length)
{
    WrittenValues out;
    // An exact match wins even if it is a triplet, so 64 is one triplet quarter and not a sum of
    // shorter values.
    for (const Value& v : Values) {
        if (v.divisions == length) {
            out.values[out.count++] = v;
            return out;
        }
    }
    // Plain and dotted values are all multiples of 3, so a length that is one stays so after each
    // subtraction and can end on the 3 of a 128th: 240 gives 192 and 48. Other lengths may use
    // triplets, down to 1: 100 gives 96 and 4.
    const bool binary = length % 3 == 0;
    while (length > 0) {
        for (const Value& v : Values) {
            if (v.divisions <= length && (!binary || !v.triplet)) {
                out.values[out.count++] = v;
                length -= v.divisions;
                break;
            }
        }
    }
    return out;
}

struct Spelling {
    int number;   // 1 (C) .. 7 (B)
    int alter;
    int octave;
};

// As the names line spells the key: sharps only, "Do#" is C sharp.
Spelling spellingOf(int key)
{
    // A key without a natural name is spelled from the key below. Key 61 becomes step 1, alter 1,
    // octave 4; the octave can come from the key itself because a sharp lies in the same octave as
    // its natural.
    const bool sharp = naturalNumberOfKey(key) == 0;
    return {naturalNumberOfKey(sharp ? key - 1 : key), sharp ? 1 : 0, key / 12 - 1};
}

// The step letters, once.
const QString& stepName(int number)
{
    static const std::array<QString, 7> names = [] {
        std::array<QString, 7> n;
        for (int i = 0; i < 7; ++i)
            n[size_t(i)] = naturalName(i + 1, NamingStyle::Letters);
        return n;
    }();
    return names[size_t(number - 1)];
}

enum class Articulation { None, Staccato, Tenuto, Accent };
enum class Accidental { None, Sharp, Natural };

struct Piece {
    bool rest;
    int key;
    Value value;
    bool tieStop = false, tieStart = false;
    Articulation articulation = Articulation::None;
    bool tupletStart = false, tupletStop = false;
    Accidental accidental = Accidental::None;
    int measure;
};

// The written octave range is 0..9.
bool writable(int key) { return key >= 12 && key <= 127; }

// The written values of one event, or of a rest, from `position` on.
void place(std::vector<Piece>& pieces, qint64& position, bool rest, int key, qint64 length, Articulation articulation)
{
    bool first = true;
    while (length > 0) {
        const qint64 inBar = position % BarDivisions;
        qint64 room = BarDivisions - inBar;
        // A rest shows the beats: from an off-beat it reaches the next beat, from a later
        // beat than the first the middle of the bar.
        if (rest && inBar % Divisions != 0)
            room = Divisions - inBar % Divisions;
        else if (rest && inBar != 0 && inBar < BarDivisions / 2)
            room = BarDivisions / 2 - inBar;
        const int part = int(std::min(length, room));
        for (const Value& v : valuesOf(part)) {
            Piece p{rest, key, v};
            p.measure = int(position / BarDivisions);
            p.tieStop = !rest && !first;
            p.articulation = first && !rest ? articulation : Articulation::None;
            if (!rest && !pieces.empty() && !first)
                pieces.back().tieStart = true;
            pieces.push_back(p);
            position += v.divisions;
            first = false;
        }
        length -= part;
    }
}

// None when the score would be longer than MaxMeasures bars, found at the event that would
// pass them: what is built before stays within the limit.
std::optional<std::vector<Piece>> piecesOf(const ExportedMelody& melody, int& measures)
{
    constexpr qint64 longest = qint64(MusicXmlExport::MaxMeasures) * BarDivisions;
    std::vector<Piece> pieces;
    qint64 position = 0;
    Articulation carried = Articulation::None;
    EventSound sound;
    for (int i = 0; i < melody.eventCount(); ++i) {
        // What the player leaves out is left out here too.
        const PlaybackRules::Step step = PlaybackRules::step(melody, i, sound);
        if (!step.playable)
            continue;
        const QString attribute = melody.attribute(i);
        const char16_t letter = attribute.size() == 1 ? attribute.front().unicode() : u'\0';
        switch (letter) {
        case u'n':
            carried = Articulation::None;
            break;
        case u's':
            carried = Articulation::Staccato;
            break;
        case u't':
            carried = Articulation::Tenuto;
            break;
        case u'a':
            carried = Articulation::Accent;
            break;
        default:
            break;
        }
        const bool rest = letter == u'p' || !writable(step.pitch);
        const qint64 length = std::llround(*melody.duration(i) * Divisions);
        if (length > longest - position)
            return std::nullopt;
        place(pieces, position, rest, step.pitch, length, carried);
    }
    // Rests to the end of the last bar, so that it is whole.
    if (const qint64 inBar = position % BarDivisions; inBar != 0)
        place(pieces, position, true, 0, BarDivisions - inBar, Articulation::None);
    measures = int(position / BarDivisions);
    return pieces;
}

// Three of one triplet value: what a bracket marked 3 holds (a quarter and an eighth of a
// triplet make one too).
bool fullTriplet(int divisions)
{
    // Triplet values in the table are the powers of two up to 256, so a third of a whole triplet
    // must be one as well: 96 passes with 32, while 64 is no multiple of 3.
    const int third = divisions / 3;
    return divisions % 3 == 0 && third > 0 && third <= 256 && (third & (third - 1)) == 0;
}

// Brackets for runs of triplets, each closed as soon as it holds a whole triplet, at most
// three of the first one's value.
void markTuplets(std::vector<Piece>& pieces)
{
    for (size_t i = 0; i < pieces.size();) {
        if (!pieces[i].value.triplet) {
            ++i;
            continue;
        }
        // The first value sets the limit. A triplet quarter and eighth, 64 and 32, close at 96,
        // well before the limit of 192.
        const int full = 3 * pieces[i].value.divisions;
        const int measure = pieces[i].measure;
        int sum = 0;
        size_t j = i;
        // A barline or a plain value also ends the run, so a bracket may close incomplete. The sum
        // starts below the limit, so at least one piece is taken; a lone triplet both starts and
        // stops its bracket.
        while (j < pieces.size() && pieces[j].value.triplet && pieces[j].measure == measure && sum < full) {
            sum += pieces[j++].value.divisions;
            if (fullTriplet(sum))
                break;
        }
        pieces[i].tupletStart = true;
        pieces[j - 1].tupletStop = true;
        i = j;
    }
}

// An accidental wherever the sharp or its absence differs from what the bar has had.
void markAccidentals(std::vector<Piece>& pieces)
{
    // The alteration each written line or space has had in the bar: octave × 7 + step.
    std::array<int, 11 * 7> state{};
    int measure = -1;
    for (Piece& p : pieces) {
        if (p.measure != measure) {
            state.fill(0);
            measure = p.measure;
        }
        // A tie carries the accidental to its own note only, not to the bar it reaches.
        if (p.rest || p.tieStop)
            continue;
        const Spelling s = spellingOf(p.key);
        int& alter = state[size_t(s.octave * 7 + s.number - 1)];
        if (alter != s.alter)
            p.accidental = s.alter ? Accidental::Sharp : Accidental::Natural;
        alter = s.alter;
    }
}

QString number(int value) { return QString::number(value); }

void writeNote(QXmlStreamWriter& x, const Piece& p)
{
    x.writeStartElement(QStringLiteral("note"));
    if (p.rest) {
        x.writeEmptyElement(QStringLiteral("rest"));
    } else {
        const Spelling s = spellingOf(p.key);
        x.writeStartElement(QStringLiteral("pitch"));
        x.writeTextElement(QStringLiteral("step"), stepName(s.number));
        if (s.alter)
            x.writeTextElement(QStringLiteral("alter"), number(s.alter));
        x.writeTextElement(QStringLiteral("octave"), number(s.octave));
        x.writeEndElement();
    }
    x.writeTextElement(QStringLiteral("duration"), number(p.value.divisions));
    const auto tie = [&x](const QString& name, bool stop, bool start) {
        if (stop) {
            x.writeEmptyElement(name);
            x.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
        }
        if (start) {
            x.writeEmptyElement(name);
            x.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
        }
    };
    tie(QStringLiteral("tie"), p.tieStop, p.tieStart);
    x.writeTextElement(QStringLiteral("voice"), QStringLiteral("1"));
    x.writeTextElement(QStringLiteral("type"), typeName(p.value.type));
    for (int d = 0; d < p.value.dots; ++d)
        x.writeEmptyElement(QStringLiteral("dot"));
    if (p.accidental != Accidental::None)
        x.writeTextElement(QStringLiteral("accidental"),
                           p.accidental == Accidental::Sharp ? QStringLiteral("sharp") : QStringLiteral("natural"));
    if (p.value.triplet) {
        x.writeStartElement(QStringLiteral("time-modification"));
        x.writeTextElement(QStringLiteral("actual-notes"), QStringLiteral("3"));
        x.writeTextElement(QStringLiteral("normal-notes"), QStringLiteral("2"));
        x.writeEndElement();
    }
    const bool notations = p.tieStop || p.tieStart || p.tupletStart || p.tupletStop
                           || p.articulation != Articulation::None;
    if (notations) {
        x.writeStartElement(QStringLiteral("notations"));
        tie(QStringLiteral("tied"), p.tieStop, p.tieStart);
        if (p.tupletStart) {
            x.writeEmptyElement(QStringLiteral("tuplet"));
            x.writeAttribute(QStringLiteral("type"), QStringLiteral("start"));
            x.writeAttribute(QStringLiteral("bracket"), QStringLiteral("yes"));
        }
        if (p.tupletStop) {
            x.writeEmptyElement(QStringLiteral("tuplet"));
            x.writeAttribute(QStringLiteral("type"), QStringLiteral("stop"));
        }
        if (p.articulation != Articulation::None) {
            x.writeStartElement(QStringLiteral("articulations"));
            x.writeEmptyElement(p.articulation == Articulation::Staccato ? QStringLiteral("staccato")
                                : p.articulation == Articulation::Tenuto ? QStringLiteral("tenuto")
                                                                         : QStringLiteral("accent"));
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
}

void writeFirstAttributes(QXmlStreamWriter& x, bool bass, int tempo)
{
    x.writeStartElement(QStringLiteral("attributes"));
    x.writeTextElement(QStringLiteral("divisions"), number(Divisions));
    x.writeStartElement(QStringLiteral("key"));
    x.writeTextElement(QStringLiteral("fifths"), QStringLiteral("0"));
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("time"));
    x.writeTextElement(QStringLiteral("beats"), QStringLiteral("4"));
    x.writeTextElement(QStringLiteral("beat-type"), QStringLiteral("4"));
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("clef"));
    x.writeTextElement(QStringLiteral("sign"), bass ? QStringLiteral("F") : QStringLiteral("G"));
    x.writeTextElement(QStringLiteral("line"), bass ? QStringLiteral("4") : QStringLiteral("2"));
    x.writeEndElement();
    x.writeEndElement();

    x.writeStartElement(QStringLiteral("direction"));
    x.writeAttribute(QStringLiteral("placement"), QStringLiteral("above"));
    x.writeStartElement(QStringLiteral("direction-type"));
    x.writeStartElement(QStringLiteral("metronome"));
    x.writeTextElement(QStringLiteral("beat-unit"), QStringLiteral("quarter"));
    x.writeTextElement(QStringLiteral("per-minute"), number(tempo));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEmptyElement(QStringLiteral("sound"));
    x.writeAttribute(QStringLiteral("tempo"), number(tempo));
    x.writeEndElement();
}

}

namespace MusicXmlExport {

QString tooLongMessage()
{
    return QStringLiteral("Melodia troppo lunga per MusicXML: al massimo %1 battute !!!").arg(MaxMeasures);
}

QByteArray encode(const MelodyFile& file, const QString& title)
{
    const ExportedMelody melody(file);
    int measures = 0;
    std::optional<std::vector<Piece>> written = piecesOf(melody, measures);
    if (!written)
        return {};
    std::vector<Piece>& pieces = *written;
    markTuplets(pieces);
    markAccidentals(pieces);

    // The bass clef when the notes lie below middle C on average.
    qint64 sum = 0, notes = 0;
    for (const Piece& p : pieces)
        if (!p.rest && !p.tieStop)
            sum += p.key, ++notes;
    const bool bass = notes > 0 && sum < 60 * notes;

    // A score of 32767 events is some twenty megabytes: room for it at once, not grown
    // write by write.
    QByteArray out;
    out.reserve(qsizetype(pieces.size()) * BytesPerPiece);
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(2);
    x.writeStartDocument(QStringLiteral("1.0"), false);
    x.writeDTD(QStringLiteral("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                              "\"http://www.musicxml.org/dtds/partwise.dtd\">"));
    x.writeStartElement(QStringLiteral("score-partwise"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
    if (!title.isEmpty()) {
        x.writeStartElement(QStringLiteral("work"));
        x.writeTextElement(QStringLiteral("work-title"), title);
        x.writeEndElement();
    }
    x.writeStartElement(QStringLiteral("identification"));
    x.writeStartElement(QStringLiteral("encoding"));
    x.writeTextElement(QStringLiteral("software"), QStringLiteral("Pentaro"));
    x.writeEndElement();
    x.writeEndElement();

    const qint32 program = std::clamp(melody.instrument(), 0, 127);
    const QString instrument = InstrumentName(program);
    x.writeStartElement(QStringLiteral("part-list"));
    x.writeStartElement(QStringLiteral("score-part"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    x.writeTextElement(QStringLiteral("part-name"), instrument);
    x.writeStartElement(QStringLiteral("score-instrument"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("P1-I1"));
    x.writeTextElement(QStringLiteral("instrument-name"), instrument);
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("midi-instrument"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("P1-I1"));
    x.writeTextElement(QStringLiteral("midi-channel"), QStringLiteral("1"));
    x.writeTextElement(QStringLiteral("midi-program"), number(program + 1));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();

    x.writeStartElement(QStringLiteral("part"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    size_t next = 0;
    for (int m = 0; m < std::max(1, measures); ++m) {
        x.writeStartElement(QStringLiteral("measure"));
        x.writeAttribute(QStringLiteral("number"), number(m + 1));
        if (m == 0)
            writeFirstAttributes(x, bass, melody.tempo());
        if (pieces.empty()) {
            x.writeStartElement(QStringLiteral("note"));
            x.writeEmptyElement(QStringLiteral("rest"));
            x.writeAttribute(QStringLiteral("measure"), QStringLiteral("yes"));
            x.writeTextElement(QStringLiteral("duration"), number(BarDivisions));
            x.writeTextElement(QStringLiteral("voice"), QStringLiteral("1"));
            x.writeEndElement();
        }
        for (; next < pieces.size() && pieces[next].measure == m; ++next)
            writeNote(x, pieces[next]);
        if (m == std::max(1, measures) - 1) {
            x.writeStartElement(QStringLiteral("barline"));
            x.writeAttribute(QStringLiteral("location"), QStringLiteral("right"));
            x.writeTextElement(QStringLiteral("bar-style"), QStringLiteral("light-heavy"));
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

}
