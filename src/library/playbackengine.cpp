/*
 * Turns a melody into timed notes, either as a plain list for one pass or live against the clock.
 * Both routes take each event through the same step rules, which carry velocity and lengths from
 * one event to the next, and add up whole milliseconds in the same way. Live playing loops over
 * wait, boundary and hand-over, keeping pending key and label changes in a queue sorted by
 * deadline. Start and stop requests share one entry: it toggles the playing flag, and while a note
 * is under way it waits in the innermost input hold. Every exit from the playing loop goes through
 * the closing, which resets the controls.
 */
#include "playbackengine.h"

#include "core/clock.h"
#include "sound/funzionimm.h"
#include "core/textformat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace PlaybackRules {

// At tempo 120 a duration of 1 gives 60 / 120 × 1 × 1000 = 500 ms. A tempo of zero gives an
// infinity or NaN, which becomes 0; finite results are clamped so that the conversion to int is
// defined.
int eventMs(double duration, int tempo)
{
    const double ms = 60.0 / double(tempo) * duration * 1000.0;
    if (!std::isfinite(ms))
        return 0;
    return int(std::clamp(std::trunc(ms), -2147483647.0, 2147483647.0));
}

// The gap is taken off here and added back by the callers between events, so the event keeps its
// full length. With 500 ms, "n" sounds 470; "s" sounds 125 and rests 345; "t" sounds 250 and rests
// 220. Any other letter leaves the carried values as they are.
EventSound apply(const QString& attribute, int eventMs, EventSound& carried)
{
    if (attribute == u"n" || attribute == u"a") {
        carried.velocity = attribute == u"n" ? 100 : 127;
        carried.soundingMs = eventMs - GapMs;
        carried.silenceMs = 0;
    } else if (attribute == u"s") {
        carried.velocity = 120;
        carried.soundingMs = eventMs / 4;
        carried.silenceMs = eventMs - carried.soundingMs - GapMs;
    } else if (attribute == u"t") {
        carried.velocity = 100;
        carried.soundingMs = eventMs / 2;
        carried.silenceMs = eventMs - carried.soundingMs - GapMs;
    } else if (attribute == u"p") {
        carried.silenceMs = eventMs - GapMs;
    }
    EventSound sound = carried;
    sound.sounds = attribute != u"p";
    // Only the returned copy is clamped; the carried silence may stay negative.
    sound.silenceMs = std::max(0, sound.silenceMs);
    return sound;
}

std::optional<qint16> toInteger16(const QString& text)
{
    qint64 value = 0;
    if (wholeNumberFromText(text, -32768, 32767, value) != WholeNumber::Ok)
        return std::nullopt;
    return qint16(value);
}

// The playable test comes before apply, so a skipped event leaves the carried values alone. A rest
// needs a pitch that reads as a 16-bit number but may lie outside 0..127, since it is not sounded.
Step step(const PlaybackMelody& melody, int event, EventSound& carried)
{
    Step s;
    const std::optional<qint16> pitch = toInteger16(melody.pitchItem(event));
    const std::optional<double> d = melody.duration(event);
    const QString attribute = melody.attribute(event);
    const bool rest = attribute == u"p";
    s.playable = pitch && d && (rest || (*pitch >= 0 && *pitch <= 127));
    if (!s.playable)
        return s;
    s.pitch = *pitch;
    s.sound = apply(attribute, eventMs(*d, melody.tempo()), carried);
    return s;
}

}

// Two "n" events of 500 ms give notes at 0..470 and 500..970 and a length of 970: the gap is added
// only when another event follows. A first index outside the melody gives an empty schedule.
PlaybackSchedule playbackSchedule(const PlaybackMelody& melody, int first, int last)
{
    PlaybackSchedule out;
    EventSound carried;
    qint64 offsetMs = 0;
    const int count = melody.eventCount();
    // As PlayRange: the first event is played whatever the end.
    const int end = std::min(last, count - 1);
    for (int i = first; i >= 0 && i < count; ++i) {
        const PlaybackRules::Step s = PlaybackRules::step(melody, i, carried);
        if (s.playable) {
            if (s.sound.sounds) {
                if (s.sound.soundingMs < 1) {
                    out.cutShort = true;
                    break;
                }
                out.notes.push_back({i, s.pitch, s.sound.velocity, offsetMs, offsetMs + s.sound.soundingMs});
                offsetMs += s.sound.soundingMs;
            }
            offsetMs += s.sound.silenceMs;
        }
        if (i + 1 > end)
            break;
        if (s.playable)
            offsetMs += PlaybackRules::GapMs;
    }
    out.lengthMs = offsetMs;
    return out;
}

PlaybackEngine::PlaybackEngine(FunzioniMM& mm, Clock& clock, const PlaybackMelody& melody, PlaybackView& view)
    : m_mm(mm)
    , m_clock(clock)
    , m_melody(melody)
    , m_view(view)
{
}

void PlaybackEngine::atBoundary(std::function<void()> action)
{
    if (m_input)
        m_input->admit(std::move(action));
    else
        action();
}

// Returns true when the caller must leave at once because its entry is waiting. The entry may run
// after the caller has returned, so the range variables it captured by reference must outlive the
// wait.
bool PlaybackEngine::heldForBoundary(std::function<void()> entry)
{
    if (!betweenBoundaries())
        return false;
    // Several clicks during one note stop once.
    if (!m_input->waits(PlayEntry))
        m_input->admit(std::move(entry), PlayEntry);
    return true;
}

void PlaybackEngine::holdForNote()
{
    if (!m_input->held())
        m_input->hold();
}

void PlaybackEngine::playClicked(const qint16& first, const qint16& last)
{
    if (heldForBoundary([this, &first, &last] { playClicked(first, last); }))
        return;
    m_view.leaveStepMode();
    // Starting to play disables this again inside PlayRange; an empty melody returns before that,
    // so the button stays enabled.
    m_view.setCancEnabled(true);
    PlayRange(first, last);
}

void PlaybackEngine::playDelayedClicked(const qint16& first, const qint16& last)
{
    if (heldForBoundary([this, &first, &last] { playDelayedClicked(first, last); }))
        return;
    m_clock.waitWithoutInput(m_clock.now() + DelaySeconds);
    playClicked(first, last);
}

void PlaybackEngine::PlayRange(const qint16& first, const qint16& last)
{
    if (heldForBoundary([this, &first, &last] { PlayRange(first, last); }))
        return;
    if (m_melody.isEmpty())
        return;
    // Each running playback has its own hold on the stack. The guard below puts the outer one back
    // on every return, so m_input does not point to a dead object.
    InputHold input;
    struct Innermost {
        InputHold*& at;
        InputHold* outer;
        ~Innermost() { at = outer; }
    } innermost{m_input, std::exchange(m_input, &input)};
    // A nested call made while playing clears the flag, leaves at its own first boundary, and the
    // outer loop then finds the flag cleared after its boundary call.
    if (!m_play) {
        m_play = true;
        m_view.setPlayCaption(QStringLiteral("Stop"));
        m_view.setCancEnabled(false);
    } else {
        m_play = false;
        m_view.setPlayCaption(QStringLiteral("Play"));
    }
    m_view.showPlayedNumber(QStringLiteral("0"));

    // Declared outside the passes, so a repeat starts with the values the previous pass left.
    // Before any event has set them the sounding time is 0, and an unlisted attribute there ends
    // the playing.
    EventSound carried;
    const HandOver handOver = m_mm.handOver(m_clock);
    // Deadlines count whole milliseconds from an anchor, so nothing accumulates. The first
    // note comes one lead after the click, so that it too is handed over ahead.
    double anchor = handOver.soonest();
    qint64 offsetMs = 0;
    const auto at = [&](qint64 ms) { return anchor + double(ms) / 1000.0; };

    // Each event's boundary is one lead before its deadline, where its note is handed
    // over: a Stop in that last lead finds the note already on its way and takes effect
    // at the next boundary, as a Stop noticed only after the note would.
    for (;;) {
        int i = first;
        const qint64 passStart = offsetMs;
        for (;;) {
            waitUntil(handOver.time(at(offsetMs)));
            boundary();
            if (!m_play) {
                finish();
                return;
            }
            // Beyond 50 ms the anchor moves by the whole delay, shifting all later deadlines
            // equally; smaller delays are absorbed. The due time is computed after this so that it
            // uses the moved anchor.
            const double late = m_clock.now() - handOver.time(at(offsetMs));
            if (late > LateLimit)
                anchor += late;
            const int count = m_melody.eventCount();
            if (i < 0 || i >= count) {
                finish();
                return;
            }
            const double due = at(offsetMs);
            showAt(due, [this, i] { m_view.showPlayedNumber(QString::number(i + 1)); });
            const PlaybackRules::Step step = PlaybackRules::step(m_melody, i, carried);
            const bool playable = step.playable;
            holdForNote();
            if (playable) {
                const EventSound& sound = step.sound;
                const qint16 pitch = step.pitch;
                showAt(due, [this, name = m_melody.pitchName(pitch)] { m_view.showPlayedName(name); });
                if (sound.sounds) {
                    if (sound.soundingMs < 1) {
                        finish();
                        return;
                    }
                    // The keyboard covers pitches 36 to 95, so pitch 60 lights key 24. Pitches
                    // outside it sound without a light.
                    const bool hasKey = pitch >= PlaybackRules::KeyLow && pitch <= PlaybackRules::KeyHigh;
                    const int key = pitch - PlaybackRules::KeyLow;
                    if (hasKey)
                        showAt(due, [this, key] { m_view.HighlightKey(key, true); });
                    m_mm.NoteOnAt(1, pitch, sound.velocity, due);
                    offsetMs += sound.soundingMs;
                    waitUntil(handOver.time(at(offsetMs)));
                    m_mm.NoteOffAt(1, pitch, at(offsetMs));
                    if (hasKey)
                        showAt(at(offsetMs), [this, key] { m_view.HighlightKey(key, false); });
                }
                offsetMs += sound.silenceMs;
            }
            // The event ends here, one lead early like its boundary: the end is read then.
            waitUntil(handOver.time(at(offsetMs)));
            ++i;
            // Tested after the event, so a range of 5 to 2 still plays event 5. Leaving here skips
            // the gap, and a repeated pass starts right at the end of the last event.
            if (i > std::min<int>(last, m_melody.eventCount() - 1))
                break;
            if (playable)
                offsetMs += PlaybackRules::GapMs;
        }
        if (!m_cka)
            showAt(at(offsetMs), [this] { m_view.showPlayedNumber(QStringLiteral("0")); });
        // A pass that took no time would repeat without ever waiting.
        if (!(m_view.loopTicked() && m_play && offsetMs > passStart))
            break;
    }
    finish();
}

// Handlers run from here may stop playing or change the melody, so PlayRange reads the flag and
// the event count again afterwards.
void PlaybackEngine::boundary()
{
    m_input->release();
    m_clock.processEvents();
}

void PlaybackEngine::closing()
{
    m_input->lift();
    m_view.setPlayCaption(QStringLiteral("Play"));
    m_play = false;
    m_view.setCancEnabled(false);
    m_view.focusPlay();
    // In step mode the labels keep their text and cmdCanc stays disabled.
    if (!m_view.stepMode()) {
        m_view.showPlayedNumber(QString());
        m_view.showPlayedName(QString());
        m_view.setCancEnabled(true);
    }
    // A stop clicked during the last note has nothing left to stop.
    m_input->drop(PlayEntry);
    // Must follow the drop: the playing flag is already false, so a waiting play entry would start
    // a new playback instead of stopping this one.
    m_input->letThrough();
}

// Equal deadlines keep their order of insertion. When a pass repeats with no silence, the last key
// goes dark before the first one lights, so the same key ends up lit.
void PlaybackEngine::showAt(double deadline, std::function<void()> show)
{
    const auto later = std::upper_bound(m_shows.begin(), m_shows.end(), deadline,
                                        [](double t, const Show& s) { return t < s.at; });
    m_shows.insert(later, {deadline, std::move(show)});
}

void PlaybackEngine::waitUntil(double deadline)
{
    while (!m_shows.empty() && m_shows.front().at <= deadline) {
        m_clock.runEventsUntil(m_shows.front().at);
        // A stop handled meanwhile may have shown them already.
        if (m_shows.empty() || m_clock.now() < m_shows.front().at)
            continue;
        // Taken out of the queue before it runs, so that a nested wait cannot run it a second
        // time.
        const std::function<void()> show = std::move(m_shows.front().show);
        m_shows.erase(m_shows.begin());
        show();
    }
    m_clock.runEventsUntil(deadline);
}

void PlaybackEngine::finish()
{
    // The note under way sounds, and its key stays lit, to its end before the closing.
    holdForNote();
    // The queue is read again after each wait, because events handled meanwhile can change it.
    while (!m_shows.empty())
        waitUntil(m_shows.back().at);
    closing();
}
