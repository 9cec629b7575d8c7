#pragma once

#include "libraryhelpers.h"

#include <QFrame>

class BookmarkList;
class QListWidget;
class QPushButton;

// What the bookmark frame needs of the composer: the play range, the count, whether a
// playback runs, and a way to play a stretch.
class BookmarkHost {
public:
    virtual ~BookmarkHost() = default;
    virtual bool playing() const = 0;
    virtual qint16 Nini() const = 0;
    virtual qint16 Nfine() const = 0;
    virtual qint16 Nt() const = 0;
    // Sets the range, clears step mode, shows the range and acts as a click on "Play".
    virtual void playBookmark(qint16 first, qint16 last) = 0;
};

// The frame `frBookMark` with the bookmark list `lstBookMark` and its buttons.
class BookmarkPanel : public QFrame {
    Q_OBJECT
public:
    BookmarkPanel(BookmarkList& bookmarks, BookmarkHost& host, QWidget* parent = nullptr);

    QListWidget* lstBookMark;
    QPushButton* cmdPlayBm;
    QPushButton* cmdRenameBm;
    QPushButton* cmdModBm;
    QPushButton* cmdMbUd[2];
    QPushButton* cmdDelBm;
    QPushButton* cmdHideBm;

    // "M.R." (the button beside the frame).
    void AddBookmark();
    // After any change of the entries from outside: the list and the frame follow.
    void sync(int select = -1);
    // The commands that ask for a name go through it.
    void setCommandGate(CommandGate gate) { m_gate = std::move(gate); }

private:
    int selected() const;
    void playSelected();

    BookmarkList& m_bookmarks;
    BookmarkHost& m_host;
    CommandGate m_gate;
};
