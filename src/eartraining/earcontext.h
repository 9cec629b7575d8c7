#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

class FunzioniMM;
struct Settings;

// What the drills show on the window's keyboard.
class EarKeyboard {
public:
    virtual ~EarKeyboard() = default;
    // Lights (pressed) or clears the key of a MIDI note.
    virtual void ShowKey(int note, bool pressed) = 0;
    virtual void ShowMarker(int key, bool shown) = 0;
    virtual void ClearMarkers() = 0;
};

// The score the three drills share: two 16-bit counters, the percentage, the light of the
// last answer.
class EarScore {
public:
    enum class Light { None, Right, Wrong };

    void reset();
    void RecordAnswer(bool right);
    qint16 right() const { return m_right; }
    qint16 wrong() const { return m_wrong; }
    // "0" until the first answer, then the ratio as "0.00%" in the user's locale.
    QString percentText() const;
    Light light() const { return m_light; }
    void clearLight() { m_light = Light::None; }

private:
    qint16 m_right = 0;
    qint16 m_wrong = 0;
    bool m_answered = false;
    Light m_light = Light::None;
};

// What the three drills share of the window: the sound routines, the keyboard, the score
// and the prompt line, the exercise menu, the close button and the help topic.
struct EarContext {
    EarContext(FunzioniMM& mm, EarKeyboard& keyboard);

    Settings& settings() const;
    // Waits until `deadline` on the program's clock, letting window events through.
    void waitUntil(double deadline) const;
    // Waits until a message meant for `deadline` is to be handed over, one lead ahead.
    void waitToHandOver(double deadline) const;
    // The first moment that a note handed over now is in time for.
    double soonest() const;
    double now() const;
    void message(const QString& text) const;

    // The drills' notes on channel 1. They pass through here so the window knows which
    // pitches the drills hold: a MIDI key let go must not end a drill's note of its pitch.
    void noteOn(int key, int velocity);
    void noteOnAt(int key, int velocity, double time);
    void noteOff(int key);
    void noteOffAt(int key, double time);
    void playTrainingNote(qint16 note);
    void playTrainingNoteAt(qint16 note, double time);
    // A drill's note of this MIDI key has been handed over and not yet ended.
    bool sounds(int key) const;

    FunzioniMM& mm;
    EarKeyboard& keyboard;
    EarScore score;
    QString prompt;
    bool exerciseMenuEnabled = true;
    bool esciVisible = true;
    int helpTopic = 3;
    // Shows the drills' state on screen before a wait, so the window reads right while
    // the notes sound.
    std::function<void()> refresh;

private:
    void trainingNote(qint16 note, const double* time);

    std::array<bool, 128> m_sounding{};
    bool m_trainingNoteSounds = false;   // the training note, LastNote + 36
};

namespace EarTexts {
inline const QString kFirstLimit = QStringLiteral("Scegli la nota inferiore dell'intervallo");
inline const QString kSecondLimit = QStringLiteral("Scegli la nota superiore dell'intervallo");
inline const QString kReference = QStringLiteral("Scegli la nota di riferimento e premi Start");
inline const QString kReset = QStringLiteral("Reimposta l'intervallo");
}

namespace EarColours {
inline const QColor kStart{128, 255, 128};
inline const QColor kStop{255, 192, 128};   // the prompt line's colour
inline const QColor kAvailable{128, 255, 128};
inline const QColor kExcluded{255, 0, 0};
}
