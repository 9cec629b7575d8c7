#pragma once

#include <QStringList>

class QTextStream;

// "pentaro --export IN.mel OUT.mid|OUT.musicxml": the melody file exported with no window.
namespace ExportCommand {
// The program's arguments ask for an export.
bool requested(const QStringList& arguments);
// Exports as the arguments say: 0 done, 1 the melody or the export file failed (the
// reason on `errors`), 2 the arguments are wrong.
int run(const QStringList& arguments, QTextStream& errors);
}
