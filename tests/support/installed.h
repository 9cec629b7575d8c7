#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

// What scripts/deps.sh installs (a SoundFont, the music font, Qt's SVG plugins): a test that
// needs it skips on a machine without it, and fails in CI, where the script has run.

inline bool ciInstalledEverything()
{
    const QByteArray ci = qgetenv("CI").toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

// The switch keeps an `else` after the macro from binding to its `if`.
#define REQUIRE_INSTALLED(present, what)                                                                               \
    switch (0)                                                                                                         \
    case 0:                                                                                                            \
    default:                                                                                                           \
        if (present) {                                                                                                 \
        } else if (ciInstalledEverything())                                                                            \
            GTEST_FAIL() << what << " is not installed, and CI installs it (scripts/deps.sh)";                         \
        else                                                                                                           \
            GTEST_SKIP() << what << " is not installed"

#define REQUIRE_SOUNDFONT(engine) REQUIRE_INSTALLED((engine).hasSoundFont(), "a General MIDI SoundFont")
