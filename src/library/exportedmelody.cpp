/*
 * Presents a melody file's semicolon-separated texts as numbered events and writes them out as
 * MIDI or MusicXML. The constructor splits the three lists and reads the durations once; the
 * encoders then work from the melody. For a file on disk, targetPath settles the name, and write
 * picks the format from its extension, encodes in memory and only then touches the disk.
 */
#include "exportedmelody.h"

#include "core/messageservice.h"
#include "midiexport.h"
#include "musicxmlexport.h"
#include "core/pitch.h"
#include "core/textformat.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// "60;62;" splits into "60", "62" and an empty piece, which is dropped, leaving two items. Empty
// items in the middle stay, so later ones keep their event number. An empty text gives an empty
// list.
QStringList items(const QString& list)
{
    QStringList pieces = list.split(QLatin1Char(';'));
    // Every item is followed by ";"; a last one without it still counts.
    if (pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

// A melody has a handful of different duration texts: each of the first few is read as a
// number once, and looked up again among them.
std::vector<std::optional<double>> durations(const QStringList& texts)
{
    std::vector<std::optional<double>> out;
    out.reserve(size_t(texts.size()));
    std::vector<std::pair<QString, std::optional<double>>> read;
    for (const QString& text : texts) {
        const auto known = std::find_if(read.begin(), read.end(), [&text](const auto& r) { return r.first == text; });
        if (known != read.end()) {
            out.push_back(known->second);
            continue;
        }
        out.push_back(numberFromText(text));
        // The cap keeps the linear search short. Texts met after 16 different ones are still
        // converted, but anew each time.
        if (read.size() < 16)
            read.emplace_back(text, out.back());
    }
    return out;
}
}

ExportedMelody::ExportedMelody(const MelodyFile& file)
    : m_pitches(items(file.NoteString))
    , m_attributes(items(file.NoteAtValString))
    , m_durations(durations(items(file.NoteRitString)))
    , m_tempo(file.Tempo)
    , m_instrument(file.Instrument)
{
}

// No value means either an event outside the list or a text that is not a number. The lists are
// split separately, so this one may be shorter than the pitches.
std::optional<double> ExportedMelody::duration(int event) const
{
    if (event < 0 || size_t(event) >= m_durations.size())
        return std::nullopt;
    return m_durations[size_t(event)];
}

// Pitch 0 gives "P"; a pitch outside the playable keys gives an empty text.
QString ExportedMelody::pitchName(qint16 pitch) const
{
    if (pitch == 0)
        return QStringLiteral("P");
    return pitch >= PlaybackRules::KeyLow && pitch <= PlaybackRules::KeyHigh ? chromaticName(pitch) : QString();
}

namespace MelodyExport {

std::optional<Format> formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"mid" || suffix == u"midi")
        return Format::Midi;
    if (suffix == u"musicxml" || suffix == u"xml")
        return Format::MusicXml;
    return std::nullopt;
}

QByteArray encode(const MelodyFile& melody, Format format, const QString& title)
{
    return format == Format::Midi ? MidiExport::encode(melody) : MusicXmlExport::encode(melody, title);
}

QString write(const MelodyFile& melody, const QString& path)
{
    const std::optional<Format> format = formatOf(path);
    if (!format)
        return FileError{FileError::BadFileName}.message();
    // Only the last extension is taken off for the title: "canto.v2.mid" gives "canto.v2".
    const QByteArray bytes = encode(melody, *format, QFileInfo(path).completeBaseName());
    if (bytes.isEmpty())
        return MusicXmlExport::tooLongMessage();
    if (const FileError error = FileErrors::writeAtomically(path, bytes))
        return error.message();
    return {};
}

QString targetPath(const QString& chosen, Format format, MessageService& messages)
{
    // "canto.xml" is kept for MusicXML, while "canto.mid" becomes "canto.mid.musicxml", because
    // its extension belongs to the other format.
    if (formatOf(chosen) == format)
        return chosen;
    const QString path = chosen + (format == Format::Midi ? QStringLiteral(".mid") : QStringLiteral(".musicxml"));
    // The chooser asked only about the name as it was chosen.
    if (QFileInfo::exists(path)
        && !messages.ask(QStringLiteral("E' già presente un file dal nome: ") + QFileInfo(path).fileName()
                         + QStringLiteral("\r\nVuoi sostituirlo ?")))
        return {};
    return path;
}

}
