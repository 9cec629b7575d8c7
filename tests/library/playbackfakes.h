/*
 * Gives a playback engine a melody held in memory and a view that logs, so a test can run playback
 * without any window and inspect it afterwards. A test fills the melody with add(), hands both
 * objects to the engine, lets the clock run and then reads the log through whats() or when(). The
 * view keeps a reference to the test's clock, so the clock has to outlive it.
 */
#pragma once

#include "core/clock.h"
#include "core/pitch.h"
#include "library/playbackengine.h"
#include "core/textformat.h"

#include <QStringList>

#include <vector>

// A melody given as its three lists; durations read with either decimal separator.
struct FakeMelody final : PlaybackMelody {
    QStringList pitches, durations, attributes;
    int speed = 60;

    // Appends to all three lists at once, which keeps them the same length, and returns the melody
    // so that calls can be chained.
    FakeMelody& add(const QString& pitch, const QString& duration, const QString& attribute)
    {
        pitches << pitch;
        durations << duration;
        attributes << attribute;
        return *this;
    }
    bool isEmpty() const override { return pitches.isEmpty(); }
    int eventCount() const override { return int(pitches.size()); }
    QString pitchItem(int i) const override { return pitches.value(i); }
    // value(i) yields an empty string for an index outside the list, so numberFromText gets empty
    // text there instead of the access failing.
    std::optional<double> duration(int i) const override { return numberFromText(durations.value(i)); }
    QString attribute(int i) const override { return attributes.value(i); }
    int tempo() const override { return speed; }
    QString pitchName(qint16 pitch) const override
    {
        if (pitch == 0)
            return QStringLiteral("P");
        // Names exist for 36 to 95 inclusive; 35 and 96 already give an empty string, while 0 was
        // handled above.
        return pitch >= 36 && pitch <= 95 ? chromaticName(pitch) : QString();
    }
};

// Records what the player shows, with the time, as "what value" lines.
struct FakeView final : PlaybackView {
    explicit FakeView(const Clock& c) : clock(c) {}

    struct Entry {
        double time;
        QString what;
    };
    const Clock& clock;
    std::vector<Entry> log;
    bool loop = false;
    bool step = false;
    QString caption = QStringLiteral("Play");
    QString ne, pnn;
    bool cancEnabled = true;

    void note(const QString& what) { log.push_back({clock.now(), what}); }
    void setPlayCaption(const QString& c) override { caption = c, note(QStringLiteral("caption ") + c); }
    void setCancEnabled(bool e) override { cancEnabled = e, note(e ? QStringLiteral("canc on") : QStringLiteral("canc off")); }
    void showPlayedNumber(const QString& t) override { ne = t, note(QStringLiteral("ne ") + t); }
    void showPlayedName(const QString& t) override { pnn = t, note(QStringLiteral("pnn ") + t); }
    void HighlightKey(int k, bool on) override { note(QStringLiteral("key %1 %2").arg(k).arg(on ? "on" : "off")); }
    void focusPlay() override { note(QStringLiteral("focus")); }
    bool loopTicked() const override { return loop; }
    bool stepMode() const override { return step; }
    void leaveStepMode() override { step = false, note(QStringLiteral("leave step")); }

    QStringList whats() const
    {
        QStringList out;
        for (const Entry& e : log)
            out << e.what;
        return out;
    }
    // When `what` was first shown at or after `from`; -1 if never.
    double when(const QString& what, double from = 0) const
    {
        // Entries stand in call order, so the first match is the earliest. The text must match
        // whole, as in "key 60 on".
        for (const Entry& e : log)
            if (e.what == what && e.time >= from)
                return e.time;
        return -1;
    }
};
