#pragma once

#include "melodyfile.h"

#include <QString>

#include <optional>

class LibraryBrowser;
class MessageService;
struct Settings;

// The composer's file commands without the window: "Salva", "Salva con nome ...", the
// load of a library melody and the diskette save. `Nf` is the name of the melody last
// loaded or saved. Failures are shown here; the window updates its labels on success.
class MelodyStore {
public:
    MelodyStore(MessageService& messages, Settings& settings, LibraryBrowser& library);

    QString Nf;

    // Each returns the name written, or nothing when nothing was written.
    std::optional<QString> SalvaMelodia(const QString& name, const MelodyFile& melody);
    std::optional<QString> save(const MelodyFile& melody, const QString& selectedEntry);
    std::optional<QString> saveAs(const MelodyFile& melody, const QString& selectedEntry);
    // "Salva su dischetto A:"; true when written.
    bool saveToMedia(const MelodyFile& melody);
    // "Cartella del dischetto ...": the folder that stands for the diskette, for the run.
    void chooseMediaFolder();

    // Reads the library melody `name` of the current folder; on success Nf = name. On a
    // failure the message is shown and nothing changes, Nf included.
    std::optional<MelodyFile> load(const QString& name);

private:
    MessageService& m_messages;
    Settings& m_settings;
    LibraryBrowser& m_library;
};
