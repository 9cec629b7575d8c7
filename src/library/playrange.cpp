/*
 * Moves the start and end of a melody's play range, from the two number boxes or from the four
 * arrows. The fields count from 0 and the boxes from 1, so a box shows its field plus one. Edits
 * go through the references in PlayRangeFields, straight into the owner's variables. press() is a
 * nested event loop that calls step() and ends once an event handler calls release().
 */
#include "playrange.h"

#include "core/clock.h"
#include "playbackengine.h"
#include "core/textformat.h"

namespace RangeBoxes {

// Any number leaves step mode, also one out of range; a text that is no number changes nothing.
bool validateStart(const QString& text, PlayRangeFields& range)
{
    if (!numberFromText(text))
        return false;
    const std::optional<qint16> v = PlaybackRules::toInteger16(text);
    // Start may equal end here: with Nfine 7, the numbers 1 to 8 are taken and 8 stores Nini 7;
    // the arrows stop one short, at 6.
    const bool taken = v && *v >= 1 && *v <= range.Nfine + 1;
    if (taken)
        range.Nini = qint16(*v - 1);
    if (range.StepMode) {
        range.StepMode = false;
        range.IndiceNotaPP = range.Nini;
    }
    return taken;
}

bool validateEnd(const QString& text, PlayRangeFields& range)
{
    if (!numberFromText(text))
        return false;
    const std::optional<qint16> v = PlaybackRules::toInteger16(text);
    const bool taken = v && *v > range.Nini && *v <= range.Nt();
    if (taken)
        range.Nfine = qint16(*v - 1);
    range.StepMode = false;
    return taken;
}

}

RangeArrows::RangeArrows(Clock& clock, PlayRangeFields range, std::function<void(int)> shown)
    : m_clock(clock)
    , m_range(range)
    , m_shown(std::move(shown))
{
}

bool RangeArrows::step(int arrow, PlayRangeFields& r)
{
    switch (arrow) {
    case 0:
        if (r.Nini < 1)
            return false;
        --r.Nini;
        return true;
    case 1:
        if (r.Nini >= r.Nfine - 1)
            return false;
        ++r.Nini;
        return true;
    case 2:
        if (r.Nfine <= r.Nini + 1)
            return false;
        --r.Nfine;
        return true;
    case 3:
        if (r.Nfine >= r.Nt() - 1)
            return false;
        ++r.Nfine;
        return true;
    default:
        return false;
    }
}

void RangeArrows::press(int arrow)
{
    m_MouseD = true;
    bool phase = false;
    double deadline = m_clock.now();
    while (m_MouseD) {
        m_clock.processEvents();
        if (!m_MouseD)
            break;
        // The flip comes before the test, so the first pass only waits and every second pass
        // steps.
        phase = !phase;
        if (m_range.Nt() > 0 && !phase && step(arrow, m_range) && m_shown)
            m_shown(arrow);
        // The wait lets the release through; on deadlines, so steps keep their pace.
        deadline += Wait;
        m_clock.runEventsUntil(deadline, [this] { return !m_MouseD; });
    }
}
