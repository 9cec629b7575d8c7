#pragma once

#include <QString>

// Where the program finds its data. Folder texts end with a separator.
namespace AppPaths {
// The executable's folder followed by "note/": "ap.mid", "rok.wav", "rko.wav".
QString soundFolder();
// The melody library "Melodie": beside the executable when that folder is writable,
// otherwise in the user's data folder (an installed copy). Created when missing.
QString libraryFolder();
QString libraryFolderFor(const QString& programFolder, const QString& userDataFolder);
}
