#pragma once

#include "libraryhelpers.h"

#include <QFrame>

class LibraryBrowser;
class QLabel;
class QListWidget;
class QPushButton;

// The library panel `Fr2` of the composer: the list of the current folder, its path and
// the buttons that play, make, delete and rename. A melody to load is announced; the
// composer loads it.
class LibraryPanel : public QFrame {
    Q_OBJECT
public:
    explicit LibraryPanel(LibraryBrowser& browser, QWidget* parent = nullptr);

    QListWidget* List1;
    QLabel* lblPercorso;
    QPushButton* cmdEseguiFile;
    QPushButton* cmdMkdir;
    QPushButton* cmdDelete;
    QPushButton* cmdRename;
    QPushButton* cmdChiudi;

    // "Apri": shows the panel and fills the list, unless it is open and filled already.
    void RefreshLibraryList();
    // Refills the list whatever it holds.
    void Aggiorna();
    void LoadAndPlay();
    // The text of the selected entry; empty when none is selected.
    QString selectedEntry() const;
    // The buttons and the double click, all of which may open a box, go through it.
    void setCommandGate(CommandGate gate) { m_gate = std::move(gate); }

signals:
    void melodyChosen(const QString& name);
    void focusPlayRequested();

private:
    void makeFolder();
    void removeEntry();
    void renameEntry();

    LibraryBrowser& m_browser;
    CommandGate m_gate;
};
