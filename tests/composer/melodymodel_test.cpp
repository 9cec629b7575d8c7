/*
 * Exercises a melody kept as three parallel lists, pitches, durations and attributes, each
 * readable as text with every item closed by ';'. Most tests fill a model through melody(), which
 * uses the Italian locale and so the decimal comma, then make one change and read the lists back;
 * expectLists() also checks the count and the item past the end. Step edits work from the cursor
 * IndiceNotaPP, which the tests set by hand first. The remaining tests call the static helpers
 * that turn pitches and durations into text and back, and read the starting values of EntryState.
 */
#include "composer/melodymodel.h"
#include "qtprint.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The two locales differ in the decimal separator, which is what the duration texts depend on: one
// half is "0,5" in Italian and "0.5" in US English.
const QLocale kItalian(QLocale::Italian, QLocale::Italy);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// A refused split is reported with EXPECT, not ASSERT, because googletest's fatal checks can stand
// only in functions that return void. The test therefore goes on with whatever the model then
// holds.
MelodyModel melody(const char* notes, const char* rits, const char* atVals)
{
    MelodyModel m(kItalian);
    EXPECT_EQ(m.SplitMelody(QString::fromLatin1(notes), QString::fromLatin1(rits), QString::fromLatin1(atVals)),
              MelodyModel::SplitResult::Ok);
    return m;
}

// The wanted pitch text must close its last item with ';', because the wanted count is the number
// of semicolons: "60;62;" means 2 events. `what` names the table row in a failure.
void expectLists(const MelodyModel& m, const char* notes, const char* rits, const char* atVals, const char* what)
{
    EXPECT_EQ(m.NoteString(), QString::fromLatin1(notes)) << what;
    EXPECT_EQ(m.NoteRitString(), QString::fromUtf8(rits)) << what;
    EXPECT_EQ(m.NoteAtValString(), QString::fromLatin1(atVals)) << what;
    // The arrays and the count agree with the texts.
    EXPECT_EQ(m.Nt(), qint16(QString::fromLatin1(notes).count(u';'))) << what;
    // Events are numbered from 0, so index Nt() is one past the last, and reading it must give an
    // empty text. For an empty melody that is index 0.
    EXPECT_EQ(m.NoteArray(m.Nt()), QString()) << what;
}

TEST(MelodyModelTest, EditsKeepTheThreeListsInStep)
{
    // Each row gives the three starting texts, one edit and the three texts wanted afterwards. All
    // three lists are compared even when the edit concerns one of them, so an edit that shifts a
    // single list shows up.
    const struct {
        const char* what;
        const char *notes, *rits, *atVals;
        std::function<void(MelodyModel&)> edit;
        const char *wantNotes, *wantRits, *wantAtVals;
    } rows[] = {
        {"append a note to an empty melody", "", "", "",
         [](MelodyModel& m) { m.append(QStringLiteral("60"), 1, QStringLiteral("n")); }, "60;", "1;", "n;"},
        {"append a triplet value", "60;", "1;", "n;",
         [](MelodyModel& m) { m.append(QStringLiteral("62"), (1.0 + 1.0) / 3, QStringLiteral("n")); }, "60;62;",
         "1;0,666666666666667;", "n;n;"},
        {"append a rest", "60;", "1;", "n;",
         [](MelodyModel& m) { m.append(QStringLiteral("00"), 0.75, QStringLiteral("p")); }, "60;00;", "1;0,75;",
         "n;p;"},
        {"remove the last of three", "60;62;64;", "1;0,5;2;", "n;s;t;", [](MelodyModel& m) { m.removeLast(); },
         "60;62;", "1;0,5;", "n;s;"},
        {"remove the last of none", "", "", "", [](MelodyModel& m) { m.removeLast(); }, "", "", ""},
        {"delete the step note in the middle", "60;62;64;", "1;0,5;2;", "n;s;t;",
         [](MelodyModel& m) {
             // The step note is the one after the cursor: with the cursor at 0 the event at index
             // 1 goes, which is 62 with its duration 0,5 and attribute s.
             m.IndiceNotaPP = 0;
             m.DeleteStepNote();
         },
         "60;64;", "1;2;", "n;t;"},
        {"delete the step note with the cursor at -1", "60;62;64;", "1;0,5;2;", "n;s;t;",
         [](MelodyModel& m) {
             // -1 stands before the first event, so the step note is index 0 and the melody loses
             // 60.
             m.IndiceNotaPP = -1;
             m.DeleteStepNote();
         },
         "62;64;", "0,5;2;", "s;t;"},
        {"delete the last event as step note", "60;62;64;", "1;0,5;2;", "n;s;t;",
         [](MelodyModel& m) {
             // Cursor 1 makes the step note index 2, the last event, so nothing has to move down
             // to close the gap.
             m.IndiceNotaPP = 1;
             m.DeleteStepNote();
         },
         "60;62;", "1;0,5;", "n;s;"},
        {"insert a rest after the cursor", "60;62;", "1;1;", "n;n;",
         [](MelodyModel& m) {
             // The new event takes index cursor + 1, here 1, and 62 moves from index 1 to 2 in
             // each list.
             m.IndiceNotaPP = 0;
             m.InsertAfterCursor(QStringLiteral("00"), 2, QStringLiteral("p"));
         },
         "60;00;62;", "1;2;1;", "n;p;n;"},
        {"insert after the last event", "60;62;", "1;1;", "n;n;",
         [](MelodyModel& m) {
             // With the cursor on the last event the insertion point is index 2, one past the end,
             // so the insert acts as an append.
             m.IndiceNotaPP = 1;
             m.InsertAfterCursor(QStringLiteral("67"), 0.5, QStringLiteral("a"));
         },
         "60;62;67;", "1;1;0,5;", "n;n;a;"},
        {"replace a pitch", "60;62;64;", "1;1;1;", "n;n;n;",
         [](MelodyModel& m) { m.replacePitch(1, QStringLiteral("65")); }, "60;65;64;", "1;1;1;", "n;n;n;"},
        {"replace a duration and an attribute", "60;62;", "1;1;", "n;n;",
         [](MelodyModel& m) {
             // A replaced duration is handed over as text with its comma already in place, while
             // append() and InsertAfterCursor() take a number. The two replacements use different
             // indexes, so a mix-up of index or list would show.
             m.replaceDuration(0, QStringLiteral("1,5"));
             m.replaceAttribute(1, QStringLiteral("s"));
         },
         "60;62;", "1,5;1;", "n;s;"},
        {"clear", "60;62;", "1;1;", "n;n;", [](MelodyModel& m) { m.clear(); }, "", "", ""},
        {"a list without its last ';' keeps its last item", "60;62", "1;1", "n;n",
         [](MelodyModel& m) { m.append(QStringLiteral("64"), 4, QStringLiteral("n")); }, "60;62;64;", "1;1;4;",
         "n;n;n;"},
    };
    for (const auto& r : rows) {
        MelodyModel m = melody(r.notes, r.rits, r.atVals);
        m.NoteString();   // texts current, so incremental updates are exercised too
        r.edit(m);
        expectLists(m, r.wantNotes, r.wantRits, r.wantAtVals, r.what);
        // The same edit again, this time with no text read between the split and the edit. Both
        // models must end up alike, so reading the texts early may not change the result of an
        // edit.
        MelodyModel fresh = melody(r.notes, r.rits, r.atVals);
        r.edit(fresh);
        expectLists(fresh, r.wantNotes, r.wantRits, r.wantAtVals, r.what);
    }
}

TEST(MelodyModelTest, InsertMovesTheCursorOntoTheNewEvent)
{
    MelodyModel m = melody("60;62;", "1;1;", "n;n;");
    // Inserting after index 0 puts the new event at index 1, and the cursor must follow it there.
    // A second insert would then land after the first one, which keeps entered notes in order.
    m.IndiceNotaPP = 0;
    ASSERT_TRUE(m.InsertAfterCursor(QStringLiteral("64"), 1, QStringLiteral("n")));
    EXPECT_EQ(m.IndiceNotaPP, 1);
    EXPECT_EQ(m.NoteArray(1), QStringLiteral("64"));
}

TEST(MelodyModelTest, EmptyMelodyAndClear)
{
    MelodyModel m(kItalian);
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.Nt(), 0);
    EXPECT_EQ(m.NoteString(), QString());
    // Index 0 is already past the end when there are no events, and it reads as an empty text.
    EXPECT_EQ(m.NoteArray(0), QString());

    // Nini and Nfine get values other than 0 before clear(), since their return to 0 could not be
    // seen otherwise.
    m = melody("60;62;64;", "1;1;1;", "n;n;n;");
    m.Nini = 1;
    m.Nfine = 2;
    m.clear();
    EXPECT_EQ(m.Nt(), 0);
    EXPECT_EQ(m.Nini, 0);
    EXPECT_EQ(m.Nfine, 0);
}

TEST(MelodyModelTest, SplitRefusesListsOfDifferentLengths)
{
    MelodyModel m = melody("60;", "1;", "n;");
    // The counts are 2, 1 and 2, so the lists cannot be paired up. The refusal must leave the
    // earlier melody in place, which the next check reads back as "60;".
    EXPECT_EQ(m.SplitMelody(QStringLiteral("60;62;"), QStringLiteral("1;"), QStringLiteral("n;n;")),
              MelodyModel::SplitResult::CountsDiffer);
    EXPECT_EQ(m.NoteString(), QStringLiteral("60;"));
}

TEST(MelodyModelTest, TheEventLimitRefusesAppendAndInsert)
{
    QString notes, rits, atVals;
    // Fills the melody exactly to its limit. That limit is 32767, the largest value a qint16 can
    // hold, and expectLists() compares the count in that type.
    for (int i = 0; i < MelodyModel::MaxEvents; ++i) {
        notes += QStringLiteral("60;");
        rits += QStringLiteral("1;");
        atVals += QStringLiteral("n;");
    }
    MelodyModel m(kItalian);
    ASSERT_EQ(m.SplitMelody(notes, rits, atVals), MelodyModel::SplitResult::Ok);
    EXPECT_EQ(m.Nt(), 32767);
    EXPECT_TRUE(m.isFull());
    EXPECT_FALSE(m.append(QStringLiteral("62"), 1, QStringLiteral("n")));
    // The cursor stands well inside the melody, so the insert is refused for lack of room and not
    // for its position. A refused insert must not move the cursor either.
    m.IndiceNotaPP = 10;
    EXPECT_FALSE(m.InsertAfterCursor(QStringLiteral("62"), 1, QStringLiteral("n")));
    EXPECT_EQ(m.IndiceNotaPP, 10);
    EXPECT_EQ(m.Nt(), 32767);
    // One event more in each list makes 32768. The counts still agree, so the answer has to be
    // TooLong and not CountsDiffer.
    EXPECT_EQ(m.SplitMelody(notes + QStringLiteral("60;"), rits + QStringLiteral("1;"), atVals + QStringLiteral("n;")),
              MelodyModel::SplitResult::TooLong);
    EXPECT_TRUE(MelodyModel::tooLongMessage().endsWith(QStringLiteral(" !!!")));
    // Taking one event away makes room again, so the same append that was refused above is now
    // accepted.
    m.removeLast();
    EXPECT_TRUE(m.append(QStringLiteral("62"), 1, QStringLiteral("n")));
}

// UpdateString() works on a list's text alone and needs no model. It swaps the item at a position
// counted from 0, and the new item may have another length: in "1;0,5;" position 1 becomes "0,75"
// and the closing ';' stays.
TEST(MelodyModelTest, UpdateString)
{
    const struct {
        const char *str, *nv, *want;
        int pos;
    } rows[] = {
        {"60;62;64;", "65", "60;65;64;", 1},
        {"60;62;64;", "00", "00;62;64;", 0},
        {"1;0,5;", "0,75", "1;0,75;", 1},
        {"60;", "61", "61;", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MelodyModel::UpdateString(QString::fromLatin1(r.str), r.pos, QString::fromLatin1(r.nv)),
                  QString::fromLatin1(r.want))
            << r.str;
}

TEST(MelodyModelTest, NoteNames)
{
    // The name depends on the pitch modulo 12: 66 % 12 is 6, which is Fa#, and 68 % 12 is 8, Sol#.
    // Names exist from 36 to 95, so the rows try both ends and the pitches just outside them.
    // Pitch 0 is a rest, written P.
    const struct {
        int pitch;
        const char* name;
    } rows[] = {{72, "Do"}, {73, "Do#"}, {0, "P"},  {20, ""},   {36, "Do"}, {95, "Si"},
                {35, ""},   {96, ""},    {-1, ""}, {66, "Fa#"}, {68, "Sol#"}};
    for (const auto& r : rows)
        EXPECT_EQ(MelodyModel::nn(r.pitch), QString::fromLatin1(r.name)) << r.pitch;
    EXPECT_EQ(MelodyModel::nnItem(QStringLiteral("00")), QStringLiteral("P"));
    // An item that is not a whole number gets no name; it is not rounded to 60.
    EXPECT_EQ(MelodyModel::nnItem(QStringLiteral("60,5")), QString());
}

TEST(MelodyModelTest, NamesLineKeepsTheLastFortyCharacters)
{
    MelodyModel m(kItalian);
    // Fourteen times "Do;" makes 42 characters, two more than the line keeps. The first "Do" is
    // cut off and its ';' stays, so the line is cut by characters and may begin in the middle of
    // an item.
    for (int i = 0; i < 14; ++i)
        m.append(QStringLiteral("60"), 1, QStringLiteral("n"));
    const QString line = m.noteNamesTail();
    EXPECT_EQ(line.size(), 40);
    EXPECT_TRUE(line.startsWith(QStringLiteral(";Do;")));
    // These names take 15 characters, so the line comes back whole. The rest shows as P among
    // them.
    m = melody("60;62;00;64;67;", "1;1;1;1;1;", "n;n;p;n;n;");
    EXPECT_EQ(m.noteNamesTail(), QStringLiteral("Do;Re;P;Mi;Sol;"));
}

TEST(MelodyModelTest, DurationTexts)
{
    // The texts carry at most 15 significant digits: 2/3 has fifteen decimals, while 1 + 2/3 has
    // fourteen because the leading 1 counts. No thousands separator may appear, so 1234.5 is
    // "1234,5" in Italian and not "1.234,5".
    const struct {
        double value;
        const char *italian, *english;
    } rows[] = {
        {4, "4", "4"},
        {0.5, "0,5", "0.5"},
        {1.5, "1,5", "1.5"},
        {2.0 / 3, "0,666666666666667", "0.666666666666667"},
        {(0.0625 + 0.0625) / 3, "0,0416666666666667", "0.0416666666666667"},
        {0.09375, "0,09375", "0.09375"},
        {1234.5, "1234,5", "1234.5"},
        {1 + 2.0 / 3, "1,66666666666667", "1.66666666666667"},
    };
    for (const auto& r : rows) {
        const QString it = MelodyModel::durationText(r.value, kItalian);
        const QString en = MelodyModel::durationText(r.value, kEnglish);
        EXPECT_EQ(it, QString::fromLatin1(r.italian)) << r.value;
        EXPECT_EQ(en, QString::fromLatin1(r.english)) << r.value;
        // Either separator reads back to the same number, whatever the locale.
        EXPECT_EQ(MelodyModel::durationValue(it), MelodyModel::durationValue(en)) << r.value;
        // The text is rounded, so the value read back can differ slightly from the original. For 1
        // + 2/3 the difference is about 3e-15, within the tolerance.
        EXPECT_NEAR(*MelodyModel::durationValue(it), r.value, 1e-14) << r.value;
    }
    // A locale whose separator is neither (Arabic, Persian) writes a full stop: the item
    // still reads back and still fits a melody file's single-byte text.
    for (const QLocale& other : {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran)}) {
        const QString text = MelodyModel::durationText(0.75, other);
        EXPECT_EQ(text, QStringLiteral("0.75")) << other.name().toStdString();
        EXPECT_EQ(MelodyModel::durationValue(text), 0.75) << other.name().toStdString();
    }
    // Words, an empty text and "nan" give no value at all. A NaN let through would compare unequal
    // even to itself and spoil later comparisons of durations.
    EXPECT_FALSE(MelodyModel::durationValue(QStringLiteral("abc")));
    EXPECT_FALSE(MelodyModel::durationValue(QString()));
    EXPECT_FALSE(MelodyModel::durationValue(QStringLiteral("nan")));
}

TEST(MelodyModelTest, DurationNameAtTheCursor)
{
    // A quarter note counts as 1, and a name in brackets with a full stop is one and a half times
    // the plain one: "(1/4)." is 1,5. The names end at 1/64, so its dotted value 0,0625 x 1,5 =
    // 0,09375 is "na", as are triplets, 5 and text that is no number.
    const struct {
        const char* item;
        const char* name;
    } rows[] = {
        {"4", "4/4"},         {"6", "(4/4)."},     {"2", "2/4"},       {"3", "(2/4)."},  {"1", "1/4"},
        {"1,5", "(1/4)."},    {"0,5", "1/8"},      {"0.75", "(1/8)."}, {"0,25", "1/16"}, {"0,375", "(1/16)."},
        {"0,125", "1/32"},    {"0,1875", "(1/32)."}, {"0,0625", "1/64"}, {"0,09375", "na"},
        {"0,666666666666667", "na"}, {"x", "na"}, {"5", "na"},
    };
    for (const auto& r : rows) {
        MelodyModel m(kItalian);
        // appendItems() takes the duration as text, so a row can store an item such as "x", or
        // "0.75" with a full stop in an Italian model.
        m.appendItems(QStringLiteral("60"), QString::fromLatin1(r.item), QStringLiteral("n"));
        m.IndiceNotaPP = 0;
        EXPECT_EQ(m.DurationName(), QString::fromLatin1(r.name)) << r.item;
    }
}

TEST(MelodyModelTest, ComboDuration)
{
    // The result is the value of the named duration times the multiplier: "(1/16)." with "2" is
    // 0.375 x 2 = 0.75. "na" and an unknown name both count as one quarter, so "na" with "3" gives
    // 3 and "foo" with "2" gives 2.
    const struct {
        const char *durata, *per;
        double value;
    } rows[] = {
        {"4/4", "1", 4},     {"(4/4).", "1", 6},  {"2/4", "2", 4},      {"(2/4).", "1", 3},     {"1/4", "3", 3},
        {"(1/4).", "1", 1.5}, {"1/8", "4", 2},    {"(1/8).", "1", 0.75}, {"1/16", "1", 0.25}, {"(1/16).", "2", 0.75},
        {"1/32", "1", 0.125}, {"(1/32).", "1", 0.1875}, {"1/64", "2", 0.125}, {"na", "1", 1}, {"na", "3", 3},
        {"foo", "2", 2},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(MelodyModel::ComboDuration(QString::fromLatin1(r.durata), QString::fromLatin1(r.per)), r.value)
            << r.durata << " x " << r.per;
    // The rows above use thirteen durations by name, seven plain and six dotted; "na" makes
    // fourteen and comes last.
    EXPECT_EQ(MelodyModel::durationTexts().size(), 14);
    EXPECT_EQ(MelodyModel::durationTexts().last(), QStringLiteral("na"));
}

TEST(MelodyModelTest, Transposition)
{
    // A transposition moves every pitch or none. In "36;48;" down by 1, 48 could move, but 36
    // would become 35, below the lowest named pitch, so both stay. Rests keep "00" and never block
    // the move.
    const struct {
        const char* notes;
        int semitones;
        bool accepted;
        const char* want;
        const char* names;
    } rows[] = {
        {"60;62;00;64;", 2, true, "62;64;00;66;", "Re;Mi;P;Fa#;"},
        {"95;", 1, false, "95;", "Si;"},
        {"95;", -12, true, "83;", "Si;"},
        {"36;48;", -1, false, "36;48;", "Do;Do;"},
        {"00;00;", 5, true, "00;00;", "P;P;"},
        {"84;", 11, true, "95;", "Si;"},
        {"40;", -4, true, "36;", "Do;"},
    };
    for (const auto& r : rows) {
        const QString notes = QString::fromLatin1(r.notes);
        const int n = int(notes.count(u';'));
        MelodyModel m(kItalian);
        // One duration and one attribute are made for each pitch, because lists of different
        // lengths would be refused here.
        ASSERT_EQ(m.SplitMelody(notes, QStringLiteral("1;").repeated(n), QStringLiteral("n;").repeated(n)),
                  MelodyModel::SplitResult::Ok);
        EXPECT_EQ(m.transpose(r.semitones), r.accepted) << r.notes;
        EXPECT_EQ(m.NoteString(), QString::fromLatin1(r.want)) << r.notes;
        // The names are read after the move, so they must follow the new pitches, or still show
        // the old ones when the move was refused.
        EXPECT_EQ(m.noteNamesTail(), QString::fromLatin1(r.names)) << r.notes;
        EXPECT_EQ(m.NoteRitString(), QStringLiteral("1;").repeated(n)) << r.notes;
    }
}

TEST(EntryStateTest, StartsOnAQuarterNoteWithNoAttribute)
{
    EntryState e;
    EXPECT_EQ(e.ActiveNote, 0);
    // Symbol 2 and value 1 belong together: symbolValue(2) below is 1, the quarter note.
    EXPECT_EQ(e.SelectedSymbol, 2);
    EXPECT_EQ(e.SymbolValue, 1);
    EXPECT_EQ(e.SelectedAttribute, EntryState::NoAttribute);
    EXPECT_EQ(e.AttributeLetter, QStringLiteral("n"));
    EXPECT_EQ(e.ContaTerz, 0);
    // Each symbol lasts half as long as the one before it, from 4 at index 0 to 4 / 64 = 0.0625 at
    // index 6.
    const double values[] = {4, 2, 1, 0.5, 0.25, 0.125, 0.0625};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(EntryState::symbolValue(i), values[i]);
}

}
