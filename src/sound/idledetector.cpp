/*
 * Keeps two frame marks, the end of the rendered output and the last sound, whose distance decides
 * idleness.
 */
#include "idledetector.h"

IdleDetector::IdleDetector(qint64 hangFrames, float threshold)
    : m_hang(hangFrames)
    , m_threshold(threshold)
{
}

void IdleDetector::rendered(qint64 endFrame, bool busy, float peak)
{
    m_end = endFrame;
    if (busy || peak > m_threshold)
        m_lastSound = endFrame;
}

void IdleDetector::wake(qint64 frame)
{
    // Both marks move together, so the hang is counted afresh from here.
    m_end = frame;
    m_lastSound = frame;
}
