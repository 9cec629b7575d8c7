#pragma once

#include "core/fileerrors.h"

#include <QHash>
#include <QString>
#include <QStringList>

class MessageService;

// The melody library: the folder "Melodie" and the subfolders the student makes in it.
// `MelodyFolder` (the program-wide setting) is the current folder and always ends with "/";
// `DirLevel` counts the levels below the root, which nothing leaves.
class LibraryBrowser {
public:
    // Starts at the root: MelodyFolder = root.
    LibraryBrowser(MessageService& messages, QString& melodyFolder, const QString& root);

    QString& MelodyFolder;
    quint8 DirLevel = 0;

    static QString folderMark();    // "»"
    static QString parentEntry();   // "» .."
    static QString forbiddenCharacters();
    static bool isFolderEntry(const QString& entry) { return entry.startsWith(folderMark()); }
    // A name to give a melody: a plain file name that the list would neither show as a
    // folder nor hide (a leading ".").
    static bool isMelodyName(const QString& name);

    const QString& root() const { return m_root; }
    // Folders first in listing order (the parent entry first below the root), then the
    // melodies sorted. A folder that cannot be listed is reported.
    QStringList entries();
    // "..\Melodie\Canti\"
    QString pathLabel() const;
    static QString pathLabel(const QString& root, const QString& folder);

    enum class Activation { Nothing, Navigated, Melody };
    // The navigation half of "Play": a folder entry moves, a melody entry is to be loaded.
    Activation activate(const QString& entry);

    // Each returns true when the folder changed, so the list is to be refilled.
    bool makeFolder();
    bool remove(const QString& entry);
    bool rename(const QString& entry);

    // The file of a melody of the current folder, whatever the case of its ".mel".
    QString melodyPath(const QString& name) const;
    static QString melodyPathIn(const QString& folder, const QString& name);

    static bool IsFolderEmpty(const QString& path);
    // A name of the "*.mel" listing without its extension, in listing order.
    static QStringList melodyNames(const QString& folder, FileError& error);

private:
    void report(const FileError& error);

    MessageService& m_messages;
    QString m_root;
};
