#pragma once

#include "audiodriver.h"
#include "streampolicy.h"

#include <memory>

class PulseOutput;

// The desktop's sound server (PulseAudio, or PipeWire's pulse protocol): a stream with a
// small buffer, asked for data on its own thread. Its frames are dated by when they are
// heard, as the server counts them, so the buffer's fill, its size and under-runs cannot
// move a note; and messages are stamped when the audio thread comes near them. A second
// after the last sound has died away the stream corks, and costs nothing until the next
// message. While every note comes a lead ahead the stream keeps a deep buffer (see
// StreamPolicy).
class ServerDriver final : public AudioDriver {
public:
    struct Options {
        int requestFrames = 0;   // the size of the stream's requests; 0: 64 frames
        int bufferFrames = 0;    // the whole buffer; 0: 6 ms
        double timeout = 1.5;    // seconds the server has to get the stream ready
    };

    ServerDriver(double rate, const Options& options);
    ~ServerDriver() override;

    Start start(AudioSource& source) override;
    QString name() const override { return QStringLiteral("pulseaudio"); }
    int periodFrames() const override { return m_period; }
    int latencyFrames() const override;
    double handOverLead() const override { return StreamPolicy::HandOverLead; }
    bool stampsAtRender() const override { return true; }
    bool wake() override;
    void resume() override;
    bool message(double now, double time, bool startsSound) override;
    bool deep() const override { return m_policy.deep(); }
    void setDeep(bool deep) override;
    int bufferFrames() const override;
    unsigned long underruns() const override;
    bool realtime() const override;

private:
    bool render(int frames, float* left, float* right, double ahead, bool first);

    const double m_rate;
    const int m_request;
    const int m_buffer;
    const double m_timeout;
    int m_period;
    StreamPolicy m_policy;
    AudioSource* m_source = nullptr;
    std::unique_ptr<PulseOutput> m_pulse;
};
