/*
 * Generates a repeatable sequence of events and puts it behind the interfaces of the playback
 * engine. The melody object reads the events in place by index, while the view discards what it is
 * told to display and leaves the loop answer to the benchmark.
 */
#pragma once

// A melody and a player's view for the benchmarks that play one.

#include "library/playbackengine.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct Event {
    int pitch;
    double duration;
    const char* attribute;
};

// Quarters, eighths, dotted and half notes in every articulation, a rest now and then.
inline std::vector<Event> melody(int events)
{
    const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 74};
    const double durations[] = {1, 0.5, 0.5, 1.5, 0.5, 1, 2, 0.5, 1};
    const char* attributes[] = {"n", "s", "t", "a", "n", "s", "n", "t"};
    std::vector<Event> out;
    // Pitch and duration both cycle by 9, so a pitch keeps its duration, while the articulations
    // cycle by 8 and shift against them. Events 12, 25 and so on are rests: pitch 0, attribute
    // "p", but a length of their own, 1.5 for event 12.
    for (int i = 0; i < events; ++i) {
        const bool rest = i % 13 == 12;
        out.push_back({rest ? 0 : pitches[i % 9], durations[i % 9], rest ? "p" : attributes[i % 8]});
    }
    return out;
}

class BenchMelody final : public PlaybackMelody {
public:
    BenchMelody(const std::vector<Event>& events, int tempo) : m_events(events), m_tempo(tempo) {}
    bool isEmpty() const override { return m_events.empty(); }
    int eventCount() const override { return int(m_events.size()); }
    QString pitchItem(int i) const override { return QString::number(m_events[size_t(i)].pitch); }
    std::optional<double> duration(int i) const override { return m_events[size_t(i)].duration; }
    QString attribute(int i) const override { return QString::fromLatin1(m_events[size_t(i)].attribute); }
    int tempo() const override { return m_tempo; }
    QString pitchName(qint16) const override { return {}; }

private:
    // A reference, not a copy: the vector must outlive this object, so a temporary must not be
    // passed in.
    const std::vector<Event>& m_events;
    int m_tempo;
};

class SilentView final : public PlaybackView {
public:
    std::function<bool()> loop;  // chekLoop, asked at the end of every pass
    void setPlayCaption(const QString&) override {}
    void setCancEnabled(bool) override {}
    void showPlayedNumber(const QString&) override {}
    void showPlayedName(const QString&) override {}
    void HighlightKey(int, bool) override {}
    void focusPlay() override {}
    // With no function set the answer is false.
    bool loopTicked() const override { return loop && loop(); }
    bool stepMode() const override { return false; }
    void leaveStepMode() override {}
};
