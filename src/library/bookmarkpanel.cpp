/*
 * Shows the bookmarks and turns button clicks into edits of the BookmarkList. The usual path is
 * the same for each command: read the selected row, let the list change itself, then call sync()
 * to bring the widgets into line. Rows and ranges are checked by the BookmarkList, so a command
 * without a selection passes -1 and changes nothing. The play range and playback come from the
 * BookmarkHost.
 */
#include "bookmarkpanel.h"

#include "bookmarks.h"
#include "libraryhelpers.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>


// The list and the host are kept by reference and must outlive the panel.
BookmarkPanel::BookmarkPanel(BookmarkList& bookmarks, BookmarkHost& host, QWidget* parent)
    : QFrame(parent), m_bookmarks(bookmarks), m_host(host)
{
    setObjectName(QStringLiteral("frBookMark"));
    setFrameShape(QFrame::StyledPanel);
    lstBookMark = new QListWidget(this);
    lstBookMark->setObjectName(QStringLiteral("lstBookMark"));
    lstBookMark->setToolTip(QStringLiteral("Doppio clic per attivare i riferimenti memorizzati"));
    cmdPlayBm = panelButton(this, "cmdPlayBm", QStringLiteral("P"), QStringLiteral("Esegui"));
    cmdRenameBm = panelButton(this, "cmdRenameBm", QStringLiteral("R"), QStringLiteral("Rinomina riferimento selezionato"));
    cmdModBm = panelButton(this, "cmdModBm", QStringLiteral("M"), QStringLiteral("Modifica inizio/fine riferimento"));
    cmdMbUd[0] = panelButton(this, "cmdMbUd0", QString(), QStringLiteral("Sposta riferimento verso l'alto"));
    cmdMbUd[1] = panelButton(this, "cmdMbUd1", QString(), QStringLiteral("Sposta riferimento verso il basso"));
    cmdMbUd[0]->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cmdMbUd[1]->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    cmdDelBm = panelButton(this, "cmdDelBm", QStringLiteral("Elimina"), QStringLiteral("Elimina riferimento selezionato"));
    cmdHideBm = panelButton(this, "cmdHideBm", QStringLiteral("X"), QString());
    // Measured from the font, so the one-letter and icon buttons stay narrow at any text size.
    const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12;
    for (QPushButton* b : {cmdPlayBm, cmdRenameBm, cmdModBm, cmdMbUd[0], cmdMbUd[1], cmdHideBm})
        b->setMaximumWidth(narrow);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    // The list spans the four rows beside the column of small buttons; the command row lies
    // beneath both columns.
    grid->addWidget(lstBookMark, 0, 0, 4, 1);
    grid->addWidget(cmdHideBm, 0, 1);
    grid->addWidget(cmdMbUd[0], 1, 1);
    grid->addWidget(cmdMbUd[1], 2, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(cmdPlayBm);
    row->addWidget(cmdRenameBm);
    row->addWidget(cmdModBm);
    row->addWidget(cmdDelBm);
    grid->addLayout(row, 4, 0, 1, 2);

    connect(lstBookMark, &QListWidget::itemDoubleClicked, this, &BookmarkPanel::playSelected);
    connect(cmdPlayBm, &QPushButton::clicked, this, &BookmarkPanel::playSelected);
    connect(cmdDelBm, &QPushButton::clicked, this, [this] {
        m_bookmarks.remove(selected(), m_host.playing());
        // The same row number is selected again after a removal: deleting row 2 of four entries
        // leaves the former row 3 selected.
        sync();
    });
    connect(cmdModBm, &QPushButton::clicked, this, [this] {
        const int row = selected();
        m_bookmarks.modify(row, m_host.Nini(), m_host.Nfine());
        sync(row);
    });
    // The move returns the row where the entry now stands, so the selection follows it and
    // repeated clicks carry it further. A refused move returns the row unchanged.
    connect(cmdMbUd[0], &QPushButton::clicked, this, [this] { sync(m_bookmarks.moveUp(selected())); });
    connect(cmdMbUd[1], &QPushButton::clicked, this, [this] { sync(m_bookmarks.moveDown(selected())); });
    connect(cmdRenameBm, &QPushButton::clicked, this, [this] {
        runThrough(m_gate, [this] {
            // The row is read inside the gated command, so it is the selection at the moment the
            // command runs.
            const int row = selected();
            m_bookmarks.rename(row);
            sync(row);
        });
    });
    connect(cmdHideBm, &QPushButton::clicked, this, [this] {
        // The visibility is changed in the list's state, not on the widget, because each sync()
        // sets the widget from that state.
        m_bookmarks.setFrameVisible(false);
        sync();
    });
    // The frame stays hidden until a sync() finds frameVisible() true.
    hide();
}

int BookmarkPanel::selected() const
{
    const QListWidgetItem* item = lstBookMark->currentItem();
    // The current item can be deselected, so being current is not enough; -1 stands for no
    // selection.
    return item && item->isSelected() ? lstBookMark->row(item) : -1;
}

void BookmarkPanel::sync(int select)
{
    // Read before the list is rebuilt, since clear() loses the selection.
    const int keep = select >= 0 ? select : selected();
    if (lstBookMark->count() != m_bookmarks.count()) {
        lstBookMark->clear();
        lstBookMark->addItems(m_bookmarks.entries());
    } else {
        // With an equal count the texts are replaced in place, which leaves the items, the
        // selection and the scroll position alone.
        for (int i = 0; i < m_bookmarks.count(); ++i)
            lstBookMark->item(i)->setText(m_bookmarks.entries().at(i));
    }
    // A row beyond the end, as after removing the last entry, is not restored.
    if (keep >= 0 && keep < lstBookMark->count())
        lstBookMark->setCurrentRow(keep);
    setVisible(m_bookmarks.frameVisible());
}

void BookmarkPanel::AddBookmark()
{
    runThrough(m_gate, [this] {
        m_bookmarks.AddBookmark(m_host.Nini(), m_host.Nfine(), m_host.Nt());
        // Needed even when no bookmark was added, because the attempt may already have made the
        // frame visible.
        sync();
    });
}

void BookmarkPanel::playSelected()
{
    // No range comes back during playback or for an entry that can't be played, and the host is
    // then left alone.
    if (const auto range = m_bookmarks.rangeToPlay(selected(), m_host.playing(), m_host.Nt()))
        m_host.playBookmark(range->first, range->last);
}
