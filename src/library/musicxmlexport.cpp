#include "musicxmlexport.h"

#include "exportedmelody.h"
#include "instruments.h"
#include "pitch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using MusicXmlExport::BarDivisions;

// Writes indented XML straight into bytes: a score of 32767 events has some hundred
// thousand elements and twenty megabytes, and the names are plain ASCII known here, so
// the text is copied straight into a buffer that grows by doubling.
class XmlWriter {
public:
    explicit XmlWriter(qsizetype expected)
    {
        m_out.resize(std::max<qsizetype>(expected, 4096));
        m_at = m_out.data();
        m_end = m_at + m_out.size();
    }
    QByteArray take()
    {
        m_out.truncate(m_at - m_out.data());
        return std::move(m_out);
    }

    void writeStartElement(std::string_view name)
    {
        openTag(name);
        m_names.push_back(name);
    }
    void writeEmptyElement(std::string_view name)
    {
        openTag(name);
        m_emptyPending = true;
    }
    void writeAttribute(std::string_view name, const QString& value) { writeAttribute(name, view(escaped(value))); }
    // Plain ASCII with nothing to escape.
    void writeAttribute(std::string_view name, std::string_view value)
    {
        reserve(name.size() + value.size() + 4);
        put(' ');
        put(name);
        put("=\"");
        put(value);
        put('"');
    }
    void writeAttribute(std::string_view name, const char* value) { writeAttribute(name, std::string_view(value)); }
    void writeAttribute(std::string_view name, int value) { writeAttribute(name, Number(value).view()); }
    void writeTextElement(std::string_view name, const QString& text) { writeTextElement(name, view(escaped(text))); }
    void writeTextElement(std::string_view name, std::string_view text)
    {
        closePending();
        reserve(1 + MaxIndent + text.size() + 2 * name.size() + 5);
        indent();
        put('<');
        put(name);
        put('>');
        put(text);
        put("</");
        put(name);
        put('>');
    }
    void writeTextElement(std::string_view name, const char* text) { writeTextElement(name, std::string_view(text)); }
    void writeTextElement(std::string_view name, int value) { writeTextElement(name, Number(value).view()); }
    void writeEndElement()
    {
        const bool hadChildren = !closePending(true);
        const std::string_view name = m_names.back();
        m_names.pop_back();
        reserve(1 + MaxIndent + name.size() + 3);
        if (hadChildren)
            indent();
        put("</");
        put(name);
        put('>');
    }
    void writeRaw(std::string_view text)
    {
        reserve(text.size());
        put(text);
    }

private:
    static constexpr qsizetype MaxIndent = 64;

    // A whole number as text, on the stack.
    class Number {
    public:
        explicit Number(int value) : m_end(std::to_chars(m_digits, m_digits + sizeof m_digits, value).ptr) {}
        std::string_view view() const { return {m_digits, size_t(m_end - m_digits)}; }

    private:
        char m_digits[12];
        char* m_end;
    };

    static std::string_view view(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

    // Room for `bytes` more; the puts that follow write into it unchecked.
    void reserve(size_t bytes)
    {
        if (size_t(m_end - m_at) < bytes)
            grow(bytes);
    }
    void grow(size_t bytes)
    {
        const qsizetype used = m_at - m_out.data();
        m_out.resize(std::max(2 * m_out.size(), used + qsizetype(bytes)));
        m_at = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }
    void put(char c) { *m_at++ = c; }
    void put(std::string_view text)
    {
        std::memcpy(m_at, text.data(), text.size());
        m_at += text.size();
    }

    void openTag(std::string_view name)
    {
        closePending();
        reserve(1 + MaxIndent + 1 + name.size());
        indent();
        put('<');
        put(name);
        m_tagOpen = true;
    }
    // Ends a tag still open; true when it was a start tag just opened (no children yet).
    bool closePending(bool ending = false)
    {
        if (!m_tagOpen)
            return false;
        m_tagOpen = false;
        reserve(2);
        if (m_emptyPending) {
            m_emptyPending = false;
            put("/>");
            return false;
        }
        put('>');
        return ending;
    }
    void indent()
    {
        put('\n');
        const size_t width = std::min<size_t>(MaxIndent, 2 * m_names.size());
        std::memset(m_at, ' ', width);
        m_at += width;
    }
    static QByteArray escaped(const QString& text)
    {
        QByteArray bytes = text.toUtf8();
        if (bytes.contains('&') || bytes.contains('<') || bytes.contains('>') || bytes.contains('"')) {
            bytes.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
        }
        return bytes;
    }

    QByteArray m_out;
    char* m_at;
    char* m_end;
    std::vector<std::string_view> m_names;
    bool m_tagOpen = false;
    bool m_emptyPending = false;
};
using MusicXmlExport::Divisions;

// A little more than a note takes on average with its share of the bars, so the buffer
// is seldom grown.
constexpr qsizetype BytesPerPiece = 400;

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
    for (const Value& v : Values) {
        if (v.divisions == length) {
            out.values[out.count++] = v;
            return out;
        }
    }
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
    const bool sharp = naturalNumberOfKey(key) == 0;
    return {naturalNumberOfKey(sharp ? key - 1 : key), sharp ? 1 : 0, key / 12 - 1};
}

// The step letters, once.
std::string_view stepName(int number)
{
    static const std::array<QByteArray, 7> names = [] {
        std::array<QByteArray, 7> n;
        for (int i = 0; i < 7; ++i)
            n[size_t(i)] = naturalName(i + 1, NamingStyle::Letters).toUtf8();
        return n;
    }();
    const QByteArray& name = names[size_t(number - 1)];
    return {name.constData(), size_t(name.size())};
}

enum class Articulation { None, Staccato, Tenuto, Accent };

struct Piece {
    bool rest;
    int key;
    Value value;
    bool tieStop = false, tieStart = false;
    Articulation articulation = Articulation::None;
    bool tupletStart = false, tupletStop = false;
    const char* accidental = nullptr;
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
        const int full = 3 * pieces[i].value.divisions;
        const int measure = pieces[i].measure;
        int sum = 0;
        size_t j = i;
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
            p.accidental = s.alter ? "sharp" : "natural";
        alter = s.alter;
    }
}

void writeNote(XmlWriter& x, const Piece& p)
{
    x.writeStartElement("note");
    if (p.rest) {
        x.writeEmptyElement("rest");
    } else {
        const Spelling s = spellingOf(p.key);
        x.writeStartElement("pitch");
        x.writeTextElement("step", stepName(s.number));
        if (s.alter)
            x.writeTextElement("alter", s.alter);
        x.writeTextElement("octave", s.octave);
        x.writeEndElement();
    }
    x.writeTextElement("duration", p.value.divisions);
    const auto tie = [&x](std::string_view name, bool stop, bool start) {
        for (const auto& [on, type] : {std::pair{stop, "stop"}, std::pair{start, "start"}}) {
            if (on) {
                x.writeEmptyElement(name);
                x.writeAttribute("type", type);
            }
        }
    };
    tie("tie", p.tieStop, p.tieStart);
    x.writeTextElement("voice", "1");
    x.writeTextElement("type", p.value.type);
    for (int d = 0; d < p.value.dots; ++d)
        x.writeEmptyElement("dot");
    if (p.accidental)
        x.writeTextElement("accidental", p.accidental);
    if (p.value.triplet) {
        x.writeStartElement("time-modification");
        x.writeTextElement("actual-notes", "3");
        x.writeTextElement("normal-notes", "2");
        x.writeEndElement();
    }
    const bool notations = p.tieStop || p.tieStart || p.tupletStart || p.tupletStop
                           || p.articulation != Articulation::None;
    if (notations) {
        x.writeStartElement("notations");
        tie("tied", p.tieStop, p.tieStart);
        if (p.tupletStart) {
            x.writeEmptyElement("tuplet");
            x.writeAttribute("type", "start");
            x.writeAttribute("bracket", "yes");
        }
        if (p.tupletStop) {
            x.writeEmptyElement("tuplet");
            x.writeAttribute("type", "stop");
        }
        if (p.articulation != Articulation::None) {
            x.writeStartElement("articulations");
            x.writeEmptyElement(p.articulation == Articulation::Staccato ? "staccato"
                                : p.articulation == Articulation::Tenuto ? "tenuto"
                                                                         : "accent");
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
}

void writeFirstAttributes(XmlWriter& x, bool bass, int tempo)
{
    x.writeStartElement("attributes");
    x.writeTextElement("divisions", Divisions);
    x.writeStartElement("key");
    x.writeTextElement("fifths", "0");
    x.writeEndElement();
    x.writeStartElement("time");
    x.writeTextElement("beats", "4");
    x.writeTextElement("beat-type", "4");
    x.writeEndElement();
    x.writeStartElement("clef");
    x.writeTextElement("sign", bass ? "F" : "G");
    x.writeTextElement("line", bass ? "4" : "2");
    x.writeEndElement();
    x.writeEndElement();

    x.writeStartElement("direction");
    x.writeAttribute("placement", "above");
    x.writeStartElement("direction-type");
    x.writeStartElement("metronome");
    x.writeTextElement("beat-unit", "quarter");
    x.writeTextElement("per-minute", tempo);
    x.writeEndElement();
    x.writeEndElement();
    x.writeEmptyElement("sound");
    x.writeAttribute("tempo", tempo);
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

    XmlWriter x(qsizetype(pieces.size()) * BytesPerPiece);
    x.writeRaw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
               "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
               "\"http://www.musicxml.org/dtds/partwise.dtd\">");
    x.writeStartElement("score-partwise");
    x.writeAttribute("version", "4.0");
    if (!title.isEmpty()) {
        x.writeStartElement("work");
        x.writeTextElement("work-title", title);
        x.writeEndElement();
    }
    x.writeStartElement("identification");
    x.writeStartElement("encoding");
    x.writeTextElement("software", "Pentaro");
    x.writeEndElement();
    x.writeEndElement();

    const qint32 program = std::clamp(melody.instrument(), 0, 127);
    const QString instrument = InstrumentName(program);
    x.writeStartElement("part-list");
    x.writeStartElement("score-part");
    x.writeAttribute("id", "P1");
    x.writeTextElement("part-name", instrument);
    x.writeStartElement("score-instrument");
    x.writeAttribute("id", "P1-I1");
    x.writeTextElement("instrument-name", instrument);
    x.writeEndElement();
    x.writeStartElement("midi-instrument");
    x.writeAttribute("id", "P1-I1");
    x.writeTextElement("midi-channel", "1");
    x.writeTextElement("midi-program", program + 1);
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();

    x.writeStartElement("part");
    x.writeAttribute("id", "P1");
    size_t next = 0;
    for (int m = 0; m < std::max(1, measures); ++m) {
        x.writeStartElement("measure");
        x.writeAttribute("number", m + 1);
        if (m == 0)
            writeFirstAttributes(x, bass, melody.tempo());
        if (pieces.empty()) {
            x.writeStartElement("note");
            x.writeEmptyElement("rest");
            x.writeAttribute("measure", "yes");
            x.writeTextElement("duration", BarDivisions);
            x.writeTextElement("voice", "1");
            x.writeEndElement();
        }
        for (; next < pieces.size() && pieces[next].measure == m; ++next)
            writeNote(x, pieces[next]);
        if (m == std::max(1, measures) - 1) {
            x.writeStartElement("barline");
            x.writeAttribute("location", "right");
            x.writeTextElement("bar-style", "light-heavy");
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeRaw("\n");
    return x.take();
}

}
