#pragma once

#include "bookmarks.h"
#include "librarybrowser.h"
#include "melodyfile.h"
#include "melodystore.h"

#include <QObject>

#include <functional>

class BookmarkHost;
class BookmarkPanel;
class HelpService;
class LibraryPanel;
class MessageService;
class QWidget;
struct Settings;

// What the file commands need of the composer window and its melody.
class ComposerFileHost {
public:
    virtual ~ComposerFileHost() = default;
    // The three lists, the tempo and the instrument as they stand (bookmarks are added here).
    virtual MelodyFile currentMelody() const = 0;
    virtual bool playing() const = 0;
    // A loaded melody replaces the current one: lists, note names, speed bar, lblNt, the
    // whole range, step mode cleared.
    virtual void adoptMelody(const MelodyFile& melody) = 0;
    // Instrument and the program change; the instrument label is left alone.
    virtual void setInstrument(qint32 program) = 0;
    virtual void clickPlay() = 0;
    virtual void showName(const QString& text) = 0;  // lblNome
    virtual void focusPlay() = 0;
    // Runs a command that may open a box: while a note of the melody sounds the composer
    // holds it for the next event boundary. Without a player it runs at once.
    virtual void atBoundary(std::function<void()> command) { command(); }
};

// The composer's library, files, bookmarks and diskette transfer in one piece: the window
// places `Fr2` and `frBookMark`, connects its menus to the slots and reports melody changes.
class ComposerLibrary : public QObject {
    Q_OBJECT
public:
    // The panels are made children of `canvas` (the window when none is given).
    ComposerLibrary(MessageService& messages, Settings& settings, const QString& libraryRoot, ComposerFileHost& host,
                    BookmarkHost& bookmarkHost, QWidget* window, QWidget* canvas = nullptr);

    LibraryPanel* Fr2;
    BookmarkPanel* frBookMark;

    LibraryBrowser& browser() { return m_browser; }
    BookmarkList& bookmarks() { return m_bookmarks; }
    MelodyStore& store() { return m_store; }
    const QString& Nf() const { return m_store.Nf; }

    static QString busyLoadMessage();
    // F1 in the copy-from-diskette dialog opens its help page.
    void setHelpService(HelpService& help) { m_help = &help; }

public slots:
    void Apri();            // mnuApri, mnuApriCont
    void Salva();           // mnuSalva, mnuSalvaCont
    void SalvaConNome();    // mnuSaveAs, mnuSaveAsCont
    void SalvaA();          // mnuSalvaA
    void CopyFromA();       // mnuCopyFromA
    void chooseMediaFolder();
    void Aggiorna();
    void AddBookmark();     // cmdAddBm
    // A melody of the library, chosen with "Play" or a double click.
    void loadAndPlay(const QString& name);
    // After every change of the event count.
    void RefreshWholeBookmark(qint16 Nt);
    // The composer's reset: no name, no bookmarks (the frame stays as it is).
    void melodyReset();

private:
    void gated(std::function<void()> command) { m_host.atBoundary(std::move(command)); }
    MelodyFile melodyToWrite() const;
    void saved(const std::optional<QString>& name);

    MessageService& m_messages;
    Settings& m_settings;
    ComposerFileHost& m_host;
    QWidget* m_window;
    HelpService* m_help = nullptr;
    QString m_root;
    LibraryBrowser m_browser;
    BookmarkList m_bookmarks;
    MelodyStore m_store;
};
