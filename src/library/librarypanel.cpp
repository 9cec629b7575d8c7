/*
 * Builds the panel's widgets and turns clicks into calls on the LibraryBrowser, which holds the
 * current folder and does the work on it. The command buttons and the double click pass through
 * the command gate; the handler then takes the selected entry, calls the browser and refills the
 * list when the folder has changed. No melody is loaded here: its name goes out with melodyChosen.
 * Closing the panel bypasses the gate.
 */
#include "librarypanel.h"

#include "librarybrowser.h"
#include "libraryhelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>


LibraryPanel::LibraryPanel(LibraryBrowser& browser, QWidget* parent) : QFrame(parent), m_browser(browser)
{
    setObjectName(QStringLiteral("Fr2"));
    setFrameShape(QFrame::StyledPanel);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    lblPercorso = new QLabel(this);
    lblPercorso->setObjectName(QStringLiteral("lblPercorso"));
    lblPercorso->setTextFormat(Qt::PlainText);
    cmdEseguiFile = panelButton(this, "cmdEseguiFile", QStringLiteral("Play"));
    cmdMkdir = panelButton(this, "cmdMkdir", QStringLiteral("Crea Cart."), QStringLiteral("Crea Cartella"));
    cmdDelete = panelButton(this, "cmdDelete", QStringLiteral("Elimina"), QStringLiteral("Elimina file o cartella"));
    cmdRename = panelButton(this, "cmdRename", QStringLiteral("R"), QStringLiteral("Rinomina melodia"));
    cmdChiudi = panelButton(this, "cmdChiudi", QStringLiteral("X"));
    // Room for two capital Ms and 12 pixels, so that the one-letter buttons do not take the width
    // of the captioned ones.
    for (QPushButton* narrow : {cmdRename, cmdChiudi})
        narrow->setMaximumWidth(narrow->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(lblPercorso, 0, 0, 1, 4);
    grid->addWidget(cmdChiudi, 0, 4);
    grid->addWidget(List1, 1, 0, 1, 5);
    grid->addWidget(cmdEseguiFile, 2, 0);
    grid->addWidget(cmdMkdir, 2, 1);
    grid->addWidget(cmdDelete, 2, 2);
    grid->addWidget(cmdRename, 2, 3, 1, 2);

    // The inner lambda reads m_gate at the click, not at connection time, so a gate set after
    // construction still applies.
    const auto gated = [this](void (LibraryPanel::*command)()) {
        return [this, command] { runThrough(m_gate, [this, command] { (this->*command)(); }); };
    };
    connect(cmdEseguiFile, &QPushButton::clicked, this, gated(&LibraryPanel::LoadAndPlay));
    connect(List1, &QListWidget::itemDoubleClicked, this, gated(&LibraryPanel::LoadAndPlay));
    connect(cmdMkdir, &QPushButton::clicked, this, gated(&LibraryPanel::makeFolder));
    connect(cmdDelete, &QPushButton::clicked, this, gated(&LibraryPanel::removeEntry));
    connect(cmdRename, &QPushButton::clicked, this, gated(&LibraryPanel::renameEntry));
    connect(cmdChiudi, &QPushButton::clicked, this, [this] {
        hide();
        emit focusPlayRequested();
    });
    // An explicit hide keeps the panel closed when its parent window is shown.
    hide();
}

QString LibraryPanel::selectedEntry() const
{
    // The current item can be unselected, so both conditions are tested before its text counts.
    const QListWidgetItem* item = List1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void LibraryPanel::RefreshLibraryList()
{
    // An open panel with an empty list is still refilled.
    if (!isHidden() && List1->count() > 0)
        return;
    show();
    lblPercorso->setText(m_browser.pathLabel());
    List1->clear();
    List1->addItems(m_browser.entries());
}

void LibraryPanel::Aggiorna()
{
    // Emptying the list first defeats the early return in RefreshLibraryList, which would
    // otherwise keep the old entries.
    List1->clear();
    RefreshLibraryList();
}

void LibraryPanel::LoadAndPlay()
{
    const QString entry = selectedEntry();
    switch (m_browser.activate(entry)) {
    case LibraryBrowser::Activation::Nothing:
        break;
    case LibraryBrowser::Activation::Navigated:
        Aggiorna();
        break;
    case LibraryBrowser::Activation::Melody:
        emit melodyChosen(entry);
        break;
    }
}

void LibraryPanel::makeFolder()
{
    if (m_browser.makeFolder())
        Aggiorna();
}

void LibraryPanel::removeEntry()
{
    const QString entry = selectedEntry();
    if (entry.isEmpty())
        return;
    if (m_browser.remove(entry))
        Aggiorna();
    // Sent whether or not something was removed, but not when nothing was selected.
    emit focusPlayRequested();
}

void LibraryPanel::renameEntry()
{
    if (m_browser.rename(selectedEntry()))
        Aggiorna();
}
