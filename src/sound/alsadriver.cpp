/*
 * Plays an AudioSource through FluidSynth's ALSA output; no FluidSynth synthesizer is created
 * here. start() fills the settings and opens the driver, whose thread then runs callback(), which
 * has the source render straight into the driver's buffers. The source is only borrowed, so it
 * must outlive the playing.
 */
#include "alsadriver.h"

#include <fluidsynth.h>

namespace {
// Four 64-frame periods, so a key sounds about 4.3 ms of stamping plus 4 to 5.3 ms of
// buffer after it is pressed. (256-frame periods took 25 to 30 ms; three periods of 64
// dropped out.)
constexpr int kPeriod = 64;
constexpr int kPeriods = 4;
}

struct AlsaDriver::Fluid {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_audio_driver_t* driver = nullptr;
    ~Fluid()
    {
        // The driver goes before the settings it was created from, and its callbacks end with it.
        if (driver)
            delete_fluid_audio_driver(driver);
        delete_fluid_settings(settings);
    }
};

AlsaDriver::AlsaDriver(double rate, int periodFrames, const QString& device)
    : m_rate(rate)
    , m_period(periodFrames > 0 ? periodFrames : kPeriod)
    , m_device(device)
{
}

AlsaDriver::~AlsaDriver() = default;

AudioDriver::Start AlsaDriver::start(AudioSource& source)
{
    // Set before the driver exists, since its thread may call back before new_fluid_audio_driver2
    // returns.
    m_source = &source;
    m_fluid = std::make_unique<Fluid>();
    fluid_settings_t* settings = m_fluid->settings;
    fluid_settings_setnum(settings, "synth.sample-rate", m_rate);
    fluid_settings_setstr(settings, "audio.driver", "alsa");
    fluid_settings_setint(settings, "audio.period-size", m_period);
    fluid_settings_setint(settings, "audio.periods", kPeriods);
    if (!m_device.isEmpty())
        fluid_settings_setstr(settings, "audio.alsa.device", m_device.toLocal8Bit().constData());
    m_fluid->driver = new_fluid_audio_driver2(settings, &AlsaDriver::callback, this);
    if (!m_fluid->driver) {
        m_fluid.reset();
        return Start::Failed;
    }
    return Start::Started;
}

int AlsaDriver::callback(void* data, int len, int, float*[], int nout, float* out[])
{
    if (nout < 1 || len <= 0)
        return FLUID_OK;
    auto* self = static_cast<AlsaDriver*>(data);
    // With a single output buffer, both channel pointers name out[0].
    self->m_source->render(len, out[0], nout > 1 ? out[1] : out[0], self->m_source->now());
    return FLUID_OK;
}
