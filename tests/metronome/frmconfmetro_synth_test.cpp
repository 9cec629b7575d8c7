#include "metronome/frmconfmetro.h"
#include "sound/funzionimm.h"
#include "recordingsound.h"
#include "core/settings.h"
#include "soundingclock.h"
#include "synthaudio.h"
#include "sound/systemsound.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "heardrig.h"

namespace {

// The dialog's Test on the built-in synthesizer, heard: every letter of the pattern ticks
// at its beat, 0.8 s apart, each one loud.
TEST(FrmConfMetroSynth, TestSoundsEveryLetterAtItsBeat)
{
    HeardRig rig;
    REQUIRE_SOUNDFONT(rig.sound.synth());
    rig.listen();
    SoundingClock& clock = rig.clock;
    SystemSound& sound = rig.sound;
    Settings& settings = rig.settings;
    RecordingMessages& messages = rig.messages;
    FunzioniMM& mm = rig.mm;
    ASSERT_TRUE(mm.MidiOpen(-1));
    // The stream has run a moment, as in the program, so that it knows which frame plays when.
    clock.pass(0.1);

    FrmConfMetro dialog(settings, mm);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("txtPattern"))->setText(QStringLiteral("abc"));
    const double start = clock.now();
    dialog.findChild<QPushButton*>(QStringLiteral("cmdTest"))->click();
    clock.pass(0.6);
    ASSERT_TRUE(messages.texts.isEmpty());

    const double rate = sound.synth().sampleRate();
    const double latency = sound.synth().latencyFrames();
    for (int beat = 1; beat <= 3; ++beat) {
        const double expected = (start + 0.8 * beat - clock.start()) * rate + latency;
        const auto onset = onsetNear(clock.audio(), expected);
        ASSERT_TRUE(onset.has_value()) << "tick " << beat << " is silent";
        EXPECT_GE(double(*onset), expected - 1.0) << "tick " << beat;
        EXPECT_LT(double(*onset), expected + double(kBlock) + 48.0) << "tick " << beat;
        EXPECT_GT(peak(clock.audio(), *onset, *onset + size_t(0.05 * rate)), 0.05f) << "tick " << beat;
        // Nothing sounded between the beats but the tail of the tick before.
        const size_t quietFrom = size_t(expected - 0.4 * rate);
        EXPECT_LT(peak(clock.audio(), quietFrom, size_t(expected) - 2 * kBlock), 0.02f) << "before tick " << beat;
    }
}

}
