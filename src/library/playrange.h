#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class Clock;

// The play range and the step cursor of the composer's melody, by reference.
struct PlayRangeFields {
    qint16& Nini;
    qint16& Nfine;
    qint16& IndiceNotaPP;
    bool& StepMode;
    std::function<int()> Nt;
};

// The two range boxes, validated when the focus leaves them. Each returns whether the
// box's number was taken; either way the box then shows its field + 1. A number, taken
// or not, leaves step mode.
namespace RangeBoxes {
bool validateStart(const QString& text, PlayRangeFields& range);   // lblNini
bool validateEnd(const QString& text, PlayRangeFields& range);     // lblNfine
}

// The four arrows lblid(0..3) that move the range while a mouse button is held on them:
// the first step about 0.1 s after the press, then one every 0.2 s.
class RangeArrows {
public:
    // `shown(k)` rewrites the box arrow k moved: 0 and 1 the start, 2 and 3 the end.
    RangeArrows(Clock& clock, PlayRangeFields range, std::function<void(int arrow)> shown);

    // Returns when the button is released; window events go on meanwhile.
    void press(int arrow);
    void release() { m_MouseD = false; }
    bool MouseD() const { return m_MouseD; }

    // One step of arrow k; false when the range is already at its limit.
    static bool step(int arrow, PlayRangeFields& range);

    static constexpr double Wait = 0.1;

private:
    Clock& m_clock;
    PlayRangeFields m_range;
    std::function<void(int)> m_shown;
    bool m_MouseD = false;
};
