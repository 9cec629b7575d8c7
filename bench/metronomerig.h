#pragma once

// The real metronome panel on the real clock, sounding through the built-in synthesizer
// with every tick dated on its way: what both metronome benchmarks run.

#include "benchaudio.h"
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "metronome/metronomepanel.h"
#include "core/settings.h"
#include "sound/synthengine.h"

#include <QLabel>
#include <QScrollBar>

// Hi wood block: a dry stroke with a sharp attack.
inline constexpr qint16 kTickKey = 76;

struct MetronomeRig {
    explicit MetronomeRig(SynthEngine& synth)
        : sound(synth, [](quint32 m) { return (m & 0xFF) == 0x99 && ((m >> 16) & 0x7F) > 0; })
    {
        panel.initialiseDefaults();
        panel.show();
    }

    // Opens the output; one sound for every level, so that every onset looks the same.
    bool open(bool effects)
    {
        if (!mm.MidiOpen(-1))
            return false;
        if (!effects) {
            // Reverb and chorus sends of the percussion channel to zero: the tail would
            // otherwise fill the dark gap before each tick.
            mm.SendShortMessage(0xB9, 91, 0);
            mm.SendShortMessage(0xB9, 93, 0);
        }
        settings.MetroNoteA = settings.MetroNoteB = settings.MetroNoteC = kTickKey;
        return true;
    }
    // Sets the tempo; returns the beat interval.
    double setTempo(int tempo, bool doubled)
    {
        panel.findChild<QScrollBar*>(QStringLiteral("MetroTempoS"))->setValue(tempo);
        if (doubled)
            QMetaObject::invokeMethod(panel.findChild<QLabel*>(QStringLiteral("lblX12")), "clicked");
        return settings.BeatInterval;
    }
    // The metronome stops itself after this many ticks.
    void stopAfter(int beats)
    {
        sound.sent.reserve(size_t(beats));
        sound.onDated = [this, beats] {
            if (int(sound.sent.size()) == beats)
                QMetaObject::invokeMethod(&panel, &MetronomePanel::stop, Qt::QueuedConnection);
        };
    }

    SystemClock clock;
    Settings settings;
    DatedSynth sound;
    CountingMessages messages;
    FunzioniMM mm{settings, sound, sound, sound, clock, messages};
    MetronomePanel panel{settings, mm, clock};
};
