#pragma once

#include <QtGlobal>

// Maps the monotonic time of the sending threads to the synthesizer's frame position.
// The audio thread reports the time at which each period starts rendering; a
// second-order delay-locked loop smooths the scheduling jitter of those reports and
// follows the drift between the sound card's clock and the system's.
class AudioClockSync {
public:
    explicit AudioClockSync(double sampleRate, double bandwidthHz = 0.5);

    // Audio thread: frames firstFrame..firstFrame+frames-1 start rendering at `time`.
    void period(double time, qint64 firstFrame, int frames);

    // The output stood still and starts again, `frame` being the next to render at
    // `time`; the next report starts the estimate over.
    void anchor(double time, qint64 frame);

    bool valid() const { return m_valid; }
    // Estimated frame position that is starting to render at `time`.
    double frameAt(double time) const;
    // The inverse: when `frame` renders.
    double timeAt(double frame) const;
    double framesPerSecond() const { return 1.0 / m_secondsPerFrame; }

private:
    void restart(double time, qint64 firstFrame, int frames);

    double m_nominalRate;
    double m_bandwidth;
    bool m_valid = false;
    bool m_anchored = false;
    double m_t0 = 0;   // filtered start time of the current period
    double m_t1 = 0;   // predicted start time of the next one
    qint64 m_f0 = 0;
    qint64 m_f1 = 0;
    double m_secondsPerFrame;
};
