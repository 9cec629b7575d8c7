#pragma once

#include "melodyfile.h"
#include "playbackengine.h"

#include <QStringList>

#include <optional>
#include <vector>

class MessageService;

// A melody file's events as the player reads them, for the exports.
class ExportedMelody final : public PlaybackMelody {
public:
    explicit ExportedMelody(const MelodyFile& file);

    bool isEmpty() const override { return m_pitches.isEmpty(); }
    int eventCount() const override { return int(m_pitches.size()); }
    QString pitchItem(int event) const override { return m_pitches.value(event); }
    std::optional<double> duration(int event) const override;
    QString attribute(int event) const override { return m_attributes.value(event); }
    int tempo() const override { return m_tempo; }
    QString pitchName(qint16 pitch) const override;

    qint32 instrument() const { return m_instrument; }

private:
    QStringList m_pitches, m_attributes;
    // Read once: the exports ask for each event's duration more than once.
    std::vector<std::optional<double>> m_durations;
    int m_tempo;
    qint32 m_instrument;
};

namespace MelodyExport {
enum class Format { Midi, MusicXml };
// By the file name's extension: ".mid"/".midi", ".musicxml"/".xml"; none for any other.
std::optional<Format> formatOf(const QString& path);
// Empty when the format cannot hold the melody.
QByteArray encode(const MelodyFile& melody, Format format, const QString& title);
// Writes the export of `melody` to `path`, whole or not at all: empty text when written,
// otherwise the message to show.
QString write(const MelodyFile& melody, const QString& path);
// The file to write for the name a file chooser gave: the format's extension is added when
// the name has none of it, and a file of the name so made is replaced only when the user
// says Yes. Empty: nothing is to be written.
QString targetPath(const QString& chosen, Format format, MessageService& messages);
}
