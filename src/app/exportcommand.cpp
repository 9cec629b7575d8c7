#include "exportcommand.h"

#include "library/exportedmelody.h"
#include "library/melodyfile.h"

#include <QTextStream>

namespace ExportCommand {

namespace {
const QString Option = QStringLiteral("--export");

// File messages carry CR LF between number and description; a terminal wants one line end.
QString forTerminal(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
}

bool requested(const QStringList& arguments)
{
    // Only the option is tested, so an incomplete command still reaches run() and gets the usage
    // text.
    return arguments.size() > 1 && arguments[1] == Option;
}

int run(const QStringList& arguments, QTextStream& errors)
{
    if (arguments.size() != 4 || !MelodyExport::formatOf(arguments[3])) {
        errors << "Uso: pentaro --export MELODIA.mel USCITA.mid|USCITA.musicxml\n";
        return 2;
    }
    MelodyFile melody;
    if (const QString problem = MelodyFormat::load(arguments[2], melody); !problem.isEmpty()) {
        errors << arguments[2] << ":\n" << forTerminal(problem) << '\n';
        return 1;
    }
    if (const QString problem = MelodyExport::write(melody, arguments[3]); !problem.isEmpty()) {
        errors << arguments[3] << ":\n" << forTerminal(problem) << '\n';
        return 1;
    }
    return 0;
}

}
