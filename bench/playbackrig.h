#pragma once

// The composer's player on the real clock, sounding through the built-in synthesizer
// with every note-on dated on its way: what the benchmarks that play a melody run.

#include "benchaudio.h"
#include "benchmelody.h"
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "library/playbackengine.h"
#include "core/settings.h"
#include "sound/synthengine.h"

#include <vector>

struct PlaybackRig {
    PlaybackRig(SynthEngine& synth, int events, int tempo)
        : sound(synth, [](quint32 m) { return (m & 0xFF) == 0x90 && ((m >> 16) & 0x7F) > 0; })
        , notes(melody(events))
        , model(notes, tempo)
    {
    }

    // Opens the output, its channel a woodblock (a dry stroke with a sharp attack at every
    // pitch) with no reverb or chorus: their tails would fill the silence before each note.
    bool open()
    {
        if (!mm.MidiOpen(-1))
            return false;
        mm.ProgramChange(115);
        mm.SendShortMessage(0xB0, 91, 0);
        mm.SendShortMessage(0xB0, 93, 0);
        return true;
    }
    void play() { player.playClicked(0, qint16(notes.size() - 1)); }

    SystemClock clock;
    Settings settings;
    DatedSynth sound;
    CountingMessages messages;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    const std::vector<Event> notes;
    BenchMelody model;
    SilentView view;
    PlaybackEngine player{mm, clock, model, view};
};
