#pragma once

#include <QtGlobal>

#include <optional>

// Maps the monotonic time of the sending threads to the synthesizer's frame position.
// The audio thread reports the time at which each period starts (rendering, or being
// heard); a second-order delay-locked loop smooths the scheduling jitter of those
// reports and follows the drift between the sound card's clock and the system's.
class AudioClockSync {
public:
    struct Tuning {
        double bandwidthHz = 0.5;
        // Right after a restart the loop locks on at this bandwidth, narrowing to the
        // steady one with this time constant; 0: steady from the start.
        double lockBandwidthHz = 0;
        double lockSeconds = 0;
        // A report further than this from the prediction moves the estimate only as far
        // as this (seconds; 0: no limit): a burst of bad reports cannot make a step.
        double maxError = 0;
    };

    explicit AudioClockSync(double sampleRate, double bandwidthHz = 0.5);
    AudioClockSync(double sampleRate, Tuning tuning);

    // Audio thread: frames firstFrame..firstFrame+frames-1 start at `time`; a NaN time
    // (nothing known this period) carries the estimate on unchanged.
    void period(double time, qint64 firstFrame, int frames);

    // The output stood still and starts again, `frame` being the next to render at
    // `time`; the next report starts the estimate over.
    void anchor(double time, qint64 frame);
    // The same at the moment the output takes the first frames after standing still:
    // they are heard a little later, by as much as the reports after the earlier such
    // anchors showed.
    void anchorAtWrite(double time, qint64 frame);
    double writeDelay() const { return m_writeDelay.value_or(0.0); }

    bool valid() const { return m_valid; }
    // Estimated frame position that is starting to render at `time`.
    double frameAt(double time) const;
    // The inverse: when `frame` renders.
    double timeAt(double frame) const;
    double framesPerSecond() const { return 1.0 / m_secondsPerFrame; }

private:
    void restart(double time, qint64 firstFrame, int frames);
    // No report this period: the prediction goes on.
    void carryOn(qint64 firstFrame, int frames);
    void learnWriteDelay(double time, qint64 firstFrame);
    double bandwidth() const;

    double m_nominalRate;
    Tuning m_tuning;
    bool m_valid = false;
    bool m_anchored = false;
    double m_t0 = 0;   // filtered start time of the current period
    double m_t1 = 0;   // predicted start time of the next one
    qint64 m_f0 = 0;
    qint64 m_f1 = 0;
    double m_secondsPerFrame;
    double m_learntSecondsPerFrame = 0;   // kept from a long run, for the next restart
    double m_locking = 0;   // seconds reported since the last restart
    std::optional<double> m_farError;   // the last report's, when it was far off and alone
    std::optional<double> m_writtenAt;   // the last anchor at a write, until a report
    std::optional<double> m_writeDelay;  // from a write to its first frame heard, learnt
};
