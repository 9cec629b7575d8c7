/*
 * Holds a melody as three parallel lists of text items, where one index in the pitch, duration and
 * attribute lists describes one event. Edits that add or remove an event change all three lists
 * together. The semicolon-joined texts are cached beside the lists: appending and removing at the
 * end patch a valid cache, while edits elsewhere mark it invalid and the next read rebuilds it.
 * Static helpers convert pitches to note names, and durations to and from text.
 */
#include "melodymodel.h"

#include "core/textformat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Durations count quarter notes, so "1/4" is 1 and its dotted form 1.5. The values in the table
// are exact in binary, which lets durationNameOf compare them with ==.
struct NamedDuration {
    double value;
    const char* name;
};

// In the order the step display compares them.
constexpr std::array<NamedDuration, 13> kNamedDurations = {{
    {4, "4/4"},
    {6, "(4/4)."},
    {2, "2/4"},
    {3, "(2/4)."},
    {1, "1/4"},
    {1.5, "(1/4)."},
    {0.5, "1/8"},
    {0.75, "(1/8)."},
    {0.25, "1/16"},
    {0.375, "(1/16)."},
    {0.125, "1/32"},
    {0.1875, "(1/32)."},
    {0.0625, "1/64"},
}};

const char* const kPitchClassNames[12] = {"Do",  "Do#", "Re",  "Re#", "Mi",  "Fa",
                                          "Fa#", "Sol", "Sol#", "La", "La#", "Si"};

// Shared texts of the pitch numbers, so rewriting every pitch of a long melody allocates nothing.
const QString& pitchText(int pitch)
{
    // Built once, on first use; copies share the buffer through Qt's implicit sharing. The index
    // is not checked, so callers must pass 0 to 95.
    static const std::array<QString, 96> texts = [] {
        std::array<QString, 96> t;
        for (int i = 0; i < 96; ++i)
            t[i] = QString::number(i);
        return t;
    }();
    return texts[pitch];
}

// The usual two-digit item without the general number parser.
std::optional<int> parsePitch(const QString& item)
{
    // isDigit also accepts digits of other scripts, hence the limit to codes below 128. "60" gives
    // 6 * 10 + 0; items of another form go to toInt.
    if (item.size() == 2 && item[0].isDigit() && item[1].isDigit() && item[0].unicode() < 128
        && item[1].unicode() < 128)
        return (item[0].unicode() - '0') * 10 + (item[1].unicode() - '0');
    bool ok = false;
    const int pitch = item.toInt(&ok);
    return ok ? std::optional<int>(pitch) : std::nullopt;
}

// A pitch item as one of the shared texts when it is one, so a long melody holds no copies.
QString interned(const QString& item)
{
    const std::optional<int> pitch = parsePitch(item);
    // The text is compared as well as the number: "07" parses to 7 but differs from "7", so it
    // stays as written.
    if (pitch && *pitch >= 0 && *pitch < 96 && pitchText(*pitch) == item)
        return pitchText(*pitch);
    return item;
}

QString itemAt(const QStringList& items, int i)
{
    return i >= 0 && i < items.size() ? items.at(i) : QString();
}

QStringList splitList(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A closing semicolon yields one empty last piece, which is dropped: "60;62;" and "60;62" both
    // give two items. Empty items in the middle stay and are counted.
    QStringList items = text.split(u';');
    if (items.last().isEmpty())
        items.removeLast();
    return items;
}

}

QString MelodyModel::tooLongMessage()
{
    return QStringLiteral("La melodia ha già %1 note: non se ne possono aggiungere altre !!!").arg(MaxEvents);
}

MelodyModel::MelodyModel(const QLocale& locale)
    : m_locale(locale)
{
}

void MelodyModel::invalidateTexts()
{
    m_textsValid = false;
}

QString MelodyModel::join(const QStringList& items)
{
    qsizetype length = 0;
    for (const QString& item : items)
        length += item.size() + 1;
    QString text;
    text.reserve(length);
    for (const QString& item : items) {
        text += item;
        text += u';';
    }
    return text;
}

const QString& MelodyModel::NoteString() const
{
    // One flag covers all three texts, so they are rebuilt together. The other two getters call
    // this method first for that effect.
    if (!m_textsValid) {
        m_noteText = join(m_notes);
        m_ritText = join(m_rits);
        m_atValText = join(m_atVals);
        m_textsValid = true;
    }
    return m_noteText;
}

const QString& MelodyModel::NoteRitString() const
{
    NoteString();
    return m_ritText;
}

const QString& MelodyModel::NoteAtValString() const
{
    NoteString();
    return m_atValText;
}

QString MelodyModel::NoteArray(int i) const
{
    return itemAt(m_notes, i);
}

QString MelodyModel::NoteRitArray(int i) const
{
    return itemAt(m_rits, i);
}

QString MelodyModel::NoteAtValArray(int i) const
{
    return itemAt(m_atVals, i);
}

std::optional<int> MelodyModel::pitchAt(int i) const
{
    if (i < 0 || i >= m_notes.size())
        return std::nullopt;
    return parsePitch(m_notes.at(i));
}

std::optional<double> MelodyModel::durationAt(int i) const
{
    return durationValue(NoteRitArray(i));
}

MelodyModel::SplitResult MelodyModel::SplitMelody(const QString& notes, const QString& rits, const QString& atVals)
{
    QStringList n = splitList(notes);
    QStringList r = splitList(rits);
    QStringList a = splitList(atVals);
    // Both checks come before any member is assigned, so a refused melody leaves the current one
    // as it was.
    if (n.size() != r.size() || n.size() != a.size())
        return SplitResult::CountsDiffer;
    if (n.size() > MaxEvents)
        return SplitResult::TooLong;
    for (QString& item : n)
        item = interned(item);
    m_notes = std::move(n);
    m_rits = std::move(r);
    m_atVals = std::move(a);
    countChanged();
    invalidateTexts();
    return SplitResult::Ok;
}

bool MelodyModel::append(const QString& pitch, double value, const QString& letter)
{
    return appendItems(pitch, durationText(value, m_locale), letter);
}

bool MelodyModel::appendItems(const QString& pitch, const QString& durationItem, const QString& letter)
{
    if (isFull())
        return false;
    m_notes.append(interned(pitch));
    m_rits.append(durationItem);
    m_atVals.append(letter);
    countChanged();
    // Extending a valid cache saves joining the whole melody after each added note. An invalid one
    // is left alone, since the next read rebuilds it from the lists.
    if (m_textsValid) {
        m_noteText += pitch + u';';
        m_ritText += durationItem + u';';
        m_atValText += letter + u';';
    }
    return true;
}

void MelodyModel::removeLast()
{
    if (isEmpty())
        return;
    // The texts are cut before the lists shrink, because the lengths come from the last items; the
    // extra 1 is the semicolon. Removing "62" cuts "60;62;" by 3 to "60;".
    if (m_textsValid) {
        m_noteText.chop(m_notes.last().size() + 1);
        m_ritText.chop(m_rits.last().size() + 1);
        m_atValText.chop(m_atVals.last().size() + 1);
    }
    m_notes.removeLast();
    m_rits.removeLast();
    m_atVals.removeLast();
    countChanged();
}

void MelodyModel::removeAt(int pos)
{
    if (pos < 0 || pos >= m_notes.size())
        return;
    if (pos == m_notes.size() - 1) {
        removeLast();
        return;
    }
    m_notes.removeAt(pos);
    m_rits.removeAt(pos);
    m_atVals.removeAt(pos);
    countChanged();
    invalidateTexts();
}

bool MelodyModel::insertAt(int pos, const QString& pitch, const QString& durationItem, const QString& letter)
{
    if (isFull() || pos < 0 || pos > m_notes.size())
        return false;
    if (pos == m_notes.size())
        return appendItems(pitch, durationItem, letter);
    m_notes.insert(pos, interned(pitch));
    m_rits.insert(pos, durationItem);
    m_atVals.insert(pos, letter);
    countChanged();
    invalidateTexts();
    return true;
}

// The cursor stays put: with IndiceNotaPP at 2, the event at 3 goes and the next one slides into
// its place. With the cursor on the last event, removeAt rejects the position and nothing changes.
void MelodyModel::DeleteStepNote()
{
    removeAt(IndiceNotaPP + 1);
}

bool MelodyModel::InsertAfterCursor(const QString& pitch, double value, const QString& letter)
{
    // A cursor of -1 inserts at the front and becomes 0. It moves only after a successful
    // insertion, so a full melody leaves it where it was.
    const int k = IndiceNotaPP;
    if (!insertAt(k + 1, pitch, durationText(value, m_locale), letter))
        return false;
    IndiceNotaPP = qint16(k + 1);
    return true;
}

void MelodyModel::replacePitch(int pos, const QString& item)
{
    if (pos < 0 || pos >= m_notes.size() || m_notes.at(pos) == item)
        return;
    m_notes[pos] = interned(item);
    invalidateTexts();
}

void MelodyModel::replaceDuration(int pos, const QString& item)
{
    if (pos < 0 || pos >= m_rits.size() || m_rits.at(pos) == item)
        return;
    m_rits[pos] = item;
    invalidateTexts();
}

void MelodyModel::replaceAttribute(int pos, const QString& item)
{
    if (pos < 0 || pos >= m_atVals.size() || m_atVals.at(pos) == item)
        return;
    m_atVals[pos] = item;
    invalidateTexts();
}

void MelodyModel::clear()
{
    m_notes.clear();
    m_rits.clear();
    m_atVals.clear();
    countChanged();
    m_noteText.clear();
    m_ritText.clear();
    m_atValText.clear();
    m_textsValid = true;
    Nini = 0;
    Nfine = 0;
}

// Returns the index of the first event that blocks the move, or -1 if there is none. Results must
// lie in 36 to 95: moving up by 5, a 90 passes as 95 and a 91 fails. Pauses, stored as 0, are
// skipped.
int MelodyModel::firstUnfitForTransposition(int semitones) const
{
    for (int k = 0; k < m_notes.size(); ++k) {
        const std::optional<int> pitch = pitchAt(k);
        if (pitch == 0)
            continue;
        // An item that is not a number cannot be moved: it fails the check like a note
        // that would leave the five octaves.
        if (!pitch)
            return k;
        const int q = *pitch + semitones;
        if (!(q > 35 && q < 96))
            return k;
    }
    return -1;
}

bool MelodyModel::transpose(int semitones)
{
    // One pass to check and remember the pitches, one to write: a long melody stays quick.
    std::vector<qint8> pitches(size_t(m_notes.size()));
    bool anyNote = false;
    for (qsizetype k = 0; k < m_notes.size(); ++k) {
        const std::optional<int> pitch = parsePitch(m_notes.at(k));
        if (pitch == 0) {
            // Zero tells the second pass to leave a pause alone. No moved note can be 0, since the
            // check below admits only 36 to 95, a range that also fits qint8.
            pitches[size_t(k)] = 0;
            continue;
        }
        // Nothing has been written yet, so one unfit note leaves the whole melody unmoved.
        if (!pitch || !(*pitch + semitones > 35 && *pitch + semitones < 96))
            return false;
        pitches[size_t(k)] = qint8(*pitch + semitones);
        anyNote = true;
    }
    if (!anyNote)
        return true;
    QString* items = m_notes.data();
    for (size_t k = 0; k < pitches.size(); ++k)
        if (pitches[k] != 0)
            items[k] = pitchText(pitches[k]);
    invalidateTexts();
    return true;
}

QString MelodyModel::noteNamesTail(int maxChars) const
{
    // Only the tail is shown, so only the tail is built: a long melody costs no more.
    QString reversed;
    // Pieces are added back to front, as appending is cheap, and the whole is turned round at the
    // end. With 60, 62, 64 and maxChars 5, "Mi;" gives 3 characters and "Re;" makes 6, so the loop
    // stops; "Re;Mi;" is then cut to "e;Mi;".
    for (qsizetype i = m_notes.size() - 1; i >= 0 && reversed.size() < maxChars; --i) {
        const QString piece = nnItem(m_notes.at(i)) + u';';
        for (qsizetype c = piece.size() - 1; c >= 0; --c)
            reversed += piece.at(c);
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed.right(maxChars);
}

QString MelodyModel::DurationName() const
{
    const std::optional<double> value = durationValue(NoteRitArray(IndiceNotaPP));
    return value ? durationNameOf(*value) : QStringLiteral("na");
}

QString MelodyModel::UpdateString(const QString& Str, int Pos, const QString& Nv)
{
    // The empty piece after a closing semicolon is kept here, unlike in splitList, so join
    // restores it: "60;62;" with "64" at position 1 becomes "60;64;".
    QStringList items = Str.split(u';');
    if (Pos < 0 || Pos >= items.size())
        return Str;
    items[Pos] = Nv;
    return items.join(u';');
}

// Pitch 0 is a pause, shown as "P". Others take their name from the remainder by 12, so 61 gives
// 1, "Do#"; outside 36 to 95 the name is empty.
QString MelodyModel::nn(int pitch)
{
    if (pitch == 0)
        return QStringLiteral("P");
    if (pitch < 36 || pitch > 95)
        return {};
    return QString::fromLatin1(kPitchClassNames[pitch % 12]);
}

QString MelodyModel::nnItem(const QString& item)
{
    const std::optional<int> pitch = parsePitch(item);
    return pitch ? nn(*pitch) : QString();
}

QString MelodyModel::durationText(double value, const QLocale& locale)
{
    // QString::number ignores the locale and writes a full stop, so the comma is put in
    // afterwards: 0.375 becomes "0,375".
    QString text = QString::number(value, 'g', 15);
    // Only a comma or a full stop reads back everywhere and fits a melody file; a locale
    // with another separator (Arabic, Persian) keeps the full stop.
    const QString point = locale.decimalPoint();
    if (point == u",")
        text.replace(u'.', u',');
    return text;
}

std::optional<double> MelodyModel::durationValue(const QString& text)
{
    return numberFromText(text);
}

QString MelodyModel::durationNameOf(double value)
{
    for (const NamedDuration& d : kNamedDurations)
        if (d.value == value)
            return QString::fromLatin1(d.name);
    return QStringLiteral("na");
}

// Multiplies the named duration by a whole number: "(1/4)." with "3" gives 4.5. An unknown name
// such as "na" counts as 1, and so does a factor that is not an integer.
double MelodyModel::ComboDuration(const QString& durata, const QString& per)
{
    double value = 1;
    for (const NamedDuration& d : kNamedDurations)
        if (durata == QLatin1String(d.name))
            value = d.value;
    bool ok = false;
    const int factor = per.toInt(&ok);
    return value * (ok ? factor : 1);
}

QStringList MelodyModel::durationTexts()
{
    QStringList texts;
    // The list box runs from the whole note down, each value followed by its dotted form.
    for (const char* name : {"4/4", "(4/4).", "2/4", "(2/4).", "1/4", "(1/4).", "1/8", "(1/8).", "1/16", "(1/16).",
                             "1/32", "(1/32).", "1/64", "na"})
        texts << QString::fromLatin1(name);
    return texts;
}

// Each index halves the value before it, from 4 for the whole note at 0 to 0.0625 at 6. Any other
// index gives a quarter note.
double EntryState::symbolValue(int index)
{
    static constexpr double values[7] = {4, 2, 1, 0.5, 0.25, 0.125, 0.0625};
    return index >= 0 && index < 7 ? values[index] : 1;
}
