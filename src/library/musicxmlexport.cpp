#include "musicxmlexport.h"

#include "exportedmelody.h"
#include "instruments.h"
#include "pitch.h"

#include <QXmlStreamWriter>

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

using MusicXmlExport::BarDivisions;
using MusicXmlExport::Divisions;

struct Value {
    int divisions;
    const char* type;
    int dots;
    bool triplet;
};

// Every written value, longest first.
constexpr std::array<Value, 24> Values{{
    {576, "whole", 1, false}, {384, "whole", 0, false}, {288, "half", 1, false}, {256, "whole", 0, true},
    {192, "half", 0, false},  {144, "quarter", 1, false}, {128, "half", 0, true}, {96, "quarter", 0, false},
    {72, "eighth", 1, false}, {64, "quarter", 0, true},  {48, "eighth", 0, false}, {36, "16th", 1, false},
    {32, "eighth", 0, true},  {24, "16th", 0, false},    {18, "32nd", 1, false},  {16, "16th", 0, true},
    {12, "32nd", 0, false},   {9, "64th", 1, false},     {8, "32nd", 0, true},    {6, "64th", 0, false},
    {4, "64th", 0, true},     {3, "128th", 0, false},    {2, "128th", 0, true},   {1, "256th", 0, true},
}};

// A length as written values: one when one fits, else plain and dotted values while they
// add up, triplets only for what they cannot.
std::vector<Value> valuesOf(int length)
{
    for (const Value& v : Values)
        if (v.divisions == length)
            return {v};
    std::vector<Value> out;
    const bool binary = length % 3 == 0;
    while (length > 0) {
        for (const Value& v : Values) {
            if (v.divisions <= length && (!binary || !v.triplet)) {
                out.push_back(v);
                length -= v.divisions;
                break;
            }
        }
    }
    return out;
}

struct Spelling {
    QString step;
    int alter;
    int octave;
};

// As the names line spells the key: sharps only, "Do#" is C sharp.
Spelling spellingOf(int key)
{
    const bool sharp = naturalNumberOfKey(key) == 0;
    const int number = naturalNumberOfKey(sharp ? key - 1 : key);
    return {naturalName(number, NamingStyle::Letters), sharp ? 1 : 0, key / 12 - 1};
}

enum class Articulation { None, Staccato, Tenuto, Accent };

struct Piece {
    bool rest;
    int key;
    Value value;
    bool tieStop = false, tieStart = false;
    Articulation articulation = Articulation::None;
    bool tupletStart = false, tupletStop = false;
    QString accidental;
    int measure;
};

// The written octave range is 0..9.
bool writable(int key) { return key >= 12 && key <= 127; }

std::vector<Piece> piecesOf(const ExportedMelody& melody, int& measures)
{
    std::vector<Piece> pieces;
    qint64 position = 0;
    Articulation carried = Articulation::None;
    EventSound sound;
    for (int i = 0; i < melody.eventCount(); ++i) {
        // What the player leaves out is left out here too.
        const PlaybackRules::Step step = PlaybackRules::step(melody, i, sound);
        if (!step.playable)
            continue;
        const QString letter = melody.attribute(i);
        if (letter == u"n")
            carried = Articulation::None;
        else if (letter == u"s")
            carried = Articulation::Staccato;
        else if (letter == u"t")
            carried = Articulation::Tenuto;
        else if (letter == u"a")
            carried = Articulation::Accent;
        const bool rest = letter == u"p" || !writable(step.pitch);
        qint64 length = std::llround(*melody.duration(i) * Divisions);
        bool first = true;
        while (length > 0) {
            const qint64 room = BarDivisions - position % BarDivisions;
            const int part = int(std::min(length, room));
            for (const Value& v : valuesOf(part)) {
                Piece p{rest, step.pitch, v};
                p.measure = int(position / BarDivisions);
                p.tieStop = !rest && !first;
                p.articulation = first && !rest ? carried : Articulation::None;
                if (!rest && !pieces.empty() && !first)
                    pieces.back().tieStart = true;
                pieces.push_back(p);
                position += v.divisions;
                first = false;
            }
            length -= part;
        }
    }
    measures = int((position + BarDivisions - 1) / BarDivisions);
    return pieces;
}

// Brackets for runs of triplets, three of the first one's value at most.
void markTuplets(std::vector<Piece>& pieces)
{
    for (size_t i = 0; i < pieces.size();) {
        if (!pieces[i].value.triplet) {
            ++i;
            continue;
        }
        const int full = 3 * pieces[i].value.divisions;
        const int measure = pieces[i].measure;
        int sum = 0;
        size_t j = i;
        while (j < pieces.size() && pieces[j].value.triplet && pieces[j].measure == measure && sum < full)
            sum += pieces[j++].value.divisions;
        pieces[i].tupletStart = true;
        pieces[j - 1].tupletStop = true;
        i = j;
    }
}

// An accidental wherever the sharp or its absence differs from what the bar has had.
void markAccidentals(std::vector<Piece>& pieces)
{
    std::map<std::pair<QString, int>, int> state;
    int measure = -1;
    for (Piece& p : pieces) {
        if (p.measure != measure) {
            state.clear();
            measure = p.measure;
        }
        if (p.rest)
            continue;
        const Spelling s = spellingOf(p.key);
        int& alter = state[{s.step, s.octave}];
        if (alter != s.alter && !p.tieStop)
            p.accidental = s.alter ? QStringLiteral("sharp") : QStringLiteral("natural");
        alter = s.alter;
    }
}

void writeNote(QXmlStreamWriter& x, const Piece& p)
{
    x.writeStartElement(QStringLiteral("note"));
    if (p.rest) {
        x.writeEmptyElement(QStringLiteral("rest"));
    } else {
        const Spelling s = spellingOf(p.key);
        x.writeStartElement(QStringLiteral("pitch"));
        x.writeTextElement(QStringLiteral("step"), s.step);
        if (s.alter)
            x.writeTextElement(QStringLiteral("alter"), QString::number(s.alter));
        x.writeTextElement(QStringLiteral("octave"), QString::number(s.octave));
        x.writeEndElement();
    }
    x.writeTextElement(QStringLiteral("duration"), QString::number(p.value.divisions));
    const auto tie = [&x](const QString& name, bool stop, bool start) {
        for (const auto& [on, type] : {std::pair{stop, "stop"}, std::pair{start, "start"}}) {
            if (on) {
                x.writeEmptyElement(name);
                x.writeAttribute(QStringLiteral("type"), QLatin1String(type));
            }
        }
    };
    tie(QStringLiteral("tie"), p.tieStop, p.tieStart);
    x.writeTextElement(QStringLiteral("voice"), QStringLiteral("1"));
    x.writeTextElement(QStringLiteral("type"), QLatin1String(p.value.type));
    for (int d = 0; d < p.value.dots; ++d)
        x.writeEmptyElement(QStringLiteral("dot"));
    if (!p.accidental.isEmpty())
        x.writeTextElement(QStringLiteral("accidental"), p.accidental);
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
    x.writeTextElement(QStringLiteral("divisions"), QString::number(Divisions));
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
    x.writeTextElement(QStringLiteral("per-minute"), QString::number(tempo));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEmptyElement(QStringLiteral("sound"));
    x.writeAttribute(QStringLiteral("tempo"), QString::number(tempo));
    x.writeEndElement();
}

}

namespace MusicXmlExport {

QByteArray encode(const MelodyFile& file, const QString& title)
{
    const ExportedMelody melody(file);
    int measures = 0;
    std::vector<Piece> pieces = piecesOf(melody, measures);
    markTuplets(pieces);
    markAccidentals(pieces);

    // The bass clef when the notes lie below middle C on average.
    qint64 sum = 0, notes = 0;
    for (const Piece& p : pieces)
        if (!p.rest && !p.tieStop)
            sum += p.key, ++notes;
    const bool bass = notes > 0 && sum < 60 * notes;

    QByteArray out;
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
    x.writeTextElement(QStringLiteral("midi-program"), QString::number(program + 1));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();

    x.writeStartElement(QStringLiteral("part"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    size_t next = 0;
    for (int m = 0; m < std::max(1, measures); ++m) {
        x.writeStartElement(QStringLiteral("measure"));
        x.writeAttribute(QStringLiteral("number"), QString::number(m + 1));
        if (m == 0)
            writeFirstAttributes(x, bass, melody.tempo());
        if (pieces.empty()) {
            x.writeStartElement(QStringLiteral("note"));
            x.writeEmptyElement(QStringLiteral("rest"));
            x.writeAttribute(QStringLiteral("measure"), QStringLiteral("yes"));
            x.writeTextElement(QStringLiteral("duration"), QString::number(BarDivisions));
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
