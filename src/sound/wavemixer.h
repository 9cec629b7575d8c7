#pragma once

#include <QtGlobal>

#include <memory>

struct WaveSound;

// The wave voice of the built-in synthesizer: one sound at a time, mixed into the output
// from its own start frame, sample-exact. A new sound cuts the one playing, which fades
// out over a few frames instead of clicking. Not locked: the engine hands sounds over
// under its event lock and mixes them on the audio thread.
class WaveMixer {
public:
    static constexpr int FadeFrames = 96;

    // `sound` is to start at `start`, cutting whatever plays then; it waits for the audio
    // thread's next period (a later hand-over replaces it).
    void hand(std::shared_ptr<const WaveSound> sound, qint64 start);
    bool hasPending() const { return m_hasPending; }

    // Audio thread, under the same lock as hand(): the period starting at `first` takes
    // the waiting sound over.
    void takePending(qint64 first);
    // Audio thread: adds frames first..first+frames-1 of the voices to the buffers
    // (`right` may be `left` for a mono mix).
    void mix(qint64 first, int frames, float* left, float* right);
    bool sounding() const { return m_playing.sound || m_fading.sound; }

private:
    struct Voice {
        std::shared_ptr<const WaveSound> sound;
        qint64 start = 0;
        qint64 fadeStart = -1;   // cut: fading out from this frame
    };
    static void mixVoice(Voice& voice, bool fading, qint64 first, int frames, float* left, float* right);

    Voice m_playing;
    Voice m_fading;
    Voice m_pending;
    bool m_hasPending = false;
};
