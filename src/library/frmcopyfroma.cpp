/*
 * Shows the melodies of the removable folder and copies the selected ones into the current library
 * folder. The first showing queues listMedium, which fills the list; copySelected works on that
 * list and ends by calling the refresh callback. Choosing another folder lists again. CopyBusy is
 * raised while the medium is being read or written, and closeEvent refuses to close the dialog
 * during that time.
 */
#include "frmcopyfroma.h"

#include "busycursor.h"
#include "librarybrowser.h"
#include "core/messageservice.h"
#include "removablemedia.h"
#include "resources/scrollingcontent.h"
#include "core/settings.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

frmCopyFromA::frmCopyFromA(Settings& settings, MessageService& messages, const QString& libraryRoot,
                           std::function<void()> refreshLibrary, QWidget* composer)
    : QDialog(composer),
      m_settings(settings),
      m_messages(messages),
      m_libraryRoot(libraryRoot),
      m_refreshLibrary(std::move(refreshLibrary))
{
    setObjectName(QStringLiteral("frmCopyFromA"));
    setWindowTitle(QStringLiteral("Copia files da dischetto"));

    Label1 = new QLabel(QStringLiteral("Seleziona i files che vuoi copiare in:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblCurrPath = new QLabel(this);
    lblCurrPath->setObjectName(QStringLiteral("lblCurrPath"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdCopia = new QPushButton(QStringLiteral("Copia"), this);
    cmdCopia->setObjectName(QStringLiteral("cmdCopia"));
    cmdChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    cmdCartella = new QPushButton(QStringLiteral("Cartella ..."), this);
    cmdCartella->setObjectName(QStringLiteral("cmdCartella"));
    cmdCartella->setToolTip(QStringLiteral("Scegli la cartella che fa da dischetto"));

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(lblCurrPath, 1, 0, 1, 3);
    grid->addWidget(List1, 2, 0, 1, 3);
    grid->addWidget(cmdCartella, 3, 0);
    grid->addWidget(cmdCopia, 3, 1);
    grid->addWidget(cmdChiudi, 3, 2);
    ScrollingContent::install(this, grid, ScrollingContent::Sizing::Resizable);

    connect(cmdCopia, &QPushButton::clicked, this, &frmCopyFromA::copySelected);
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmCopyFromA::copySelected);
    connect(cmdChiudi, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdCartella, &QPushButton::clicked, this, &frmCopyFromA::chooseFolder);
}

void frmCopyFromA::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placing and the first listing happen once; a dialog hidden and shown again keeps its
    // position and its list.
    if (m_placed)
        return;
    m_placed = true;
    if (QWidget* composer = parentWidget()) {
        // At 96 dpi the offset is 500 * 96 / 1440 = 33 pixels, the fraction being cut. The
        // vertical one is scaled by the ratio of the two resolutions: with 120 dpi vertically it
        // is 33 * 120 / 96 = 41.
        const int offset = 500 * composer->logicalDpiX() / 1440;
        move(composer->geometry().topLeft() + QPoint(offset, offset * composer->logicalDpiY() / composer->logicalDpiX()));
    }
    cmdChiudi->setFocus();
    // The listing may end in a message box: it runs once the dialog is on the screen, as a
    // modal box opened while the dialog is still being shown would leave it blank.
    QMetaObject::invokeMethod(this, &frmCopyFromA::listMedium, Qt::QueuedConnection);
}

// The "Chiudi" button also ends up here, as it is connected to close().
void frmCopyFromA::closeEvent(QCloseEvent* event)
{
    if (CopyBusy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmCopyFromA::listMedium()
{
    lblCurrPath->setText(LibraryBrowser::pathLabel(m_libraryRoot, m_settings.MelodyFolder));
    // Emptied before reading, so that names from a previous medium do not remain when the new one
    // cannot be read.
    List1->clear();
    CopyBusy = true;
    FileError error;
    const QStringList names = RemovableMedia(m_settings.RemovableFolder).melodies(error);
    List1->addItems(names);
    // Lowered before the error box, so the dialog is no longer held open by the flag once reading
    // has ended.
    CopyBusy = false;
    if (error)
        m_messages.inform(error.message());
}

void frmCopyFromA::copySelected()
{
    // With nothing selected there is no copy, no message and no refresh.
    if (List1->selectedItems().isEmpty())
        return;
    const RemovableMedia media(m_settings.RemovableFolder);
    FileError error;
    {
        // The inner block ends before any message, so the normal pointer is back when the box
        // opens. The loop stops at the first error; nothing here takes back the files copied
        // before it.
        CopyBusy = true;
        BusyCursor busy;
        // Every selected entry, also beyond the 256th: none is skipped without a word.
        for (int k = 0; k < List1->count() && !error; ++k)
            if (List1->item(k)->isSelected())
                error = media.copyToLibrary(List1->item(k)->text(), m_settings.MelodyFolder);
        CopyBusy = false;
    }
    if (error) {
        m_messages.inform(error.message());
        return;
    }
    if (m_refreshLibrary)
        m_refreshLibrary();
}

void frmCopyFromA::chooseFolder()
{
    // choose is handed the setting itself, which listMedium and copySelected read afresh on each
    // call. The list is read again only when choose reports true.
    if (RemovableMedia::choose(m_messages, m_settings.RemovableFolder))
        listMedium();
}
