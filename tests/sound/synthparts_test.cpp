// The pieces of the built-in synthesizer on their own: the wave mixer, the sequencer
// bridge and the intro player. FluidSynth runs without a SoundFont here: what is checked
// is timing and state, not sound.
#include "sound/introplayer.h"
#include "sound/sequencerbridge.h"
#include "sound/wavemixer.h"
#include "sound/wavesound.h"

#include <QFile>

#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::shared_ptr<const WaveSound> constantSound(float level, qint64 frames)
{
    auto sound = std::make_shared<WaveSound>();
    // Two samples make one frame, so 100 frames fill 200 samples. With every sample at the same
    // level, a mixed value shows directly which sound is heard and how far it has faded.
    sound->samples.assign(size_t(frames * 2), level);
    return sound;
}

// Plays one period as the mixer's caller would: a sound handed over is taken first and then mixed,
// since hand() alone leaves it pending. Both channel arguments point to the same buffer, and the
// tests expect the plain level there, 0.5 for a sound of 0.5, not the sum of two channels.
std::vector<float> mixed(WaveMixer& mixer, qint64 first, int frames)
{
    std::vector<float> out(size_t(frames), 0.0f);
    mixer.takePending(first);
    mixer.mix(first, frames, out.data(), out.data());
    return out;
}

TEST(WaveMixer, StartsOnItsOwnFrameAndEndsWithTheSound)
{
    WaveMixer mixer;
    mixer.hand(constantSound(0.5f, 100), 1030);
    EXPECT_TRUE(mixer.hasPending());
    // The period starts at frame 1024 and the sound at 1030, so it fills indices 6 to 105.
    const auto out = mixed(mixer, 1024, 256);
    EXPECT_FALSE(mixer.hasPending());
    EXPECT_EQ(out[5], 0.0f) << "the frame before its start";
    EXPECT_EQ(out[6], 0.5f) << "sample-exact start";
    EXPECT_EQ(out[105], 0.5f);
    EXPECT_EQ(out[106], 0.0f) << "the sound is 100 frames long";
    EXPECT_FALSE(mixer.sounding());
}

TEST(WaveMixer, ANewSoundCutsThePreviousOneWithAShortFade)
{
    WaveMixer mixer;
    mixer.hand(constantSound(1.0f, 10000), 0);
    mixed(mixer, 0, 256);
    // Frame 300 is index 44 of the period that starts at 256. The old sound does not wait for it:
    // its fade runs from index 0, which is why index 43 is already 43 steps down.
    mixer.hand(constantSound(0.25f, 10000), 300);
    const auto out = mixed(mixer, 256, 256);
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "the old sound until the period that takes the new one";
    EXPECT_LT(out[44], 1.0f) << "fading";
    EXPECT_FLOAT_EQ(out[43], 1.0f - 43.0f / WaveMixer::FadeFrames);
    EXPECT_FLOAT_EQ(out[WaveMixer::FadeFrames + 10], 0.25f) << "only the new sound once the fade is over";
    EXPECT_TRUE(mixer.sounding());
}

// A bare synthesizer for one test. The settings have to be complete before the synthesizer is made
// from them, and must outlive it, hence the creation in the constructor's body and the order of
// deletion.
struct Fluid {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    Fluid()
    {
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        synth = new_fluid_synth(settings);
    }
    ~Fluid()
    {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    int pitchBend(int channel) const
    {
        // Bends run from 0 to 16383 with 8192 as the centre, so -1 left in place by a failed query
        // cannot pass for one.
        int value = -1;
        fluid_synth_get_pitch_bend(synth, channel, &value);
        return value;
    }
};

// Packs a pitch bend with the status in the lowest byte, then the low and the high seven bits of
// the value. For channel 0 and 1000, which is 7 * 128 + 104, that gives 0x0768E0.
quint32 bend(int channel, int value)
{
    return quint32(0xE0 + channel) | quint32(value & 0x7F) << 8 | quint32(value >> 7) << 16;
}

TEST(SequencerBridge, AMessageTakesEffectAtTheBlockOfItsStamp)
{
    Fluid fluid;
    SequencerBridge bridge(fluid.synth);
    ASSERT_TRUE(bridge.setMessage(bend(0, 1000)));
    bridge.queue(100);
    EXPECT_TRUE(bridge.waiting());
    // Frame 100 lies between the two dispatches: the first leaves the message waiting, the second
    // applies it.
    bridge.dispatch(64);
    EXPECT_EQ(fluid.pitchBend(0), 8192) << "not yet at frame 64";
    bridge.dispatch(128);
    EXPECT_EQ(fluid.pitchBend(0), 1000);
    EXPECT_FALSE(bridge.waiting());
    EXPECT_EQ(bridge.late(), 0u);
}

TEST(SequencerBridge, KeepsTheOrderOfSendingAndCountsLateMessages)
{
    Fluid fluid;
    SequencerBridge bridge(fluid.synth);
    bridge.dispatch(0);
    bridge.dispatch(64);
    // Two messages for the same moment, and a later one stamped earlier: sent order wins.
    bridge.setMessage(bend(1, 100));
    bridge.queue(200);
    bridge.setMessage(bend(1, 200));
    bridge.queue(200);
    bridge.setMessage(bend(1, 300));
    bridge.queue(150);
    // By stamp the last message would be the bend to 200; in sent order it is the one stamped 150,
    // so 300 remains.
    bridge.dispatch(256);
    EXPECT_EQ(fluid.pitchBend(1), 300);
    // One for a frame already dispatched sounds at the next block and is counted.
    bridge.setMessage(bend(2, 400));
    bridge.queue(100);
    // The count rises on queueing, before the next dispatch. It is 1, not 2: the message stamped
    // 150 went out of order but was still ahead of frame 64, the last one dispatched by then.
    EXPECT_EQ(bridge.late(), 1u);
    bridge.dispatch(320);
    EXPECT_EQ(fluid.pitchBend(2), 400);
    EXPECT_FALSE(bridge.setMessage(0xF8)) << "a real-time byte is no channel message";
}

TEST(SequencerBridge, RemembersThePrograms)
{
    Fluid fluid;
    SequencerBridge bridge(fluid.synth);
    bridge.setMessage(0x10C0);   // channel 1, program 16
    bridge.queue(0);
    bridge.setMessage(0x05C9);   // channel 10, program 5
    bridge.queue(0);
    bridge.dispatch(64);
    EXPECT_EQ(bridge.programs()[0], 16);
    // The status byte numbers channels from 0, so 0xC9 lands at index 9.
    EXPECT_EQ(bridge.programs()[9], 5);
    bridge.setMessage(0xFF);   // system reset
    bridge.queue(100);
    bridge.dispatch(128);
    EXPECT_EQ(bridge.programs()[0], 0);
}

// Returns empty data when the file cannot be opened; the test asserts on that first, so a missing
// file is not mistaken for a player that refuses good data.
QByteArray introData()
{
    QFile file(QStringLiteral(PENTARO_SOURCE_DIR "/data/note/ap.mid"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(IntroPlayer, OpensOnlyMidiDataAndLeavesTheChannelsAsTheProgramSetThem)
{
    Fluid fluid;
    IntroPlayer intro(fluid.synth);
    const std::array<int, 16> programs{};
    EXPECT_FALSE(intro.open(QByteArray("RIFF....WAVEfmt "), programs));
    EXPECT_FALSE(intro.isOpen());
    EXPECT_FALSE(intro.start());

    const QByteArray data = introData();
    ASSERT_FALSE(data.isEmpty());
    ASSERT_TRUE(intro.open(data, programs));
    ASSERT_TRUE(intro.start());
    EXPECT_TRUE(intro.playing());
    // Moves the bend off its centre, so that 8192 after close() can only come from a reset.
    fluid_synth_pitch_bend(fluid.synth, 0, 3000);   // as a tune may leave a channel
    intro.close(programs);
    EXPECT_FALSE(intro.isOpen());
    EXPECT_FALSE(intro.playing());
    EXPECT_EQ(fluid.pitchBend(0), 8192) << "the channels are reset";
}

}
