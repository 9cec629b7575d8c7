#pragma once

#include "recordingsound.h"
#include "soundingclock.h"
#include "synthaudio.h"
#include "core/settings.h"
#include "sound/funzionimm.h"
#include "sound/systemsound.h"

// The program's services as a test that listens needs them: virtual time that renders the
// built-in synthesizer offline as it passes, recorded messages, the settings, and the sound
// routines over them. Call listen() first: it skips without a SoundFont.
struct HeardRig {
    SoundingClock clock;
    SystemSound sound{offline([this] { return clock.now(); })};
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};

    bool hasSoundFont() { return sound.synth().hasSoundFont(); }
    void listen() { clock.listenTo(sound.synth()); }
};
