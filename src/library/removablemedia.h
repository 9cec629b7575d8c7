#pragma once

#include "core/fileerrors.h"

#include <QString>
#include <QStringList>

class MessageService;
struct MelodyFile;

// The folder that stands for the diskette drive: by default the platform's floppy mount
// point, which counts as "not ready" unless something is mounted on it; any other folder
// (a USB stick, a folder chosen for the run) counts as ready when it exists.
class RemovableMedia {
public:
    static QString defaultFolder();  // "/media/floppy/"

    // An empty folder means the default.
    explicit RemovableMedia(const QString& folder = QString());

    QString folder() const { return m_folder; }
    bool isDefault() const { return m_folder == defaultFolder(); }

    // 71 when the medium is missing or not mounted.
    FileError ready() const;
    FileError save(const QString& name, const MelodyFile& melody, MediumWriter& medium) const;
    FileError save(const QString& name, const MelodyFile& melody) const;
    // The "*.mel" names (any case), in listing order.
    QStringList melodies(FileError& error) const;
    // Copies name.mel into `libraryFolder`, replacing a library file of that name.
    FileError copyToLibrary(const QString& name, const QString& libraryFolder) const;

    // A folder chooser for the folder that stands for the diskette; false when cancelled.
    static bool choose(MessageService& messages, QString& folder);

    // "Errore: 61\r\n\r\nDischetto pieno !!!" and its kin, for the diskette save.
    static QString saveFailureText(const FileError& error);

private:
    QString m_folder;
};
