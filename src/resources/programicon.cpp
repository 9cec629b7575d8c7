/*
 * Asks Qt's list of readable image formats before naming the embedded file.
 */
#include "programicon.h"

#include <QImageReader>

QIcon programIcon()
{
    if (!QImageReader::supportedImageFormats().contains("svg"))
        return {};
    return QIcon(QStringLiteral(":/pentaro.svg"));
}
