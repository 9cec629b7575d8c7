/*
 * Exercises a list of named melody ranges, from adding and editing entries to playing them and
 * storing them in a file. Entries are text holding first position, last position and name, counted
 * from 1, while the calls take positions counted from 0. Row 0 is an entry for the whole melody,
 * which comes with the first bookmark and goes with the last. Answers to name prompts are supplied
 * before the call that asks, and the prompts and messages shown are recorded for checking.
 */
#include "library/bookmarks.h"
#include "library/melodyfile.h"
#include "recordingsound.h"

#include <gtest/gtest.h>

namespace {

const QString T = QStringLiteral(" ÷ ");

struct Bookmarks : ::testing::Test {
    RecordingMessages messages;
    BookmarkList list{messages};

    // Melody of 8 events; adds the bookmarks given as (first, last, name), 1-based.
    void add(std::initializer_list<std::tuple<int, int, const char*>> marks, qint16 Nt = 8)
    {
        // Turns 1-based marks into the 0-based positions AddBookmark() takes: (3, 5) is passed as
        // 2 and 4 and stored as "3 ÷ 5".
        for (const auto& [first, last, name] : marks) {
            messages.answers << name;
            list.AddBookmark(qint16(first - 1), qint16(last - 1), Nt);
        }
    }
};

TEST_F(Bookmarks, TheFirstAddBringsTheWholeMelodyEntry)
{
    EXPECT_FALSE(list.frameVisible());
    add({{3, 5, "Ritornello"}});
    EXPECT_EQ(list.entries(), (QStringList{"1" + T + "8" + T + "Tutto", "3" + T + "5" + T + "Ritornello"}));
    EXPECT_TRUE(list.frameVisible());
    EXPECT_EQ(messages.prompts, QStringList{"Nome riferimento (Max 12c.)|Pentaro|"});
    EXPECT_EQ(list.BookmarkLine(), "1 ÷ 8 ÷ Tutto;3 ÷ 5 ÷ Ritornello;");
}

TEST_F(Bookmarks, NamesAreCutTo12AndCheckedBeforeAnythingChanges)
{
    add({{1, 2, "   Prima parte del brano  "}});
    // Blanks are trimmed before the cut, not after: the 12 characters kept are "Prima parte" and
    // the space behind it. Cutting first would have left "Prima par".
    EXPECT_EQ(list.entries().at(1), "1" + T + "2" + T + "Prima parte ");

    const struct {
        // Null means that the name is refused without a message, as blank ones are.
        const char* name;
        const char* message;
    } refused[] = {{"a;b", "Nome con carattere non consentito !!!"},
                   {"a÷b", "Nome con carattere non consentito !!!"},
                   {"日本", "Nome con carattere non consentito !!!"},
                   {"   ", nullptr},
                   {"", nullptr}};
    for (const auto& r : refused) {
        messages.texts.clear();
        add({{2, 3, r.name}});
        EXPECT_EQ(list.count(), 2) << r.name;
        EXPECT_EQ(messages.texts, r.message ? QStringList{r.message} : QStringList{}) << r.name;
    }
}

TEST_F(Bookmarks, NothingHappensOutsideTheMelody)
{
    list.AddBookmark(0, 0, 0);
    list.AddBookmark(-1, 3, 8);
    // With 8 events the last valid position is 7, so 8 is already outside.
    list.AddBookmark(0, 8, 8);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(messages.prompts.isEmpty());
    EXPECT_FALSE(list.frameVisible());
}

TEST_F(Bookmarks, The257thEntryIsRefused)
{
    // The first add makes two entries and the other 254 one each, which gives 256. Identical
    // entries are accepted.
    for (int i = 0; i < 255; ++i)
        add({{1, 2, "x"}});
    ASSERT_EQ(list.count(), 256);
    messages.prompts.clear();
    add({{1, 2, "y"}});
    EXPECT_EQ(list.count(), 256);
    EXPECT_TRUE(messages.prompts.isEmpty()) << "refused before asking for a name";
    EXPECT_EQ(messages.texts.last(), "Troppi riferimenti: al massimo 256, compreso \"Tutto\" !!!");
}

TEST_F(Bookmarks, PlayingAnEntry)
{
    list.setFromFile({"1 ÷ 8 ÷ Tutto", "3 ÷ 5 ÷ A", "6 ÷ 12 ÷ Oltre"});
    const auto range = list.rangeToPlay(1, false, 8);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 2);
    EXPECT_EQ(range->last, 4);
    EXPECT_FALSE(list.rangeToPlay(1, true, 8)) << "not while playing";
    EXPECT_FALSE(list.rangeToPlay(-1, false, 8)) << "nothing selected";

    // An entry that outlived a shortening plays up to the last event, or not at all.
    const auto cut = list.rangeToPlay(2, false, 8);
    ASSERT_TRUE(cut);
    // Position 12 is beyond the 8 events, so the end is cut to index 7. With 5 events even the
    // start, index 5, is outside and nothing plays.
    EXPECT_EQ(cut->last, 7);
    EXPECT_FALSE(list.rangeToPlay(2, false, 5));

    // Positions are read as every number of a file is: either separator, rounded to a whole one.
    list.setFromFile({"1 ÷ 8 ÷ Tutto", " 3 ÷ 5,0 ÷ A", "2.0 ÷ 4 ÷ B"});
    const auto comma = list.rangeToPlay(1, false, 8);
    ASSERT_TRUE(comma);
    EXPECT_EQ(comma->last, 4);
    const auto point = list.rangeToPlay(2, false, 8);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->first, 1);

    // No separators, a start that is not a number, and a start below 1.
    list.setFromFile({"1 ÷ 8 ÷ Tutto", "rotto", "x ÷ 2 ÷ y", "0 ÷ 2 ÷ z"});
    for (int row : {1, 2, 3})
        EXPECT_FALSE(list.rangeToPlay(row, false, 8)) << row;
}

TEST_F(Bookmarks, DeleteModifyMoveKeepTheWholeEntryFirst)
{
    add({{3, 5, "A"}, {2, 2, "B"}, {4, 6, "C"}});
    // The second argument says whether the melody is playing. Row 0 cannot be removed while other
    // entries exist.
    list.remove(0, false);
    list.remove(1, true);
    EXPECT_EQ(list.count(), 4) << "the whole-melody entry, and nothing while playing";

    list.modify(0, 0, 1);
    EXPECT_EQ(list.entries().at(0), "1" + T + "8" + T + "Tutto");
    list.modify(2, 4, 6);
    EXPECT_EQ(list.entries().at(2), "5" + T + "7" + T + "B");

    // The moves return the row where the entry ends up. Row 1 cannot pass the whole entry and row
    // 3 is already last; the next two calls turn A, B, C into A, C, B and then C, A, B.
    EXPECT_EQ(list.moveUp(1), 1);
    EXPECT_EQ(list.moveDown(3), 3);
    EXPECT_EQ(list.moveUp(3), 2);
    EXPECT_EQ(list.moveDown(1), 2);
    EXPECT_EQ(list.entries(), (QStringList{"1" + T + "8" + T + "Tutto", "4" + T + "6" + T + "C",
                                           "3" + T + "5" + T + "A", "5" + T + "7" + T + "B"}));

    // Removing from the bottom up keeps the remaining row numbers valid.
    list.remove(3, false);
    list.remove(2, false);
    list.remove(1, false);
    EXPECT_EQ(list.count(), 0) << "the whole-melody entry does not stay alone";
}

TEST_F(Bookmarks, RenamingAndTheWholeEntryRefresh)
{
    add({{3, 5, "Ritornello"}});
    messages.answers << "  Coda finale lunga  ";
    list.rename(1);
    // Renaming trims the blanks but does not cut to 12 characters as adding does.
    EXPECT_EQ(list.entries().at(1), "3" + T + "5" + T + "Coda finale lunga");
    EXPECT_EQ(messages.prompts.last(), "Rinominare|Rinomina riferimento|Ritornello");

    for (const char* bad : {"a.b", "x;y", "x÷y", "a/b", "°"}) {
        messages.answers << bad;
        list.rename(1);
        EXPECT_EQ(messages.texts.last(), "Nome non valido !!!") << bad;
    }
    EXPECT_EQ(list.entries().at(1), "3" + T + "5" + T + "Coda finale lunga");

    messages.answers << "Intero";
    list.rename(0);
    EXPECT_EQ(list.entries().at(0), "1" + T + "8" + T + "Intero");
    // The refresh rewrites row 0 completely, so the name "Intero" is lost as well as the old end.
    list.RefreshWholeBookmark(9);
    EXPECT_EQ(list.entries(), (QStringList{"1" + T + "9" + T + "Tutto", "3" + T + "5" + T + "Coda finale lunga"}));

    BookmarkList empty(messages);
    empty.RefreshWholeBookmark(9);
    EXPECT_EQ(empty.count(), 0);
}

TEST_F(Bookmarks, TheFullestListOfTheLongestNamesLoadsBack)
{
    // Starts at 1 because the whole entry takes one of the places.
    for (int i = 1; i < BookmarkList::MaxEntries; ++i)
        add({{1, 8, "x"}});
    ASSERT_EQ(list.count(), BookmarkList::MaxEntries);
    const QString longest(BookmarkList::MaxRenamedLength, QLatin1Char('y'));
    for (int i = 0; i < list.count(); ++i) {
        messages.answers << QString(5000, QLatin1Char('y'));
        list.rename(i);
        messages.answers << longest;
        list.rename(i);
    }
    // One message per row: the 5000-character name was refused each time and the longest allowed
    // one accepted.
    EXPECT_EQ(messages.texts.size(), BookmarkList::MaxEntries);
    EXPECT_EQ(messages.texts.first(), "Nome troppo lungo: al massimo 255 caratteri !!!");

    // Each entry is 263 characters, 8 before the name and 255 in it, so the 256 entries come to
    // 67,328. Any size limit in decode() has to leave room for that.
    MelodyFile melody{"60;62;64;65;67;69;71;72;", "1;1;1;1;1;1;1;1;", "n;n;n;n;n;n;n;n;", 60, 16, list.entries()};
    MelodyFile read;
    ASSERT_EQ(MelodyFormat::decode(MelodyFormat::encode(melody), read), QString());
    EXPECT_EQ(read, melody);
}

}
