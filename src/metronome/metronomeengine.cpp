/*
 * Supplies the values the panel's tick loop works with and keeps its beat deadlines. The free
 * functions hold no state of their own; a level's colour and note are left in Settings, where the
 * loop reads them for the tick. BeatSchedule is stateful: the loop asks for a deadline, sounds the
 * beat, then reports it, or restarts the schedule after a silent wait.
 */
#include "metronomeengine.h"

#include "core/settings.h"

#include <QStringList>

namespace MetronomeEngine {

QColor unlitColour()
{
    return QColor(0xAA, 0xAA, 0xAA);
}

QColor levelColour(QChar letter)
{
    switch (letter.unicode()) {
    case 'a':
        return QColor(0xFF, 0x00, 0x00);
    case 'b':
        return QColor(0x00, 0xFF, 0x00);
    case 'c':
        return QColor(0x00, 0x00, 0xFF);
    default:
        return QColor();
    }
}

bool applyLevel(Settings& s, QChar letter)
{
    const QColor colour = levelColour(letter);
    if (!colour.isValid())
        return false;
    s.BeatLightColour = colour;
    s.MetroTickNote = letter == u'a' ? s.MetroNoteA : letter == u'b' ? s.MetroNoteB : s.MetroNoteC;
    return true;
}

double beatInterval(int tempo, int multiplier)
{
    return 60.0 / tempo / multiplier;
}

int shownTempo(int tempo, int multiplier)
{
    return tempo * multiplier;
}

TimeSignatureStep nextTimeSignature(const QString& caption)
{
    if (caption == u"2/4")
        return {QStringLiteral("3/4"), QStringLiteral("abb")};
    if (caption == u"3/4")
        return {QStringLiteral("4/4"), QStringLiteral("abbb")};
    if (caption == u"4/4")
        return {QStringLiteral("6/8"), QStringLiteral("abbcbb")};
    return {QStringLiteral("2/4"), QStringLiteral("ab")};
}

bool isCycleSignaturePattern(const QString& pattern)
{
    static const QStringList cycle{QStringLiteral("abbcbb"), QStringLiteral("abbb"), QStringLiteral("abb"),
                                   QStringLiteral("ab")};
    return cycle.contains(pattern);
}

}

BeatSchedule::BeatSchedule(double start, double interval)
    : m_anchor(start)
    , m_previous(start)
    , m_interval(interval)
{
}

double BeatSchedule::nextDeadline(double interval)
{
    if (interval != m_interval) {
        // After an on-time beat due at 10.0, a change from 1.0 to 0.5 s makes the next one due at
        // 10.5.
        m_anchor = m_previous;
        m_count = 0;
        m_interval = interval;
    }
    return due();
}

void BeatSchedule::ticked(double at)
{
    // With an interval of 1.0 and a beat due at 5.0, a tick at 5.4 keeps the next at 6.0, while
    // one at 5.6 moves it to 6.6.
    if (at - due() > m_interval / 2) {
        restart(at);
        return;
    }
    m_previous = due();
    ++m_count;
}

void BeatSchedule::restart(double at)
{
    m_anchor = m_previous = at;
    m_count = 0;
}
