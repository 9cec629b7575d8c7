/*
 * Moves a handed-over sound from the pending slot to the playing one, and the sound it cuts to the
 * fading one, then adds both voices to the output. takePending() has to run before mix() for a new
 * sound to be heard in that period.
 */
#include "wavemixer.h"

#include "wavesound.h"

#include <algorithm>

void WaveMixer::hand(std::shared_ptr<const WaveSound> sound, qint64 start)
{
    m_pending.sound = std::move(sound);
    m_pending.start = start;
    m_pending.fadeStart = -1;
    // The flag is separate from the pointer: a null sound also counts as pending, and taking it
    // over just cuts the one playing.
    m_hasPending = true;
}

void WaveMixer::takePending(qint64 first)
{
    if (!m_hasPending)
        return;
    if (m_playing.sound) {
        m_fading = std::move(m_playing);
        m_fading.fadeStart = std::max(first, m_fading.start);
    }
    m_playing = std::move(m_pending);
    m_pending = {};
    m_hasPending = false;
}

void WaveMixer::mix(qint64 first, int frames, float* left, float* right)
{
    mixVoice(m_fading, true, first, frames, left, right);
    mixVoice(m_playing, false, first, frames, left, right);
}

void WaveMixer::mixVoice(Voice& voice, bool fading, qint64 first, int frames, float* left, float* right)
{
    if (!voice.sound)
        return;
    const float* samples = voice.sound->samples.data();
    const qint64 length = voice.sound->frames();
    for (int i = 0; i < frames; ++i) {
        const qint64 offset = first + i - voice.start;
        if (offset < 0)
            continue;
        float gain = 1.0f;
        if (fading) {
            const qint64 faded = first + i - voice.fadeStart;
            if (faded >= FadeFrames) {
                voice.sound.reset();
                return;
            }
            // Linear ramp over 96 frames: the gain is 1 at frame 0 of the fade, 0.5 at frame 48
            // and about 0.01 at frame 95.
            gain = faded < 0 ? 1.0f : 1.0f - float(faded) / FadeFrames;
        }
        if (offset >= length) {
            voice.sound.reset();
            return;
        }
        left[i] += gain * samples[offset * 2];
        // In a mono mix both pointers name one buffer, and a second add would put two samples into
        // the same frame.
        if (right != left)
            right[i] += gain * samples[offset * 2 + 1];
    }
}
