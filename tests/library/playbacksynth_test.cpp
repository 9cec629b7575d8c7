#include "funzionimm.h"
#include "playbackengine.h"
#include "playbackfakes.h"
#include "recordingsound.h"
#include "synthaudio.h"
#include "systemsound.h"
#include "virtualclock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Virtual time that the synthesizer keeps up with: before time moves on to a deadline,
// the audio up to it is rendered, each period dated by its own first frame.
class RenderingClock final : public Clock {
public:
    RenderingClock(VirtualClock& inner, Renderer& renderer) : m_inner(inner), m_renderer(renderer) {}

    double now() const override { return m_inner.now(); }
    void sleepUntil(double deadline) override
    {
        renderTo(deadline);
        m_inner.sleepUntil(deadline);
    }
    void runEventsUntil(double deadline, const std::function<bool()>& done = {}) override
    {
        renderTo(deadline);
        m_inner.runEventsUntil(deadline, done);
    }
    double secondsSinceMidnight() const override { return m_inner.secondsSinceMidnight(); }

    // The synthesizer's clock: the period being rendered, else the program's time.
    double synthTime() const { return m_rendering ? m_renderTime : m_inner.now(); }
    void renderTo(double deadline)
    {
        m_rendering = true;
        while (double(m_renderer.out.size()) < deadline * m_renderer.engine.sampleRate()) {
            m_renderTime = double(m_renderer.out.size()) / m_renderer.engine.sampleRate();
            m_renderer.period();
        }
        m_rendering = false;
    }

private:
    VirtualClock& m_inner;
    Renderer& m_renderer;
    bool m_rendering = false;
    double m_renderTime = 0;
};

struct Note {
    const char* pitch;
    double hz;
};

TEST(PlaybackSynth, AMelodySoundsItsPitchesAtTheirOnsets)
{
    VirtualClock virtualClock;
    RenderingClock* clock = nullptr;
    SystemSound sound(offline([&] { return clock->synthTime(); }));
    REQUIRE_SOUNDFONT(sound.synth());
    Renderer renderer{sound.synth()};
    RenderingClock renderingClock(virtualClock, renderer);
    clock = &renderingClock;

    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm(settings, sound, sound, sound, renderingClock, messages);
    ASSERT_TRUE(mm.MidiOpen(-1));
    mm.ProgramChange(80);   // square lead: a steady tone with a strong fundamental
    FakeMelody melody;
    melody.speed = 60;
    const Note notes[] = {{"60", 261.6256}, {"64", 329.6276}, {"67", 391.9954}, {"72", 523.2511}, {"69", 440.0}};
    // Staccato quarters and halves: T 1000 and 2000 ms, sounding 250 and 500 ms.
    const char* durations[] = {"1", "2", "1", "1", "2"};
    for (size_t i = 0; i < std::size(notes); ++i)
        melody.add(QString::fromLatin1(notes[i].pitch), QString::fromLatin1(durations[i]), QStringLiteral("s"));
    FakeView view(virtualClock);
    PlaybackEngine engine(mm, renderingClock, melody, view);
    qint16 first = 0, last = qint16(std::size(notes) - 1);
    // The stream has run a moment, as in the program, so that it knows which frame plays
    // when; the first note is meant for one lead after the click.
    virtualClock.advance(0.1);
    renderingClock.renderTo(virtualClock.now());
    const double start = virtualClock.now() + FunzioniMM::HandOverLead;
    engine.playClicked(first, last);
    renderingClock.renderTo(virtualClock.now() + 0.5);
    ASSERT_TRUE(messages.texts.isEmpty());

    const double rate = sound.synth().sampleRate();
    const double latency = sound.synth().latencyFrames();
    const double scheduleMs[] = {0, 1000, 3000, 4000, 5000};
    for (size_t i = 0; i < std::size(notes); ++i) {
        const double expected = (start + scheduleMs[i] / 1000.0) * rate + latency;
        const auto onset = onsetNear(renderer.out, expected);
        ASSERT_TRUE(onset.has_value()) << "note " << i;
        EXPECT_GE(double(*onset), expected - 1.0) << "note " << i;
        EXPECT_LT(double(*onset), expected + double(kBlock) + 48.0) << "note " << i;
        const double hz = fundamentalHz(renderer.out, *onset + size_t(0.1 * rate), size_t(0.1 * rate), rate);
        EXPECT_NEAR(cents(hz, notes[i].hz), 0.0, 3.0) << "note " << i << ": " << hz << " Hz";
    }
}

}
