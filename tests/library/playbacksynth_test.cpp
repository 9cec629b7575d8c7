#include "sound/funzionimm.h"
#include "library/playbackengine.h"
#include "playbackfakes.h"
#include "recordingsound.h"
#include "soundingclock.h"
#include "synthaudio.h"
#include "sound/systemsound.h"

#include <gtest/gtest.h>

#include "heardrig.h"

#include <cmath>

namespace {

struct Note {
    const char* pitch;
    double hz;
};

TEST(PlaybackSynth, AMelodySoundsItsPitchesAtTheirOnsets)
{
    HeardRig rig;
    REQUIRE_SOUNDFONT(rig.sound.synth());
    rig.listen();
    SoundingClock& clock = rig.clock;
    SystemSound& sound = rig.sound;
    RecordingMessages& messages = rig.messages;
    FunzioniMM& mm = rig.mm;
    ASSERT_TRUE(mm.MidiOpen(-1));
    mm.ProgramChange(80);   // square lead: a steady tone with a strong fundamental
    FakeMelody melody;
    melody.speed = 60;
    const Note notes[] = {{"60", 261.6256}, {"64", 329.6276}, {"67", 391.9954}, {"72", 523.2511}, {"69", 440.0}};
    // Staccato quarters and halves: T 1000 and 2000 ms, sounding 250 and 500 ms.
    const char* durations[] = {"1", "2", "1", "1", "2"};
    for (size_t i = 0; i < std::size(notes); ++i)
        melody.add(QString::fromLatin1(notes[i].pitch), QString::fromLatin1(durations[i]), QStringLiteral("s"));
    FakeView view(clock);
    PlaybackEngine engine(mm, clock, melody, view);
    qint16 first = 0, last = qint16(std::size(notes) - 1);
    // The stream has run a moment, as in the program, so that it knows which frame plays
    // when; the first note is meant for one lead after the click.
    clock.pass(0.1);
    const double start = clock.now() + FunzioniMM::HandOverLead;
    engine.playClicked(first, last);
    clock.pass(0.5);
    ASSERT_TRUE(messages.texts.isEmpty());

    const double rate = sound.synth().sampleRate();
    const double latency = sound.synth().latencyFrames();
    const double scheduleMs[] = {0, 1000, 3000, 4000, 5000};
    for (size_t i = 0; i < std::size(notes); ++i) {
        const double expected = (start + scheduleMs[i] / 1000.0 - clock.start()) * rate + latency;
        const auto onset = onsetNear(clock.audio(), expected);
        ASSERT_TRUE(onset.has_value()) << "note " << i;
        EXPECT_GE(double(*onset), expected - 1.0) << "note " << i;
        EXPECT_LT(double(*onset), expected + double(kBlock) + 48.0) << "note " << i;
        const double hz = fundamentalHz(clock.audio(), *onset + size_t(0.1 * rate), size_t(0.1 * rate), rate);
        EXPECT_NEAR(cents(hz, notes[i].hz), 0.0, 3.0) << "note " << i << ": " << hz << " Hz";
    }
}

}
