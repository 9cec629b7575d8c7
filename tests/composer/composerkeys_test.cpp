/*
 * Checks how a press on the drawn keyboard, the computer keys or a MIDI keyboard becomes sound, a
 * lit key, a chosen note or a cursor move. KeysRig plays the window: the requests the keys make of
 * it become lines in log, and takeSound() puts the recorded notes between those lines, so a single
 * list fixes the order of sight and sound. Each Story prepares a fresh rig, makes its gesture and
 * compares the whole list; the tests after the table look at timing, silencing and destruction.
 */
#include "composer/composerkeys.h"
#include "composer/melodymodel.h"
#include "programrig.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using K = PhysicalKey;

// The window as the keys see it, writing down what they ask of it in one line with what
// they sound: "on 48 90" and "off 48" for the notes, "key 12 on" for a key redrawn at once,
// "lit 12" for one redrawn with the next paint, "active 48" for lblActNote.
struct KeysRig : ProgramRig, ComposerKeysView {
    // Opening may send messages of its own, so the record is emptied before a story begins.
    KeysRig() { EXPECT_TRUE(mm.MidiOpen(-1)); sound.clear(); }

    void HighlightKey(int i, bool on) override { write(QStringLiteral("key %1 %2").arg(i).arg(on ? "on" : "off")); }
    void lightKey(int i, bool on) override { write(QStringLiteral("%1 %2").arg(on ? "lit" : "unlit").arg(i)); }
    void showActiveNote(int note, bool now) override
    {
        write(QStringLiteral("active %1%2").arg(note).arg(now ? " now" : ""));
    }
    void placeCursor(int step, bool sharp) override
    {
        write(QStringLiteral("cursor %1%2").arg(step).arg(sharp ? " #" : ""));
    }
    void focusInsertNote() override { write(QStringLiteral("focus")); }
    void clickSymbolButton(int i) override { write(QStringLiteral("symbol %1").arg(i)); }
    void clickAttributeButton(int i) override { write(QStringLiteral("attribute %1").arg(i)); }
    bool listHasFocus() const override { return inList; }
    bool windowActive() const override { return active; }
    // Runs the action at once, so everything the action causes follows "boundary" in the log.
    void atBoundary(std::function<void()> action) override
    {
        write(QStringLiteral("boundary"));
        action();
    }

    // Sound made since the last line is logged first; otherwise the notes would all land after the
    // view calls and their order would be lost.
    void write(const QString& line)
    {
        takeSound();
        log << line;
    }
    void takeSound()
    {
        for (const SoundEvent& e : sound.messages()) {
            // The lower half of the status byte is the channel, so notes of any channel pass and
            // other messages are skipped.
            if ((e.status() & 0xF0) != 0x90)
                continue;
            // A note on with velocity 0 is a note off, which the log writes as "off".
            log << (e.data2() > 0 ? QStringLiteral("on %1 %2").arg(e.data1()).arg(e.data2())
                                  : QStringLiteral("off %1").arg(e.data1()));
            noteTimes.push_back(e.time);
        }
        sound.clear();
    }

    EntryState entry;
    bool inList = false;
    bool active = true;
    QStringList log;
    std::vector<double> noteTimes;
    // Declared last: it is built on entry and this view, and it is destroyed first, while log and
    // entry still exist.
    ComposerKeys keys{mm, entry, *this};
};

// given changes the rig before the gesture, when sends the gesture to the keys alone, and heard is
// the complete log, so an extra line fails as much as a missing one.
struct Story {
    const char* story;
    std::function<void(KeysRig&)> given;
    std::function<void(ComposerKeys&)> when;
    QStringList heard;
};

void nothing(KeysRig&) {}

void tie(KeysRig& rig)
{
    rig.entry.SelectedAttribute = EntryState::Tie;
}

TEST(ComposerKeys, EveryWayOfPlayingSoundsLightsAndChooses)
{
    // A key index is the MIDI note less 36: key 12 is note 48, key 24 is 60, and key 59 is 95, the
    // top of the five octaves.
    const Story stories[] = {
        {"a mouse press sounds its key and chooses it", nothing,
         [](ComposerKeys& k) {
             k.keyPressed(12);
             k.keyReleased(12);
         },
         {"key 12 on", "on 48 90", "active 48", "key 12 off", "off 48"}},
        {"with the tie chosen a key sounds and chooses nothing", tie, [](ComposerKeys& k) { k.keyPressed(12); },
         {"key 12 on", "on 48 90"}},
        {"Z sounds once however often it goes down", nothing,
         [](ComposerKeys& k) {
             // Only the first press sounds; the second press, the repeat and the second release
             // leave no line.
             k.physicalPressed(K::Z);
             k.physicalPressed(K::Z);
             k.physicalRepeated(K::Z);
             k.physicalReleased(K::Z);
             k.physicalReleased(K::Z);
         },
         {"on 48 90", "lit 12", "active 48", "off 48", "unlit 12"}},
        {"P sounds as loud as every other key", nothing, [](ComposerKeys& k) { k.physicalPressed(K::P); },
         {"on 76 90", "lit 40", "active 76"}},
        {"the tie leaves the active note to a computer key too", tie,
         [](ComposerKeys& k) { k.physicalPressed(K::Backspace); }, {"on 80 90", "lit 44"}},
        {"a key held across an octave change ends the note it started", nothing,
         [](ComposerKeys& k) {
             // Q starts 60, then the base moves up an octave; the release must end 60, the note
             // started by the press, and not the 72 that Q gives from now on.
             k.physicalPressed(K::Q);
             k.changeKeyboardBase();
             k.physicalReleased(K::Q);
             k.physicalPressed(K::Q);
         },
         {"on 60 90", "lit 24", "active 60", "off 60", "unlit 24", "on 72 90", "lit 36", "active 72"}},
        {"every activation plays Z at 48 again", nothing,
         [](ComposerKeys& k) {
             k.changeKeyboardBase();
             k.changeKeyboardBase();
             k.activated();
             k.physicalPressed(K::Z);
         },
         {"on 48 90", "lit 12", "active 48"}},
        {"the focus lost lets go of every held key", nothing,
         [](ComposerKeys& k) {
             k.physicalPressed(K::Z);
             k.physicalPressed(K::X);
             k.releaseHeldKeys();
         },
         {"on 48 90", "lit 12", "active 48", "on 50 90", "lit 14", "active 50", "off 50", "unlit 14", "off 48",
          "unlit 12"}},
        {"F6 first steps to middle C; held, it walks on and leaves only the last key to release", nothing,
         [](ComposerKeys& k) {
             k.physicalPressed(K::F6);
             // The repeat lets go of key 24 before it presses 25, so the release at the end has a
             // single key to end.
             k.physicalRepeated(K::F6);
             k.physicalReleased(K::F6);
         },
         {"key 24 on", "on 60 90", "active 60", "key 24 off", "off 60", "key 25 on", "on 61 90", "active 61",
          "key 25 off", "off 61"}},
        {"F5 first steps to the B below middle C", nothing,
         [](ComposerKeys& k) {
             k.physicalPressed(K::F5);
             k.physicalReleased(K::F5);
         },
         {"key 23 on", "on 59 90", "active 59", "key 23 off", "off 59"}},
        {"the side arrows step as F5 and F6 and give the focus to Ins. Nota", nothing,
         [](ComposerKeys& k) {
             k.physicalPressed(K::Right);
             k.physicalReleased(K::Right);
             k.physicalPressed(K::Left);
             k.physicalReleased(K::Left);
         },
         {"key 24 on", "on 60 90", "active 60", "focus", "key 24 off", "off 60", "key 23 on", "on 59 90",
          "active 59", "focus", "key 23 off", "off 59"}},
        {"F6 at the top key and F5 at the bottom one step nowhere",
         [](KeysRig& rig) { rig.keys.LastKeyIndex = 59; },
         [](ComposerKeys& k) {
             // Key 59 has nothing above it and key 0 nothing below, so neither press may leave a
             // line.
             k.physicalPressed(K::F6);
             k.LastKeyIndex = 0;
             k.physicalPressed(K::F5);
         },
         {}},
        {"F7 and F8 click the next longer and shorter value, wrapping; F9 the dot",
         [](KeysRig& rig) { rig.entry.SelectedSymbol = 0; },
         [](ComposerKeys& k) {
             // The view only logs the click, so SelectedSymbol stays 0 throughout: F7 goes from 0
             // round to 6 and F8 from 0 to 1.
             k.physicalPressed(K::F7);
             k.physicalRepeated(K::F8);
             k.physicalPressed(K::F9);
             k.physicalReleased(K::F7);
         },
         {"symbol 6", "symbol 1", "attribute 0"}},
        {"up from middle C: Do# on the same step, with its sign, sounding briefly", nothing,
         [](ComposerKeys& k) {
             // Cursor steps count downwards on the staff, one for each note name: Do and Do# share
             // 19, Re is 18, and the Si below is 20. The ruler sounds at velocity 100, the keys at
             // 90.
             k.physicalPressed(K::Up);
             k.physicalReleased(K::Up);
         },
         {"boundary", "cursor 19 #", "focus", "active 61 now", "key 25 on", "on 61 100", "off 61", "key 25 off"}},
        {"up from Do#: Re one step higher, without the sign",
         [](KeysRig& rig) { rig.keys.CursorNote = 61; },
         [](ComposerKeys& k) { k.physicalPressed(K::Up); },
         {"boundary", "cursor 18", "focus", "active 62 now", "key 26 on", "on 62 100", "off 62", "key 26 off"}},
        {"up from the top note wraps to the lowest ledger line",
         [](KeysRig& rig) {
             // 95 sits at step -1 and 36 at step 33, which gives 35 steps for the seven names of
             // five octaves.
             rig.keys.CursorNote = 95;
             rig.keys.CursorStep = -1;
         },
         [](ComposerKeys& k) { k.physicalPressed(K::Up); },
         {"boundary", "cursor 33", "focus", "active 36 now", "key 0 on", "on 36 100", "off 36", "key 0 off"}},
        {"down from the lowest note wraps to the top",
         [](KeysRig& rig) {
             rig.keys.CursorNote = 36;
             rig.keys.CursorStep = 33;
         },
         [](ComposerKeys& k) { k.physicalPressed(K::Down); },
         {"boundary", "cursor -1", "focus", "active 95 now", "key 59 on", "on 95 100", "off 95", "key 59 off"}},
        {"the arrows choose the note with the tie chosen too", tie,
         [](ComposerKeys& k) { k.physicalPressed(K::Down); },
         {"boundary", "cursor 20", "focus", "active 59 now", "key 23 on", "on 59 100", "off 59", "key 23 off"}},
        {"in a list the up and down arrows are the list's", [](KeysRig& rig) { rig.inList = true; },
         [](ComposerKeys& k) {
             k.physicalPressed(K::Up);
             k.physicalPressed(K::Down);
         },
         {}},
        {"a MIDI keyboard chooses within the five octaves and only sounds beyond them", nothing,
         [](ComposerKeys& k) {
             // 67 lies within 36 to 95, so it is lit and chosen; 100 lies outside and leaves only
             // its sound. The second release of 100 finds nothing held.
             k.midiNoteOn(67, 80);
             k.midiNoteOff(67);
             k.midiNoteOn(100, 64);
             k.midiNoteOff(100);
             k.midiNoteOff(100);
         },
         {"on 67 80", "lit 31", "active 67", "off 67", "unlit 31", "on 100 64", "off 100"}},
        {"a MIDI keyboard plays only into the active window", [](KeysRig& rig) { rig.active = false; },
         [](ComposerKeys& k) {
             k.midiNoteOn(60, 80);
             k.midiNoteOff(60);
         },
         {}},
        {"closing ends the MIDI keyboard's held notes", nothing,
         [](ComposerKeys& k) {
             k.midiNoteOn(64, 70);
             k.midiNoteOn(100, 70);
             k.releaseMidiNotes();
             k.midiNoteOff(64);
         },
         {"on 64 70", "lit 28", "active 64", "on 100 70", "off 64", "unlit 28", "off 100"}},
    };
    for (const Story& s : stories) {
        KeysRig rig;
        s.given(rig);
        s.when(rig.keys);
        // Collects sound made after the last view call, which no write() has picked up.
        rig.takeSound();
        EXPECT_EQ(rig.log, s.heard) << s.story;
    }
}

TEST(ComposerKeys, TheRulersNoteHoldsTheWindowForItsWholeLength)
{
    KeysRig rig;
    const double t0 = rig.clock.now();
    rig.keys.MoveCursor(QStringLiteral("Premuta"), 38);
    rig.takeSound();
    // The on and the off are 0.15 seconds apart on the rig's clock, and both are there when
    // MoveCursor returns, so the call waits out the note.
    EXPECT_EQ(rig.noteTimes, (std::vector<double>{t0, t0 + 0.15}));
    EXPECT_EQ(rig.keys.CursorNote, 61);
    EXPECT_EQ(rig.entry.ActiveNote, 61);
    // Only a press moves it.
    rig.keys.MoveCursor(QStringLiteral("Rilasciata"), 38);
    EXPECT_EQ(rig.keys.CursorNote, 61);
}

TEST(ComposerKeys, AResetSilencesTheKeyboardAndForgetsWhatIsHeld)
{
    KeysRig rig;
    rig.keys.physicalPressed(K::Z);
    rig.keys.physicalPressed(K::F6);
    rig.sound.clear();
    rig.keys.silence();
    QList<int> offs;
    for (const SoundEvent& e : rig.sound.messages())
        if ((e.status() & 0xF0) == 0x90 && e.data2() == 0)
            offs << e.data1();
    // One off for each key of the five octaves, from 36 to 95, whether it was held or not.
    ASSERT_EQ(offs.size(), 60);
    EXPECT_EQ(offs.front(), 36);
    EXPECT_EQ(offs.back(), 95);
    rig.sound.clear();
    rig.log.clear();
    // Their releases find nothing to end; the step key's own release ends the key it reached.
    rig.keys.physicalReleased(K::Z);
    rig.keys.physicalReleased(K::F6);
    rig.takeSound();
    EXPECT_EQ(rig.log, (QStringList{"key 24 off", "off 60"}));
    EXPECT_EQ(rig.keys.pcKeyboard().isHeld(K::Z), false);
}

TEST(ComposerKeys, NoMidiKeyboardNoteOutlivesTheKeys)
{
    KeysRig rig;
    auto keys = std::make_unique<ComposerKeys>(rig.mm, rig.entry, rig);
    keys->midiNoteOn(64, 70);
    rig.sound.clear();
    rig.log.clear();
    // Destroying the keys ends the held MIDI note but asks nothing of the view: there is no "unlit
    // 28" in the log, unlike after releaseMidiNotes().
    keys.reset();
    rig.takeSound();
    EXPECT_EQ(rig.log, QStringList{"off 64"});
}

}
