#pragma once

#include "audiodriver.h"

// No device: the caller renders, a period at a time, as an audio thread would, and the
// senders' time is, unless the engine is given a clock, what has been rendered. For the
// tests and the benchmarks.
class OfflineDriver final : public AudioDriver {
public:
    // periodFrames 0: 512 frames.
    OfflineDriver(double rate, int periodFrames = 0);
    // A maker for the engine's back ends.
    static AudioDriverMaker maker(int periodFrames = 0);

    Start start(AudioSource& source) override;
    int periodFrames() const override { return m_period; }
    int latencyFrames() const override { return periodLatency(m_period, m_rate); }
    bool keepsOwnTime() const override { return true; }

    // Renders the next frames (the buffers are overwritten), dated by the senders' clock.
    void render(int frames, float* left, float* right);

private:
    const double m_rate;
    const int m_period;
    AudioSource* m_source = nullptr;
};
