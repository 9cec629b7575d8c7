#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class MessageService;

// The bookmark list of the composer ("riferimenti"): entries "start ÷ end ÷ name" with
// 1-based positions, the first one standing for the whole melody once there is any.
class BookmarkList {
public:
    static constexpr int MaxEntries = 256;
    static constexpr int MaxNameLength = 12;
    // "R" does not cut a name, but a list of the longest names must still fit the line the
    // melody file reads back.
    static constexpr int MaxRenamedLength = 255;

    explicit BookmarkList(MessageService& messages) : m_messages(messages) {}

    const QStringList& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool frameVisible() const { return m_frameVisible; }
    void setFrameVisible(bool visible) { m_frameVisible = visible; }

    static QString entry(int start, int end, const QString& name);
    static QString wholeEntry(int eventCount);

    // "M.R.": asks a name and appends the range Nini..Nfine (0-based).
    void AddBookmark(qint16 Nini, qint16 Nfine, qint16 Nt);
    // The 0-based range the selected entry plays, cut to the melody; none when nothing may
    // play (a playback running, no selection, an entry outside the melody or not readable).
    struct Range {
        qint16 first;
        qint16 last;
    };
    std::optional<Range> rangeToPlay(int selected, bool playing, qint16 Nt) const;
    void remove(int selected, bool playing);
    void modify(int selected, qint16 Nini, qint16 Nfine);
    // Both return the row to select afterwards.
    int moveUp(int selected);
    int moveDown(int selected);
    void rename(int selected);

    void RefreshWholeBookmark(qint16 Nt);
    // Every entry followed by ";": line 6 of the melody file.
    QString BookmarkLine() const;

    void clear() { m_entries.clear(); }
    // A melody load: the entries read from the file, and the frame shown.
    void setFromFile(const QStringList& entries);

private:
    static QString nameOf(const QString& entry);

    MessageService& m_messages;
    QStringList m_entries;
    bool m_frameVisible = false;
};
