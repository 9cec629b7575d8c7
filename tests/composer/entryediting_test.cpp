/*
 * Checks the rules of note entry and step editing on a bare MelodyModel and EntryState, with no
 * window. NoteEntry appends events, taking pitch, value and attribute from the EntryState;
 * StepEditing moves a cursor, IndiceNotaPP, through the range from Nini to Nfine and changes,
 * deletes or inserts at that place. The model gives a melody back as three parallel lists:
 * pitches, durations in quarters and attribute letters. The tests compare those strings, and also
 * the range and the cursor, which have to follow a change in length.
 */
#include "composer/melodymodel.h"
#include "composer/noteentry.h"
#include "qtprint.h"
#include "composer/stepediting.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Fixes the decimal comma that the expected strings use, such as "0,75;", whatever the machine's
// own locale.
const QLocale kItalian(QLocale::Italian, QLocale::Italy);

struct Entry {
    MelodyModel m{kItalian};
    EntryState e;

    // Appended is also the result for a tied note, though a tie changes the last event and adds
    // none.
    void note(int pitch)
    {
        e.ActiveNote = qint16(pitch);
        ASSERT_EQ(NoteEntry::insertNote(e, m), NoteEntry::Result::Appended);
    }
    void rest() { ASSERT_EQ(NoteEntry::insertRest(e, m), NoteEntry::Result::Appended); }
    void symbol(int i) { NoteEntry::selectSymbol(e, i); }
    void attribute(int i) { NoteEntry::clickAttribute(e, i); }
};

TEST(NoteEntryTest, Sequences)
{
    using Step = std::function<void(Entry&)>;
    // Values come from the symbol: 1 gives 2 quarters, 2 gives 1 and 3 gives 0,5. A dot multiplies
    // by 1.5, so 0,5 becomes 0,75; a triplet multiplies by two thirds, so 1 becomes
    // 0,666666666666667. A tie adds: a quarter's 1 and a half note's 2 make 3 in one event. After
    // a rest the tie takes over the rest's place, so rest 1 plus note 1 gives 2 at the new pitch.
    const struct {
        const char* what;
        std::vector<Step> steps;
        // In atVals n is a plain note, p a rest, s staccato, t tenuto and a accent; a dot, triplet
        // or tie shows only in the duration.
        const char *notes, *rits, *atVals;
        // The attribute still selected at the end: 6 when none is. Kept staccato stays at 1, while
        // a triplet releases itself after three events, rests included, even when attributes are
        // kept.
        int attributeAfter;
    } rows[] = {
        {"a quarter note", {[](Entry& x) { x.note(48); }}, "48;", "1;", "n;", 6},
        {"dotted eighth, then the dot is dropped",
         {[](Entry& x) { x.symbol(3); }, [](Entry& x) { x.attribute(0); }, [](Entry& x) { x.note(60); },
          [](Entry& x) { x.note(62); }},
         "60;62;", "0,75;0,5;", "n;n;", 6},
        {"kept staccato applies to every note",
         {[](Entry& x) { x.e.keepAttributes = true; }, [](Entry& x) { x.attribute(1); },
          [](Entry& x) { x.note(60); }, [](Entry& x) { x.note(62); }},
         "60;62;", "1;1;", "s;s;", 1},
        {"tenuto and accent letters",
         {[](Entry& x) { x.attribute(4); }, [](Entry& x) { x.note(60); }, [](Entry& x) { x.attribute(5); },
          [](Entry& x) { x.note(62); }},
         "60;62;", "1;1;", "t;a;", 6},
        {"a triplet of three notes releases itself even when kept",
         {[](Entry& x) { x.e.keepAttributes = true; }, [](Entry& x) { x.attribute(3); },
          [](Entry& x) { x.note(60); }, [](Entry& x) { x.note(62); }, [](Entry& x) { x.note(64); },
          [](Entry& x) { x.note(65); }},
         "60;62;64;65;", "0,666666666666667;0,666666666666667;0,666666666666667;1;", "n;n;n;n;", 6},
        {"a rest counts in the triplet",
         {[](Entry& x) { x.symbol(3); }, [](Entry& x) { x.attribute(3); }, [](Entry& x) { x.note(60); },
          [](Entry& x) { x.rest(); }, [](Entry& x) { x.note(64); }, [](Entry& x) { x.note(65); }},
         "60;00;64;65;", "0,333333333333333;0,333333333333333;0,333333333333333;0,5;", "n;p;n;n;", 6},
        {"tie on an empty melody appends the plain value",
         {[](Entry& x) { x.attribute(2); }, [](Entry& x) { x.note(60); }}, "60;", "1;", "n;", 6},
        {"tie on one event leaves one event with the sum",
         {[](Entry& x) { x.note(60); }, [](Entry& x) { x.symbol(1); }, [](Entry& x) { x.attribute(2); },
          [](Entry& x) { x.note(60); }},
         "60;", "3;", "n;", 6},
        {"tie after a rest replaces the rest",
         {[](Entry& x) { x.note(60); }, [](Entry& x) { x.rest(); }, [](Entry& x) { x.attribute(2); },
          [](Entry& x) { x.note(67); }},
         "60;67;", "1;2;", "n;n;", 6},
        {"tie drops a staccato of the previous event",
         {[](Entry& x) { x.attribute(1); }, [](Entry& x) { x.note(60); }, [](Entry& x) { x.symbol(3); },
          [](Entry& x) { x.attribute(2); }, [](Entry& x) { x.note(60); }},
         "60;", "1,5;", "n;", 6},
        {"dotted rest", {[](Entry& x) { x.attribute(0); }, [](Entry& x) { x.rest(); }}, "00;", "1,5;", "p;", 6},
        {"staccato is not applied to a rest and is dropped",
         {[](Entry& x) { x.attribute(1); }, [](Entry& x) { x.rest(); }, [](Entry& x) { x.note(60); }}, "00;60;",
         "1;1;", "p;n;", 6},
        {"clicking the selected attribute deselects it",
         {[](Entry& x) { x.attribute(0); }, [](Entry& x) { x.attribute(0); }, [](Entry& x) { x.note(60); }}, "60;",
         "1;", "n;", 6},
        {"clicking the selected triplet restarts its count",
         {[](Entry& x) { x.attribute(3); }, [](Entry& x) { x.note(60); }, [](Entry& x) { x.attribute(3); },
          [](Entry& x) { x.attribute(3); }, [](Entry& x) { x.note(62); }, [](Entry& x) { x.note(64); },
          [](Entry& x) { x.note(65); }},
         "60;62;64;65;", "0,666666666666667;0,666666666666667;0,666666666666667;0,666666666666667;", "n;n;n;n;", 6},
    };
    for (const auto& r : rows) {
        Entry x;
        for (const Step& s : r.steps)
            s(x);
        EXPECT_EQ(x.m.NoteString(), QString::fromLatin1(r.notes)) << r.what;
        EXPECT_EQ(x.m.NoteRitString(), QString::fromLatin1(r.rits)) << r.what;
        EXPECT_EQ(x.m.NoteAtValString(), QString::fromLatin1(r.atVals)) << r.what;
        EXPECT_EQ(x.e.SelectedAttribute, r.attributeAfter) << r.what;
        EXPECT_EQ(x.m.Nfine, x.m.Nt() - 1) << r.what;
    }
}

TEST(NoteEntryTest, NoActiveNoteInsertsNothing)
{
    Entry x;
    EXPECT_EQ(NoteEntry::insertNote(x.e, x.m), NoteEntry::Result::NoActiveNote);
    // 96 is one above the top note, 95, and is refused as if no note had been chosen.
    x.e.ActiveNote = 96;
    EXPECT_EQ(NoteEntry::insertNote(x.e, x.m), NoteEntry::Result::NoActiveNote);
    EXPECT_TRUE(x.m.isEmpty());
}

TEST(NoteEntryTest, AppendKeepsTheStartOfTheRange)
{
    Entry x;
    x.note(60);
    x.note(62);
    x.m.Nini = 1;
    x.note(64);
    // The chosen start stays at 1, while the end follows the new event from 1 to 2.
    EXPECT_EQ(x.m.Nini, 1);
    EXPECT_EQ(x.m.Nfine, 2);
}

TEST(NoteEntryTest, SymbolsAndTheFullMelody)
{
    Entry x;
    // Symbol 2 is selected from the start, so choosing it again reports no change.
    EXPECT_FALSE(NoteEntry::selectSymbol(x.e, 2));
    EXPECT_TRUE(NoteEntry::selectSymbol(x.e, 6));
    EXPECT_EQ(x.e.SymbolValue, 0.0625);
    // Puts the value back to a quarter by hand, so that the tie below can be checked as 1 + 1 = 2.
    x.e.SymbolValue = 1;
    for (int i = 0; i < MelodyModel::MaxEvents; ++i)
        x.m.append(QStringLiteral("60"), 1, QStringLiteral("n"));
    x.e.ActiveNote = 62;
    EXPECT_EQ(NoteEntry::insertNote(x.e, x.m), NoteEntry::Result::MelodyFull);
    EXPECT_EQ(NoteEntry::insertRest(x.e, x.m), NoteEntry::Result::MelodyFull);
    // A tie replaces the last event, so it still fits.
    NoteEntry::clickAttribute(x.e, EntryState::Tie);
    EXPECT_EQ(NoteEntry::insertNote(x.e, x.m), NoteEntry::Result::Appended);
    EXPECT_EQ(x.m.Nt(), MelodyModel::MaxEvents);
    EXPECT_EQ(x.m.NoteArray(MelodyModel::MaxEvents - 1), QStringLiteral("62"));
    EXPECT_EQ(x.m.NoteRitArray(MelodyModel::MaxEvents - 1), QStringLiteral("2"));
}

MelodyModel threeNotes()
{
    MelodyModel m(kItalian);
    m.SplitMelody(QStringLiteral("60;62;64;"), QStringLiteral("1;1;1;"), QStringLiteral("n;n;n;"));
    m.Nini = 0;
    m.Nfine = 2;
    return m;
}

TEST(StepEditingTest, StepsCycleThroughTheRange)
{
    MelodyModel m = threeNotes();
    EntryState e;
    std::vector<int> forward;
    for (int i = 0; i < 4; ++i) {
        // The first step forward lands on Nini itself, and the fourth goes round from 64 to 60.
        ASSERT_EQ(StepEditing::step(m, e, true), StepEditing::StepResult::Stepped);
        forward.push_back(e.ActiveNote);
    }
    EXPECT_EQ(forward, (std::vector<int>{60, 62, 64, 60}));

    MelodyModel back = threeNotes();
    std::vector<int> backward;
    for (int i = 0; i < 4; ++i) {
        // Backwards the first step lands on Nfine, so the order begins at 64. A new melody is
        // needed because the cursor is kept in the model.
        StepEditing::step(back, e, false);
        backward.push_back(e.ActiveNote);
    }
    EXPECT_EQ(backward, (std::vector<int>{64, 62, 60, 64}));

    // Inside a narrower range the cursor stays inside it.
    MelodyModel narrow = threeNotes();
    // With the range 1 to 2 the cursor never shows 0: it goes 1, 2 and back to 1.
    narrow.Nini = 1;
    std::vector<int> positions;
    for (int i = 0; i < 3; ++i) {
        StepEditing::step(narrow, e, true);
        positions.push_back(narrow.IndiceNotaPP);
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 1}));
}

TEST(StepEditingTest, ACursorBeyondTheMelodyIsReported)
{
    MelodyModel m = threeNotes();
    EntryState e;
    e.ActiveNote = 50;
    m.Nfine = 4;   // a bookmark that outlived a shortening
    m.StepMode = true;
    // StepMode is on and the cursor is within the range, so the step goes to 4, inside Nfine yet
    // past the last event, 2.
    m.IndiceNotaPP = 3;
    EXPECT_EQ(StepEditing::step(m, e, true), StepEditing::StepResult::Anomalous);
    EXPECT_EQ(m.IndiceNotaPP, 4);
    EXPECT_EQ(e.ActiveNote, 50);
    EXPECT_EQ(StepEditing::anomalousCursorMessage(m),
              QStringLiteral("Nini= 0\r\nNfine= 4\r\nIndiceNotaPP= 4\r\nCondizione anomala !!!"));
}

TEST(StepEditingTest, CancTakesBackTheLastEvent)
{
    MelodyModel m(kItalian);
    EXPECT_EQ(StepEditing::cancLast(m), StepEditing::CancResult::Nothing);
    m.SplitMelody(QStringLiteral("60;62;"), QStringLiteral("1;1;"), QStringLiteral("n;n;"));
    // Both bounds stand on the event about to go, so both have to move back to 0.
    m.Nini = 1;
    m.Nfine = 1;
    EXPECT_EQ(StepEditing::cancLast(m), StepEditing::CancResult::Removed);
    EXPECT_EQ(m.NoteString(), QStringLiteral("60;"));
    EXPECT_EQ(m.Nini, 0);
    EXPECT_EQ(m.Nfine, 0);
    EXPECT_EQ(StepEditing::cancLast(m), StepEditing::CancResult::Reset);
}

TEST(StepEditingTest, PanelShowsTheStepEvent)
{
    MelodyModel m(kItalian);
    m.SplitMelody(QStringLiteral("60;00;62;64;"), QStringLiteral("1,5;2;0,666666666666667;1;"),
                  QStringLiteral("s;p;n;x;"));
    const struct {
        int k;
        const char *attribute, *duration;
        // False where the duration has no form in the panel: 0,666666666666667 shows as "na" and
        // cannot be modified. 1,5 shows as a dotted quarter, and the unknown letter x shows as n.
        bool enabled;
    } rows[] = {{0, "s", "(1/4).", true}, {1, "p", "2/4", true}, {2, "n", "na", false}, {3, "n", "1/4", true}};
    for (const auto& r : rows) {
        m.IndiceNotaPP = qint16(r.k);
        const auto shown = StepEditing::panelFor(m);
        EXPECT_EQ(shown.attribute, QString::fromLatin1(r.attribute)) << r.k;
        EXPECT_EQ(shown.duration, QString::fromLatin1(r.duration)) << r.k;
        EXPECT_EQ(shown.modifyEnabled, r.enabled) << r.k;
    }
}

// Given a stepped-to event, when "M" is pressed with the panel as shown, what changes.
TEST(StepEditingTest, ModifyChangesOnlyWhatDiffers)
{
    const struct {
        const char* what;
        int k;
        int activeNote;
        // The panel's choices: the duration is durata times per, so "1/8" times 2 is 0,5 * 2 = 1,
        // equal to the event's value, and nothing changes. "(2/4)." is 2 * 1.5 = 3, and a triplet
        // of "2/4" is 2 * 2/3 = 1,33333333333333.
        const char *durata, *per, *attribute;
        bool triplet;
        bool changed;
        // actualNote is the name of the pitch just written, "P" for a rest or a 0, and empty when
        // the pitch is left alone, as when only the duration changes. An attribute change writes
        // the pitch again, so staccato on 60 gives "Do".
        const char *notes, *rits, *atVals, *actualNote;
    } rows[] = {
        {"nothing differs", 0, 60, "1/4", "1", "n", false, false, "60;00;62;", "1;2;1;", "n;p;n;", ""},
        {"another pitch played", 0, 65, "1/4", "1", "n", false, true, "65;00;62;", "1;2;1;", "n;p;n;", "Fa"},
        {"a value times two", 2, 62, "1/8", "2", "n", false, false, "60;00;62;", "1;2;1;", "n;p;n;", ""},
        {"a dotted half", 2, 62, "(2/4).", "1", "n", false, true, "60;00;62;", "1;2;3;", "n;p;n;", ""},
        {"a triplet of the chosen value", 2, 62, "2/4", "1", "n", true, true, "60;00;62;", "1;2;1,33333333333333;",
         "n;p;n;", ""},
        {"staccato on a note rewrites its pitch", 0, 60, "1/4", "1", "s", false, true, "60;00;62;", "1;2;1;",
         "s;p;n;", "Do"},
        {"a note made a rest", 2, 62, "1/4", "1", "p", false, true, "60;00;00;", "1;2;1;", "n;p;p;", "P"},
        {"only the pitch of a rest changes, the p stays", 1, 67, "2/4", "1", "p", false, true, "60;67;62;",
         "1;2;1;", "n;p;n;", "Sol"},
        {"a rest made normal without a note played writes 0", 1, 0, "2/4", "1", "n", false, true, "60;0;62;",
         "1;2;1;", "n;n;n;", "P"},
    };
    for (const auto& r : rows) {
        MelodyModel m(kItalian);
        m.SplitMelody(QStringLiteral("60;00;62;"), QStringLiteral("1;2;1;"), QStringLiteral("n;p;n;"));
        m.StepMode = true;
        m.IndiceNotaPP = qint16(r.k);
        EntryState e;
        e.ActiveNote = qint16(r.activeNote);
        // Selects the triplet the way a click does, since modify() takes it from the EntryState
        // and not from the panel.
        if (r.triplet)
            NoteEntry::clickAttribute(e, EntryState::Triplet);
        const auto result = StepEditing::modify(
            m, e, {QString::fromLatin1(r.durata), QString::fromLatin1(r.per), QString::fromLatin1(r.attribute)});
        EXPECT_EQ(result.changed, r.changed) << r.what;
        EXPECT_EQ(m.NoteString(), QString::fromLatin1(r.notes)) << r.what;
        EXPECT_EQ(m.NoteRitString(), QString::fromLatin1(r.rits)) << r.what;
        EXPECT_EQ(m.NoteAtValString(), QString::fromLatin1(r.atVals)) << r.what;
        EXPECT_EQ(result.actualNote, QString::fromLatin1(r.actualNote)) << r.what;
        // One modification uses the triplet up; entry of new notes needs three events for that.
        if (r.triplet) {
            EXPECT_EQ(e.SelectedAttribute, EntryState::NoAttribute) << r.what;
        }
        EXPECT_TRUE(m.StepMode) << r.what;
    }
}

TEST(StepEditingTest, WalkThroughDeleteAndInsert)
{
    // Given 60;62;64; over the whole range, stepped to the second event.
    MelodyModel m = threeNotes();
    EntryState e;
    // Two steps are needed to reach index 1, as the first only enters the range at 0.
    StepEditing::step(m, e, true);
    StepEditing::step(m, e, true);
    ASSERT_EQ(m.IndiceNotaPP, 1);

    // When it is deleted, the cursor is on the first event and the end fits the melody.
    EXPECT_EQ(StepEditing::deleteStepEvent(m), StepEditing::DeleteResult::Deleted);
    EXPECT_EQ(m.NoteString(), QStringLiteral("60;64;"));
    EXPECT_EQ(m.IndiceNotaPP, 0);
    EXPECT_EQ(m.Nfine, 1);
    EXPECT_TRUE(m.StepMode);

    // When a rest is inserted after it, the cursor moves onto the rest and the range grows.
    e.ActiveNote = 60;
    // The letter p decides: the event is written as "00" although 60 is the active note, and "2/4"
    // gives it 2 quarters.
    ASSERT_EQ(StepEditing::insertAfterStep(m, e, {QStringLiteral("2/4"), QStringLiteral("1"), QStringLiteral("p")}),
              StepEditing::InsertResult::Inserted);
    EXPECT_EQ(m.NoteString(), QStringLiteral("60;00;64;"));
    EXPECT_EQ(m.NoteRitString(), QStringLiteral("1;2;1;"));
    EXPECT_EQ(m.NoteAtValString(), QStringLiteral("n;p;n;"));
    EXPECT_EQ(m.IndiceNotaPP, 1);
    EXPECT_EQ(m.Nfine, 2);

    // A note inserted with the triplet selected takes two thirds of the symbol's value.
    e.ActiveNote = 67;
    NoteEntry::clickAttribute(e, EntryState::Triplet);
    ASSERT_EQ(StepEditing::insertAfterStep(m, e, {QStringLiteral("1/4"), QStringLiteral("1"), QStringLiteral("n")}),
              StepEditing::InsertResult::Inserted);
    // The cursor was on the rest at 1, so the new note comes in at 2, ahead of 64.
    EXPECT_EQ(m.NoteString(), QStringLiteral("60;00;67;64;"));
    EXPECT_EQ(m.NoteRitArray(2), QStringLiteral("0,666666666666667"));

    // Deleting the first event leaves the cursor at 0 and the range starting there.
    m.IndiceNotaPP = 0;
    EXPECT_EQ(StepEditing::deleteStepEvent(m), StepEditing::DeleteResult::Deleted);
    EXPECT_EQ(m.NoteString(), QStringLiteral("00;67;64;"));
    EXPECT_EQ(m.IndiceNotaPP, 0);
    EXPECT_EQ(m.Nini, 0);
    EXPECT_EQ(m.Nfine, 2);

    // The last event left resets instead.
    MelodyModel one(kItalian);
    one.SplitMelody(QStringLiteral("60;"), QStringLiteral("1;"), QStringLiteral("n;"));
    EXPECT_EQ(StepEditing::deleteStepEvent(one), StepEditing::DeleteResult::Reset);
    // Reset is only reported: the event is still there, and clearing it falls to the caller.
    EXPECT_EQ(one.Nt(), 1);
}

}
