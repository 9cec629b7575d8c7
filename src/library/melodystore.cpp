/*
 * Runs the save, load and diskette commands, showing a message when a name is refused or a file
 * operation fails. Library saves end in SalvaMelodia, which writes to the browser's current
 * folder, while the diskette save goes through RemovableMedia. Nf links the calls: a load or a
 * name accepted in a box sets it, and later saves reuse it without asking.
 */
#include "melodystore.h"

#include "busycursor.h"
#include "librarybrowser.h"
#include "core/messageservice.h"
#include "removablemedia.h"
#include "core/settings.h"

#include <QFileInfo>

MelodyStore::MelodyStore(MessageService& messages, Settings& settings, LibraryBrowser& library)
    : m_messages(messages), m_settings(settings), m_library(library)
{
}

std::optional<QString> MelodyStore::SalvaMelodia(const QString& name, const MelodyFile& melody)
{
    if (name.isEmpty())
        return std::nullopt;
    if (!LibraryBrowser::isMelodyName(name)) {
        m_messages.inform(MelodyFormat::invalidNameMessage());
        return std::nullopt;
    }
    // Writes without asking about an existing file; that question belongs to saveAs. Nf is left
    // alone here, so callers set it themselves.
    if (const FileError error = MelodyFormat::save(m_library.melodyPath(name), melody)) {
        m_messages.inform(error.message());
        return std::nullopt;
    }
    return name;
}

std::optional<QString> MelodyStore::save(const MelodyFile& melody, const QString& selectedEntry)
{
    if (Nf.isEmpty())
        return saveAs(melody, selectedEntry);
    // Nf holds a name without its folder, so the file goes to the folder that is current now.
    return SalvaMelodia(Nf, melody);
}

std::optional<QString> MelodyStore::saveAs(const MelodyFile& melody, const QString& selectedEntry)
{
    if (melody.NoteString.isEmpty())
        return std::nullopt;
    // A folder entry is no melody name to offer.
    const QString offered = LibraryBrowser::isFolderEntry(selectedEntry) ? QString() : selectedEntry;
    const QString name =
        m_messages.askText(QStringLiteral("Nome melodia"), QStringLiteral("Salva con nome"), offered).trimmed();
    if (name.isEmpty()) {
        // A cancelled or blank name also forgets the old one, so the next plain save asks again. A
        // refused name, below, leaves Nf as it was.
        Nf.clear();
        return std::nullopt;
    }
    // A name is a file name: one that reaches outside the folder, or that the list would show
    // as a folder, is refused and not kept.
    if (!LibraryBrowser::isMelodyName(name)) {
        m_messages.inform(MelodyFormat::invalidNameMessage());
        return std::nullopt;
    }
    Nf = name;
    // The question is asked only when the file exists; a new name is written at once.
    if (QFileInfo::exists(m_library.melodyPath(Nf))
        && !m_messages.ask(QStringLiteral("E' già presente una melodia dal nome: ") + Nf
                           + QStringLiteral("\r\nVuoi sostituirla ?")))
        return std::nullopt;
    return SalvaMelodia(Nf, melody);
}

bool MelodyStore::saveToMedia(const MelodyFile& melody)
{
    if (melody.NoteString.isEmpty())
        return false;
    if (Nf.isEmpty()) {
        const QString name = m_messages.askText(QStringLiteral("Nome melodia"), QStringLiteral("Nome File")).trimmed();
        if (name.isEmpty())
            return false;
        if (!LibraryBrowser::isMelodyName(name)) {
            m_messages.inform(MelodyFormat::invalidNameMessage());
            return false;
        }
        // The name is shared with the library commands, so a later plain save uses it too.
        Nf = name;
    }
    // Declared outside the inner block because it is read after it. The block ends the life of the
    // BusyCursor before a message box opens.
    FileError error;
    {
        BusyCursor busy;
        error = RemovableMedia(m_settings.RemovableFolder).save(Nf, melody);
    }
    if (error) {
        m_messages.inform(RemovableMedia::saveFailureText(error));
        return false;
    }
    m_messages.inform(QStringLiteral("Salvato: ") + Nf + MelodyFormat::extension() + QStringLiteral("\r\nsu dischetto"));
    return true;
}

void MelodyStore::chooseMediaFolder()
{
    RemovableMedia::choose(m_messages, m_settings.RemovableFolder);
}

std::optional<MelodyFile> MelodyStore::load(const QString& name)
{
    // No selection or a folder entry is no failure, so no message is shown.
    if (name.isEmpty() || LibraryBrowser::isFolderEntry(name))
        return std::nullopt;
    MelodyFile melody;
    if (const QString message = MelodyFormat::load(m_library.melodyPath(name), melody); !message.isEmpty()) {
        m_messages.inform(message);
        return std::nullopt;
    }
    Nf = name;
    return melody;
}
