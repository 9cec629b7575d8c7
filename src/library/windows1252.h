#pragma once

#include <QByteArray>
#include <QString>

// Melody files are single-byte Windows-1252 text.
namespace Windows1252 {
QString decode(QByteArrayView bytes);
// Characters the set lacks become "?"; check with `canEncode` where that matters.
QByteArray encode(QStringView text);
bool canEncode(QStringView text);
}
