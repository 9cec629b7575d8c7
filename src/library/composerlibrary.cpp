/*
 * Ties the composer window to the melody store, the bookmark list and the two panels. File
 * commands run as closures through gated, so the host decides when a box may open. Saving joins
 * the host's melody with the bookmarks kept here, then updates the name label and the library
 * list. Loading goes the other way: the file's content is spread over bookmarks, panel and host,
 * and playback starts last. The bookmark panel has to be synced after each change made to the list
 * here.
 */
#include "composerlibrary.h"

#include "bookmarkpanel.h"
#include "frmcopyfroma.h"
#include "core/helpkey.h"
#include "core/helptopics.h"
#include "librarypanel.h"
#include "core/messageservice.h"
#include "core/settings.h"

// m_store takes a reference to m_browser, so the browser has to stay declared before it. Building
// the browser also sets the melody folder to the library root.
ComposerLibrary::ComposerLibrary(MessageService& messages, Settings& settings, const QString& libraryRoot,
                                 ComposerFileHost& host, BookmarkHost& bookmarkHost, QWidget* window, QWidget* canvas)
    : QObject(window),
      m_messages(messages),
      m_settings(settings),
      m_host(host),
      m_window(window),
      m_root(libraryRoot),
      m_browser(messages, settings.MelodyFolder, libraryRoot),
      m_bookmarks(messages),
      m_store(messages, settings, m_browser)
{
    Fr2 = new LibraryPanel(m_browser, canvas ? canvas : window);
    frBookMark = new BookmarkPanel(m_bookmarks, bookmarkHost, canvas ? canvas : window);
    connect(Fr2, &LibraryPanel::melodyChosen, this, &ComposerLibrary::loadAndPlay);
    connect(Fr2, &LibraryPanel::focusPlayRequested, this, [this] { m_host.focusPlay(); });
    const CommandGate gate = [this](std::function<void()> command) { gated(std::move(command)); };
    Fr2->setCommandGate(gate);
    frBookMark->setCommandGate(gate);
}

QString ComposerLibrary::busyLoadMessage()
{
    return QStringLiteral("Ferma l'esecuzione prima di caricare un'altra melodia !!!");
}

MelodyFile ComposerLibrary::melodyToWrite() const
{
    MelodyFile melody = m_host.currentMelody();
    melody.Bookmarks = m_bookmarks.entries();
    return melody;
}

// Without a name nothing was saved, so the label and the list stay as they are.
void ComposerLibrary::saved(const std::optional<QString>& name)
{
    if (!name)
        return;
    m_host.showName(QStringLiteral("Salvato: ") + *name);
    Aggiorna();
}

void ComposerLibrary::Apri()
{
    // A folder that cannot be listed is reported in a box.
    gated([this] { Fr2->RefreshLibraryList(); });
}

void ComposerLibrary::Aggiorna()
{
    Fr2->Aggiorna();
}

void ComposerLibrary::Salva()
{
    gated([this] { saved(m_store.save(melodyToWrite(), Fr2->selectedEntry())); });
}

void ComposerLibrary::SalvaConNome()
{
    gated([this] { saved(m_store.saveAs(melodyToWrite(), Fr2->selectedEntry())); });
}

void ComposerLibrary::SalvaA()
{
    // The store's result is not passed to saved: a copy on other media changes neither the shown
    // name nor the library list.
    gated([this] { m_store.saveToMedia(melodyToWrite()); });
}

void ComposerLibrary::chooseMediaFolder()
{
    gated([this] { m_store.chooseMediaFolder(); });
}

void ComposerLibrary::CopyFromA()
{
    gated([this] {
        frmCopyFromA dialog(m_settings, m_messages, m_root, [this] { Aggiorna(); }, m_window);
        if (m_help)
            bindHelpKey(dialog, *m_help, HelpTopic::CopyFromFloppy);
        dialog.exec();
    });
}

void ComposerLibrary::AddBookmark()
{
    frBookMark->AddBookmark();
}

void ComposerLibrary::loadAndPlay(const QString& name)
{
    // The name is captured by value because the host may hold the command until after the caller's
    // string is gone. For the same reason playing() is asked inside the command, when it really
    // runs.
    gated([this, name] {
        // The melody being played stays whole until it ends; the student stops it first.
        if (m_host.playing()) {
            m_messages.inform(busyLoadMessage());
            return;
        }
        // A failed load leaves here before the name, bookmarks or melody have been touched.
        const std::optional<MelodyFile> melody = m_store.load(name);
        if (!melody)
            return;
        m_host.showName(name);
        // Cleared first, since a file without bookmarks would otherwise keep those of the previous
        // melody.
        m_bookmarks.clear();
        if (melody->Bookmarks)
            m_bookmarks.setFromFile(*melody->Bookmarks);
        frBookMark->sync();
        m_host.setInstrument(melody->Instrument);
        m_host.adoptMelody(*melody);
        m_host.clickPlay();
    });
}

void ComposerLibrary::RefreshWholeBookmark(qint16 Nt)
{
    m_bookmarks.RefreshWholeBookmark(Nt);
    frBookMark->sync();
}

void ComposerLibrary::melodyReset()
{
    m_store.Nf.clear();
    m_bookmarks.clear();
    frBookMark->sync();
}
