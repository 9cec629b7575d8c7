/*
 * Runs scripted key presses through a keyboard that turns computer keys into notes, and compares
 * what it asks of its hooks with the log each story expects. The Rig supplies the three hooks,
 * sound a note, stop it and show it on the drawn keys, and each one writes a line. Stories run
 * under the ear training rules or the composer rules, and some run under both to show where the
 * two agree or part. The last tests read the octave base and the held keys directly.
 */
#include "core/pckeyboard.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

using K = PhysicalKey;

// ReleaseAll stops and unlights the notes of the held keys, while ForgetAll drops the keys without
// calling a hook. FailingPress is a press whose note-on reports failure.
enum class Op { Press, Release, Octave, ReleaseAll, ForgetAll, FailingPress };

struct Step {
    Op op;
    // Stays None for steps that concern no single key, such as {Op::ReleaseAll}.
    K key = K::None;
};

// A keyboard whose hooks write what they are asked as "on note velocity", "off note",
// "lit note" and "out note". A failing press's note-on does not sound, and the message box
// it opens takes the key's release, as the window system does.
struct Rig {
    explicit Rig(const PcKeyboard::Rules& rules)
        : keys(rules, {.noteOn =
                           [this](int note, int velocity) {
                               // The request is logged before its outcome is decided, so a failed
                               // note still leaves its "on" line, with no "lit" after it.
                               log << QStringLiteral("on %1 %2").arg(note).arg(velocity);
                               if (failing == K::None)
                                   return true;
                               // The release comes in while press() is still waiting for this hook
                               // to return. The key must not count as held afterwards, or the next
                               // press of it would be taken for a repeat and stay silent.
                               keys.release(failing);
                               return false;
                           },
                       .noteOff = [this](int note) { log << QStringLiteral("off %1").arg(note); },
                       .show = [this](int note, bool lit) {
                           log << QStringLiteral("%1 %2").arg(lit ? "lit" : "out").arg(note);
                       }})
    {
    }
    void run(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            switch (s.op) {
            case Op::Press: keys.press(s.key); break;
            case Op::Release: keys.release(s.key); break;
            case Op::Octave: keys.nextOctave(); break;
            case Op::ReleaseAll: keys.releaseAll(); break;
            case Op::ForgetAll: keys.forgetAll(); break;
            case Op::FailingPress:
                // Set for this one press, so a later press of the same key in the story sounds
                // normally.
                failing = s.key;
                keys.press(s.key);
                failing = K::None;
                break;
            }
        }
    }

    // The hooks write to `log` and read `failing`, so both are declared before `keys`: members are
    // built in this order and destroyed in reverse.
    QStringList log;
    K failing = K::None;
    PcKeyboard keys;
};

Step press(K key) { return {Op::Press, key}; }
Step release(K key) { return {Op::Release, key}; }
const Step octave{Op::Octave};

struct Story {
    const char* story;
    const char* window;
    PcKeyboard::Rules rules;
    std::vector<Step> steps;
    QStringList heard;
};

TEST(PcKeyboard, EachWindowPlaysByItsRules)
{
    const PcKeyboard::Rules ear = PcKeyboard::kEarTraining;
    // The rule sets differ in two things here. P has velocity 100 in ear training and 90 in the
    // composer. When the octave changed under a held key, ear training also stops the note that
    // key has on the new base: Q sounded 60, and its release sends "off 60" and then "off 72".
    // That extra stop is left out while another held key, such as Comma, sounds 72.
    const PcKeyboard::Rules composer = PcKeyboard::kComposer;
    // At the starting base Z is 48, X is 50, and Q and Comma are both 60. A held key is released
    // with the note it started, whatever the base is by then. Releasing all goes by the board's
    // order and not by the order of pressing, so X stops before Z.
    const Story stories[] = {
        {"a held key sounds once", "ear training", ear, {press(K::Z), press(K::Z), release(K::Z), release(K::Z)},
         {"on 48 90", "lit 48", "off 48", "out 48"}},
        {"a held key sounds once", "composer", composer, {press(K::Z), press(K::Z), release(K::Z), release(K::Z)},
         {"on 48 90", "lit 48", "off 48", "out 48"}},
        {"P is louder", "ear training", ear, {press(K::P), release(K::P)}, {"on 76 100", "lit 76", "off 76", "out 76"}},
        {"P is as loud as the others", "composer", composer, {press(K::P), release(K::P)},
         {"on 76 90", "lit 76", "off 76", "out 76"}},
        {"keys that are not notes", "ear training", ear,
         {press(K::A), press(K::F5), press(K::Left), release(K::A), release(K::Z)}, {}},
        {"Backspace and comma held together", "ear training", ear,
         {press(K::Backspace), press(K::Comma), release(K::Comma), release(K::Backspace)},
         {"on 80 90", "lit 80", "on 60 90", "lit 60", "off 60", "out 60", "off 80", "out 80"}},
        {"the octave changes while a key is held", "ear training", ear, {press(K::Q), octave, release(K::Q)},
         {"on 60 90", "lit 60", "off 60", "out 60", "off 72"}},
        {"the octave changes while a key is held", "composer", composer, {press(K::Q), octave, release(K::Q)},
         {"on 60 90", "lit 60", "off 60", "out 60"}},
        {"the new base's note is another held key's", "ear training", ear,
         {press(K::Q), octave, press(K::Comma), release(K::Q)},
         {"on 60 90", "lit 60", "on 72 90", "lit 72", "off 60", "out 60"}},
        {"a new octave sounds from the next press", "composer", composer,
         {octave, press(K::Z), release(K::Z), octave, press(K::Z), release(K::Z)},
         {"on 60 90", "lit 60", "off 60", "out 60", "on 36 90", "lit 36", "off 36", "out 36"}},
        {"every held key let go, in the board's order", "composer", composer,
         {press(K::Z), press(K::X), {Op::ReleaseAll}, release(K::Z)},
         {"on 48 90", "lit 48", "on 50 90", "lit 50", "off 50", "out 50", "off 48", "out 48"}},
        {"forgotten keys release nothing and play again", "composer", composer,
         {press(K::Z), {Op::ForgetAll}, release(K::Z), press(K::Z)}, {"on 48 90", "lit 48", "on 48 90", "lit 48"}},
        {"a note that fails lights nothing and is not held", "ear training", ear,
         {{Op::FailingPress, K::Z}, release(K::Z), press(K::Z)}, {"on 48 90", "on 48 90", "lit 48"}},
        {"a note that fails lights nothing and is not held", "composer", composer,
         {{Op::FailingPress, K::Z}, release(K::Z), press(K::Z)}, {"on 48 90", "on 48 90", "lit 48"}},
    };
    for (const Story& s : stories) {
        // A new Rig for each story, so that held keys and the octave do not carry over from the
        // one before.
        Rig rig(s.rules);
        rig.run(s.steps);
        EXPECT_EQ(rig.log, s.heard) << s.story << " (" << s.window << ")";
    }
}

TEST(PcKeyboard, ThreeOctaveChangesComeBackAndOnlyTheThreeBasesMove)
{
    Rig rig(PcKeyboard::kEarTraining);
    std::vector<int> bases;
    // The base starts at 48 and goes to 60, then 36, then back to 48.
    for (int i = 0; i < 3; ++i) {
        rig.keys.nextOctave();
        bases.push_back(rig.keys.KeyboardBase);
    }
    EXPECT_EQ(bases, (std::vector<int>{60, 36, 48}));
    // 50 is not one of the three bases, so nextOctave() has to leave it as it is.
    rig.keys.KeyboardBase = 50;
    rig.keys.nextOctave();
    EXPECT_EQ(rig.keys.KeyboardBase, 50);
}

TEST(PcKeyboard, TellsWhichNotesItsHeldKeysSound)
{
    Rig rig(PcKeyboard::kEarTraining);
    rig.run({press(K::Z), press(K::Backspace)});
    EXPECT_TRUE(rig.keys.isHeld(K::Z));
    EXPECT_FALSE(rig.keys.isHeld(K::X));
    // None stands for no key and does not count as held, even while other keys are.
    EXPECT_FALSE(rig.keys.isHeld(K::None));
    EXPECT_TRUE(rig.keys.sounds(48));
    EXPECT_TRUE(rig.keys.sounds(80));
    EXPECT_FALSE(rig.keys.sounds(50));
    rig.run({release(K::Z)});
    // A note counts as sounding while a held key plays it, so releasing Z ends both answers, for
    // the note and for the key.
    EXPECT_FALSE(rig.keys.sounds(48));
    EXPECT_FALSE(rig.keys.isHeld(K::Z));
}

}
