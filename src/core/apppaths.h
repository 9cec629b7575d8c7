#pragma once

#include <QString>

// Where the program finds its data. Folder texts end with a separator.
namespace AppPaths {
// The folder that holds "note/" and "help/": the executable's own folder, or, for an
// installed copy, "../share/pentaro" beside its "bin" folder.
QString dataFolder();
QString dataFolderFor(const QString& programFolder);
// True when the data lives apart from the executable (an installed copy).
bool isInstalled();
// The data folder followed by "note/": "ap.mid", "rok.wav", "rko.wav".
QString soundFolder();
// The data folder followed by "help/": the help pages.
QString helpFolder();
// The melody library "Melodie": beside the executable when that folder is writable,
// otherwise (and always for an installed copy) in the user's data folder. Created when missing.
QString libraryFolder();
QString libraryFolderFor(const QString& programFolder, const QString& userDataFolder);
}
