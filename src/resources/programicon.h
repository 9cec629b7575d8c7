#pragma once

#include <QIcon>

// Pentaro's own icon, the one its desktop entry shows; empty when Qt has no SVG reader
// (the libqt6svg6 plugins), so the windows then simply carry the desktop's default.
QIcon programIcon();
