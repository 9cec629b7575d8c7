#pragma once

#include "core/inputhold.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

class Clock;
class FunzioniMM;

// The melody as the player reads it; the composer implements it over its model.
class PlaybackMelody {
public:
    virtual ~PlaybackMelody() = default;
    // NoteString is empty.
    virtual bool isEmpty() const = 0;
    // Nt.
    virtual int eventCount() const = 0;
    virtual QString pitchItem(int event) const = 0;
    // The duration item read back as a number; none when it is not one.
    virtual std::optional<double> duration(int event) const = 0;
    virtual QString attribute(int event) const = 0;
    virtual int tempo() const = 0;
    // nn of a pitch.
    virtual QString pitchName(qint16 pitch) const = 0;
};

// What the player shows and asks of the composer window.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    virtual void setPlayCaption(const QString& caption) = 0;   // cmdPlay
    virtual void setCancEnabled(bool enabled) = 0;              // cmdCanc
    virtual void showPlayedNumber(const QString& text) = 0;     // lblNe
    virtual void showPlayedName(const QString& text) = 0;       // lblPnn, repainted at once
    virtual void HighlightKey(int keyIndex, bool on) = 0;       // 0..59
    virtual void focusPlay() = 0;
    virtual bool loopTicked() const = 0;                        // chekLoop
    virtual bool stepMode() const = 0;
    // Clears StepMode and hides the editing panel.
    virtual void leaveStepMode() = 0;
};

// How one event sounds: the rule table, with the values carried over from the event
// before for an attribute that is not one of the five letters.
struct EventSound {
    bool sounds = true;
    qint16 velocity = 100;
    int soundingMs = 0;
    int silenceMs = 0;
};

namespace PlaybackRules {
constexpr int GapMs = 30;
constexpr int KeyLow = 36;
constexpr int KeyHigh = 95;

// T: the whole part of 60 / tempo × d × 1000, in that order.
int eventMs(double duration, int tempo);
// `carried` holds the previous event's values and is updated; a negative silence is zero.
EventSound apply(const QString& attribute, int eventMs, EventSound& carried);
// A text as a 16-bit integer: the nearest whole number, halves to the even one; none
// for an empty text, a text that is not a number or one beyond the 16-bit range.
std::optional<qint16> toInteger16(const QString& text);

// One event as the player takes it. An event that is not playable (a hand-edited file's
// item that no event should hold) is left out and takes no time.
struct Step {
    bool playable = false;
    qint16 pitch = 0;
    EventSound sound;
};
// `carried` as for apply, updated only by a playable event.
Step step(const PlaybackMelody& melody, int event, EventSound& carried);
}

// A note of one pass, in milliseconds from the pass's start.
struct ScheduledNote {
    int event;
    qint16 key;
    qint16 velocity;
    qint64 onMs;
    qint64 offMs;
};

// What one pass over first..last sounds when the player keeps its deadlines.
struct PlaybackSchedule {
    std::vector<ScheduledNote> notes;
    qint64 lengthMs = 0;
    // A note too short to sound ends the playing there.
    bool cutShort = false;
};
PlaybackSchedule playbackSchedule(const PlaybackMelody& melody, int first, int last);

// The composer's player. Runs on the one user-interface thread: each event's sounds are
// placed on absolute deadlines, handed over the output's lead ahead and stamped
// with them, and between deadlines the window keeps handling events; what the student
// does that starts or stops playing is held until the next event boundary, one lead
// before the event's deadline, so the sounding note always finishes. Keys and labels
// change at the deadlines themselves.
class PlaybackEngine {
public:
    PlaybackEngine(FunzioniMM& mm, Clock& clock, const PlaybackMelody& melody, PlaybackView& view);

    // Plays the events first..last. Both are read through their references: last after
    // every event, first at the start of every pass. Entered while playing: stops.
    void PlayRange(const qint16& first, const qint16& last);

    // cmdPlay: leaves step mode, enables cmdCanc, then PlayRange(first, last).
    void playClicked(const qint16& first, const qint16& last);
    // "Play (ritardo 3 Sec.)": three seconds with no input, then as playClicked.
    void playDelayedClicked(const qint16& first, const qint16& last);
    // Runs `action` now, or at the next event boundary while a note is under way.
    void atBoundary(std::function<void()> action);

    bool Play() const { return m_play; }
    bool Cka() const { return m_cka; }
    void toggleCka() { m_cka = !m_cka; }   // lblNt double click
    bool betweenBoundaries() const { return m_input && m_input->held(); }

    static constexpr double DelaySeconds = 3.0;
    // A boundary reached later than this (the thread was held up at it) starts the
    // schedule again there instead of hurrying the following events.
    static constexpr double LateLimit = 0.05;

private:
    // What the student gives during a note waits in the hold of the playback under way;
    // one started from it holds its own notes' input and lets it through at its own
    // boundaries, before the rest of what waited for the one around it.
    static constexpr int PlayEntry = 1;
    // During a note an entry that starts or stops playing waits for the boundary.
    bool heldForBoundary(std::function<void()> entry);
    void holdForNote();
    void boundary();
    void closing();
    // Lets events through until the deadline, changing keys and labels on the way as
    // they fall due.
    void waitUntil(double deadline);
    void showAt(double deadline, std::function<void()> show);
    // The shows still due, then the closing.
    void finish();

    FunzioniMM& m_mm;
    Clock& m_clock;
    const PlaybackMelody& m_melody;
    PlaybackView& m_view;
    bool m_play = false;
    bool m_cka = false;
    InputHold* m_input = nullptr;   // the innermost playback's
    struct Show {
        double at;
        std::function<void()> show;
    };
    std::vector<Show> m_shows;   // in the order of their deadlines
};
