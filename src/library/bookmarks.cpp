/*
 * Keeps each bookmark as one line of text, start ÷ end ÷ name, which serves the display and the
 * saved line alike. Positions in the text count from 1, while Nini, Nfine and Range count from 0,
 * so each crossing adds or subtracts 1. Row 0 is treated as the entry for the whole melody:
 * AddBookmark creates it along with the first bookmark, and remove() drops it with the last. The
 * editing methods ignore a row they can't apply to.
 */
#include "bookmarks.h"

#include "core/messageservice.h"
#include "libraryhelpers.h"
#include "playbackengine.h"
#include "windows1252.h"

#include <algorithm>

namespace {
const QChar Divide(0xF7);  // "÷"

// "÷" is not in this set, so rename() tests for it separately.
QString renameForbidden()
{
    return QStringLiteral(",.;:|\\/!%&()='^+*°§<>");
}

// A line break would split the bookmark line of the file, and no other control character
// belongs in a name.
bool holdsControl(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<qint64> position(const QString& piece)
{
    const std::optional<qint16> value = PlaybackRules::toInteger16(piece);
    return value ? std::optional<qint64>(*value) : std::nullopt;
}
}

QString BookmarkList::entry(int start, int end, const QString& name)
{
    // One arg(Divide) fills both %2 places. The name goes in last, so a "%1" typed in it is not
    // taken for a placeholder. Start 5, end 12 and "Ponte" give "5 ÷ 12 ÷ Ponte".
    return QStringLiteral("%1 %2 %3 %2 %4").arg(start).arg(Divide).arg(end).arg(name);
}

QString BookmarkList::wholeEntry(int eventCount)
{
    return entry(1, eventCount, QStringLiteral("Tutto"));
}

QString BookmarkList::nameOf(const QString& entry)
{
    const QStringList pieces = entry.split(Divide);
    // Trimming removes the space after the divider; an entry with fewer than three pieces has an
    // empty name.
    return pieces.size() > 2 ? pieces[2].trimmed() : QString();
}

void BookmarkList::AddBookmark(qint16 Nini, qint16 Nfine, qint16 Nt)
{
    if (Nini < 0 || Nfine >= Nt)
        return;
    // Set before the remaining checks, so the frame appears even if the list is full or the name
    // is refused.
    m_frameVisible = true;
    if (count() >= MaxEntries) {
        m_messages.inform(QStringLiteral("Troppi riferimenti: al massimo %1, compreso \"Tutto\" !!!").arg(MaxEntries));
        return;
    }
    const QString name =
        m_messages.askText(QStringLiteral("Nome riferimento (Max 12c.)"), MessageService::defaultTitle())
            .trimmed()
            .left(MaxNameLength);
    // The file keeps single-byte text; a name it cannot hold would come back altered.
    if (name.contains(QLatin1Char(';')) || name.contains(Divide) || holdsControl(name)
        || !Windows1252::canEncode(name)) {
        m_messages.inform(QStringLiteral("Nome con carattere non consentito !!!"));
        return;
    }
    // An empty answer passes the character check and ends here without a message.
    if (name.isEmpty())
        return;
    // Has to come before the new bookmark, so that the whole melody takes row 0.
    if (m_entries.isEmpty())
        m_entries.append(wholeEntry(Nt));
    // The zero-based range 0 to 7 is stored as 1 to 8.
    m_entries.append(entry(Nini + 1, Nfine + 1, name));
}

std::optional<BookmarkList::Range> BookmarkList::rangeToPlay(int selected, bool playing, qint16 Nt) const
{
    if (playing || selected < 0 || selected >= count() || Nt <= 0)
        return std::nullopt;
    const QStringList pieces = m_entries[selected].split(Divide);
    if (pieces.size() < 2)
        return std::nullopt;
    const auto start = position(pieces[0]);
    const auto end = position(pieces[1]);
    // The start must lie within the melody, but the end may exceed it. With 20 events, "5 ÷ 30"
    // gives the range 4 to 19, and a start of 21 gives none.
    if (!start || !end || *start < 1 || *start > Nt || *end < *start)
        return std::nullopt;
    // An entry that outlived a shortening of the melody plays up to its last event.
    return Range{qint16(*start - 1), qint16(std::min<qint64>(*end, Nt) - 1)};
}

void BookmarkList::remove(int selected, bool playing)
{
    // Row 0 can't be removed by itself.
    if (playing || selected < 1 || selected >= count())
        return;
    m_entries.removeAt(selected);
    // With no bookmark left beside it, the whole entry goes too; AddBookmark makes a new one when
    // needed.
    if (count() == 1)
        m_entries.clear();
}

void BookmarkList::modify(int selected, qint16 Nini, qint16 Nfine)
{
    if (count() < 2 || selected < 1 || selected >= count())
        return;
    // Only the positions change; the name is taken over from the old text.
    m_entries[selected] = entry(Nini + 1, Nfine + 1, nameOf(m_entries[selected]));
}

int BookmarkList::moveUp(int selected)
{
    // Row 1 can't rise, as it would displace the whole entry from row 0. Fewer than three entries
    // leave nothing to swap.
    if (count() < 3 || selected < 2 || selected >= count())
        return selected;
    m_entries.move(selected, selected - 1);
    return selected - 1;
}

int BookmarkList::moveDown(int selected)
{
    // The last row, count() - 1, has nowhere to go.
    if (count() < 3 || selected < 1 || selected > count() - 2)
        return selected;
    m_entries.move(selected, selected + 1);
    return selected + 1;
}

void BookmarkList::rename(int selected)
{
    if (count() < 2 || selected < 0 || selected >= count())
        return;
    const QStringList pieces = m_entries[selected].split(Divide);
    if (pieces.size() < 3)
        return;
    // The present name is offered as the starting text.
    const QString answer =
        m_messages.askText(QStringLiteral("Rinominare"), QStringLiteral("Rinomina riferimento"), pieces[2].trimmed())
            .trimmed();
    if (answer.isEmpty())
        return;
    // "÷" and ";" would break the entry's own layout in the file.
    if (holdsAnyOf(answer, renameForbidden()) || answer.contains(Divide) || holdsControl(answer)
        || !Windows1252::canEncode(answer)) {
        m_messages.inform(QStringLiteral("Nome non valido !!!"));
        return;
    }
    // A long name is refused here, whereas AddBookmark cuts it to its own limit.
    if (answer.size() > MaxRenamedLength) {
        m_messages.inform(QStringLiteral("Nome troppo lungo: al massimo %1 caratteri !!!").arg(MaxRenamedLength));
        return;
    }
    // The first two pieces still carry their spaces, so the layout matches entry(): "5 " and " 12
    // " with the name "Coda" give "5 ÷ 12 ÷ Coda".
    m_entries[selected] = pieces[0] + Divide + pieces[1] + Divide + QLatin1Char(' ') + answer;
}

void BookmarkList::RefreshWholeBookmark(qint16 Nt)
{
    if (m_entries.isEmpty())
        return;
    // The other entries keep their positions when the melody's length changes; rangeToPlay fits
    // them to the new length.
    m_entries[0] = wholeEntry(Nt);
}

QString BookmarkList::BookmarkLine() const
{
    QString line;
    // Every entry ends with ";", the last one included, and an empty list gives an empty line.
    for (const QString& e : m_entries)
        line += e + QLatin1Char(';');
    return line;
}

void BookmarkList::setFromFile(const QStringList& entries)
{
    // Entries beyond MaxEntries are dropped. The texts are taken as they stand, and their
    // positions are parsed only when played.
    m_entries = entries.mid(0, MaxEntries);
    m_frameVisible = true;
}
