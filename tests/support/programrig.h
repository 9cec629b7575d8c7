#pragma once

#include "sound/funzionimm.h"
#include "recordingsound.h"
#include "core/settings.h"
#include "virtualclock.h"

// The program's services as a window test needs them: virtual time, recorded sound,
// messages and help, the settings, and the sound routines over them.
struct ProgramRig {
    VirtualClock clock;
    RecordingSound sound{clock};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    RecordingHelp help;
};
