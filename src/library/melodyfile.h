#pragma once

#include "core/fileerrors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a ".mel" file holds: the three lists as the model keeps them, the tempo, the
// instrument and the bookmark entries.
struct MelodyFile {
    QString NoteString;
    QString NoteRitString;
    QString NoteAtValString;
    int Tempo = 60;
    qint32 Instrument = 16;
    // No value: the file has no bookmark line (or one the reader ignores). A value, even an
    // empty list: the line was there, so the bookmark frame is shown.
    std::optional<QStringList> Bookmarks;

    bool operator==(const MelodyFile&) const = default;
};

namespace MelodyFormat {
inline constexpr int MaxEvents = 32767;
inline constexpr int MaxBookmarks = 256;
// Far beyond any melody of 32767 events; bigger files are refused unread.
inline constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
inline constexpr int MaxLineBytes = 1024 * 1024;
inline constexpr double MaxDuration = 1000;  // quarter notes in one event

QString extension();  // ".mel"

// Five lines, CR LF each, and a sixth with the bookmarks when there are any.
QByteArray encode(const MelodyFile& melody);
// Empty text on success; otherwise the message to show, and `melody` is untouched.
QString decode(const QByteArray& bytes, MelodyFile& melody);

QString load(const QString& path, MelodyFile& melody);
FileError save(const QString& path, const MelodyFile& melody, MediumWriter& medium);
FileError save(const QString& path, const MelodyFile& melody);

// A melody name is a file name, never a path: not "." nor "..", no path separator.
bool isPlainName(const QString& name);
QString invalidNameMessage();  // "Nome non valido !!!"
QString corruptMessage();      // "File corrotto !!!"

// The number text of a file line as a whole number, rounded half to even: 13 when it is no
// number, 6 beyond [low16, high16] of the conversion, 0 otherwise.
int toWhole(const QString& text, qint64 low, qint64 high, qint64& value);
}
