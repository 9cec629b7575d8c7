#pragma once

#include "audiodriver.h"

#include <QString>

#include <memory>

// ALSA straight, through FluidSynth's own audio driver, when no sound server answers: a
// thread renders each period as the card asks for it, dated by when it renders. Silence
// still renders, without synthesis.
class AlsaDriver final : public AudioDriver {
public:
    // periodFrames 0: 64 frames; an empty device: ALSA's default one.
    AlsaDriver(double rate, int periodFrames, const QString& device);
    ~AlsaDriver() override;

    Start start(AudioSource& source) override;
    QString name() const override { return QStringLiteral("alsa"); }
    int periodFrames() const override { return m_period; }
    int latencyFrames() const override { return periodLatency(m_period, m_rate); }

private:
    static int callback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

    struct Fluid;
    const double m_rate;
    const int m_period;
    const QString m_device;
    AudioSource* m_source = nullptr;
    std::unique_ptr<Fluid> m_fluid;
};
