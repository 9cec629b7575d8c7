#pragma once

#include <QtGlobal>

// Decides when the synthesizer may stop rendering: nothing has sounded, been pending or
// been louder than `threshold` for `hangFrames` frames (the reverb's tail included).
class IdleDetector {
public:
    IdleDetector(qint64 hangFrames, float threshold);

    // Frames up to `endFrame` (exclusive) rendered; `busy`: something sounds or waits,
    // `peak`: their loudest sample.
    void rendered(qint64 endFrame, bool busy, float peak);
    // Something new arrives while the output stands still at `frame`.
    void wake(qint64 frame);

    bool idle() const { return m_end - m_lastSound >= m_hang; }
    // The first frame of the silence.
    qint64 silentSince() const { return m_lastSound; }

private:
    qint64 m_hang;
    float m_threshold;
    qint64 m_lastSound = 0;
    qint64 m_end = 0;
};
