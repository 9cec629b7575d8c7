/*
 * Converts between a MelodyFile and the bytes of a melody file, refusing content outside the
 * format's limits. Reading runs from load, which bounds the file size, to decode, which picks the
 * text encoding, cuts the lines, checks them and fills a local MelodyFile that replaces the
 * caller's only after the last check. Saving checks the file name, encodes as Windows-1252 and
 * hands the bytes to an atomic write. Nothing is kept between calls; reading reports failures as
 * message text, saving as a FileError.
 */
#include "melodyfile.h"

#include "core/textformat.h"
#include "windows1252.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>


namespace {
const QString Crlf = QStringLiteral("\r\n");

// Lines end with CR LF, LF or CR; a missing last line end is accepted.
QList<QByteArrayView> splitLines(QByteArrayView bytes, int wanted)
{
    // The views point into the caller's bytes and are valid only as long as those are.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    // Stops after `wanted` lines, so the rest of the file is not scanned. A line end at the very
    // end adds no empty line, because start then equals the size.
    while (start < bytes.size() && lines.size() < wanted) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        lines.append(bytes.sliced(start, end - start));
        // CR LF counts as one line end; taken as two, it would add an empty line and shift every
        // field after it.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

bool hasControlBytes(QByteArrayView line)
{
    for (const char b : line) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
        // without this cast.
        const auto u = static_cast<unsigned char>(b);
        if ((u < 0x20 && u != '\t') || u == 0x7F)
            return true;
    }
    return false;
}

// Melody files are single-byte text, but a text editor here writes UTF-8. Single-byte text
// is hardly ever valid UTF-8 (its "÷" is followed by a space, never by a continuation byte),
// so a file that is valid UTF-8 with a byte above 0x7F, or that starts with its mark, is read
// as UTF-8.
struct LineText {
    bool utf8 = false;
    QString operator()(QByteArrayView line) const
    {
        return utf8 ? QString::fromUtf8(line) : Windows1252::decode(line);
    }
};

LineText lineTextOf(QByteArrayView& bytes)
{
    static constexpr QByteArrayView mark("\xEF\xBB\xBF");
    if (bytes.startsWith(mark)) {
        // The mark is cut from the caller's own view, or it would become part of the first pitch.
        bytes = bytes.sliced(mark.size());
        return {true};
    }
    // Pure ASCII reads the same in both encodings, so no trial decoding is needed.
    if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
        return {false};
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a state kept
    // for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // it.
    const QString text = utf8(bytes);
    return {!utf8.hasError()};
}

// A list whose last item lacks its ";" (an edited file) gets it, as the model counts that item.
QString listLine(QByteArrayView line, const LineText& text)
{
    // "60;62" becomes "60;62;", while an empty line stays empty and stands for no events.
    QString list = text(line);
    if (!list.isEmpty() && !list.endsWith(QLatin1Char(';')))
        list += QLatin1Char(';');
    return list;
}

QString corrupt(const QString& why)
{
    return MelodyFormat::corruptMessage() + Crlf + why;
}

QStringList items(const QString& list)
{
    // "60;62;" splits into "60", "62" and an empty piece, which is dropped. The last piece goes
    // whatever it holds, so the list must be empty or end with ";".
    QStringList pieces = list.split(QLatin1Char(';'));
    pieces.removeLast();
    return pieces;
}

QString checkLists(const QString& notes, const QString& durations, const QString& attributes)
{
    // Each item ends with ";", so counting the separators counts the events, and a list that is
    // too long is refused before it is split. The attributes are compared by count only; their
    // text is not checked.
    const qsizetype count = notes.count(QLatin1Char(';'));
    if (durations.count(QLatin1Char(';')) != count || attributes.count(QLatin1Char(';')) != count)
        return MelodyFormat::corruptMessage();
    if (count > MelodyFormat::MaxEvents)
        return QStringLiteral("Melodia troppo lunga: al massimo %1 note !!!").arg(MelodyFormat::MaxEvents);
    const QStringList pitches = items(notes);
    for (qsizetype i = 0; i < pitches.size(); ++i) {
        qint64 pitch = 0;
        // Text that is no number and a pitch outside 0 to 127 give the same message, so the error
        // code is not kept. Positions in the messages count from 1.
        if (MelodyFormat::toWhole(pitches[i], 0, 127, pitch) != 0)
            return corrupt(QStringLiteral("La nota %1 ha un'altezza non valida: \"%2\".").arg(i + 1).arg(pitches[i]));
    }
    const QStringList values = items(durations);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const std::optional<double> value = numberFromText(values[i]);
        if (!value || *value < 0 || *value > MelodyFormat::MaxDuration)
            return corrupt(QStringLiteral("La nota %1 ha una durata non valida: \"%2\".").arg(i + 1).arg(values[i]));
    }
    return {};
}

// A whole-number line: 13 no number, 6 beyond the conversion's range, 380 outside [low, high].
FileError numberLine(const QString& text, qint64 convLow, qint64 convHigh, qint64 low, qint64 high, qint64& value)
{
    // Two ranges give two different errors. For the tempo, converted within 16 bits and limited to
    // 20 to 250, "40000" fails here as an overflow, while "300" converts and is refused below as
    // an invalid value.
    if (const int error = MelodyFormat::toWhole(text, convLow, convHigh, value))
        return {error};
    if (value < low || value > high)
        return {FileError::InvalidValue};
    return {};
}
}

QString MelodyFormat::extension()
{
    return QStringLiteral(".mel");
}

QString MelodyFormat::invalidNameMessage()
{
    return QStringLiteral("Nome non valido !!!");
}

QString MelodyFormat::corruptMessage()
{
    return QStringLiteral("File corrotto !!!");
}

int MelodyFormat::toWhole(const QString& text, qint64 low, qint64 high, qint64& value)
{
    switch (wholeNumberFromText(text, low, high, value)) {
    case WholeNumber::NotANumber:
        return FileError::TypeMismatch;
    case WholeNumber::OutOfRange:
        return FileError::Overflow;
    case WholeNumber::Ok:
        break;
    }
    return 0;
}

QByteArray MelodyFormat::encode(const MelodyFile& melody)
{
    QString text;
    // The extra 64 characters cover the three line ends and the two number lines, 36 characters at
    // the longest; bookmarks may make the text grow further.
    text.reserve(melody.NoteString.size() + melody.NoteRitString.size() + melody.NoteAtValString.size() + 64);
    text += melody.NoteString + Crlf;
    text += melody.NoteRitString + Crlf;
    text += melody.NoteAtValString + Crlf;
    text += QLatin1Char(' ') + QString::number(melody.Tempo) + QLatin1Char(' ') + Crlf;
    text += QLatin1Char(' ') + QString::number(melody.Instrument) + QLatin1Char(' ') + Crlf;
    // An empty bookmark list writes no line, so after a save and a load it comes back as no value.
    if (melody.Bookmarks && !melody.Bookmarks->isEmpty()) {
        for (const QString& entry : *melody.Bookmarks)
            text += entry + QLatin1Char(';');
        text += Crlf;
    }
    return Windows1252::encode(text);
}

QString MelodyFormat::decode(const QByteArray& bytes, MelodyFile& melody)
{
    // load has already bounded the size, but decode can also be called directly with bytes from
    // elsewhere.
    if (bytes.size() > MaxFileBytes)
        return QStringLiteral("File troppo grande per essere una melodia !!!");
    QByteArrayView body(bytes);
    const LineText text = lineTextOf(body);
    // Five lines are required and the sixth is optional; whatever follows is ignored.
    const QList<QByteArrayView> lines = splitLines(body, 6);
    for (const QByteArrayView line : lines) {
        if (line.size() > MaxLineBytes)
            return QStringLiteral("File troppo grande per essere una melodia !!!");
        if (hasControlBytes(line))
            return corrupt(QStringLiteral("Il file contiene dati binari: non è una melodia."));
    }
    if (lines.size() < 5)
        return FileError{FileError::PastEndOfFile}.message();

    MelodyFile read;
    read.NoteString = listLine(lines[0], text);
    read.NoteRitString = listLine(lines[1], text);
    read.NoteAtValString = listLine(lines[2], text);

    // Anything from the first ";" on is dropped, so "16;5" reads as instrument 16.
    QString instrumentText = text(lines[4]).trimmed();
    if (const qsizetype cut = instrumentText.indexOf(QLatin1Char(';')); cut >= 0)
        instrumentText.truncate(cut);
    qint64 instrument = 0;
    if (const FileError error = numberLine(instrumentText, -2147483648LL, 2147483647LL, 0, 127, instrument))
        return error.message();
    read.Instrument = qint32(instrument);

    if (lines.size() > 5) {
        const QString line = text(lines[5]);
        const QStringView head = QStringView(line).left(3);
        // A sixth line with one of these beginnings is not taken as bookmarks, and Bookmarks stays
        // without a value.
        if (head != u"con" && head != u"ten" && head != u"bas") {
            // Unlike the three lists, this line gets no missing ";": text after the last one is
            // dropped, so "a;b;" gives two entries and "a;b" only the first. An empty line gives
            // an empty list, which still counts as a value.
            QStringList entries = line.split(QLatin1Char(';'));
            entries.removeLast();
            if (entries.size() > MaxBookmarks)
                return QStringLiteral("Troppi riferimenti: al massimo %1 !!!").arg(MaxBookmarks);
            read.Bookmarks = entries;
        }
    }

    // The tempo is checked after the lists, so a file with faults in both shows the message about
    // the lists.
    if (const QString error = checkLists(read.NoteString, read.NoteRitString, read.NoteAtValString); !error.isEmpty())
        return error;

    qint64 tempo = 0;
    if (const FileError error = numberLine(text(lines[3]), -32768, 32767, 20, 250, tempo))
        return error.message();
    read.Tempo = int(tempo);

    // Every return above leaves the caller's melody as it was.
    melody = std::move(read);
    return {};
}

QString MelodyFormat::load(const QString& path, MelodyFile& melody)
{
    QByteArray bytes;
    bool tooLarge = false;
    if (const FileError error = FileErrors::readBounded(path, MaxFileBytes, bytes, tooLarge))
        return error.message();
    // Excess size arrives in its own flag, not as a FileError, and must be tested before the bytes
    // are decoded.
    if (tooLarge)
        return QStringLiteral("File troppo grande per essere una melodia !!!");
    return decode(bytes, melody);
}

FileError MelodyFormat::save(const QString& path, const MelodyFile& melody, MediumWriter& medium)
{
    // The name is checked without its extension: "...mel" is the melody "..".
    const QString fileName = QFileInfo(path).fileName();
    const bool hasExtension = fileName.endsWith(extension(), Qt::CaseInsensitive);
    // Only the last part of the path is checked; the folder is the caller's responsibility.
    if (!isPlainName(hasExtension ? fileName.chopped(extension().size()) : fileName))
        return {FileError::BadFileName};
    return FileErrors::writeAtomically(path, encode(melody), medium);
}

FileError MelodyFormat::save(const QString& path, const MelodyFile& melody)
{
    MediumWriter medium;
    return save(path, melody, medium);
}

bool MelodyFormat::isPlainName(const QString& name)
{
    // Only what leaves the folder: dots inside a name ("Tema..bis") are part of it.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
