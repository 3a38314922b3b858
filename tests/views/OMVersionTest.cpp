/*
 * Checks how CreateOMVersion rebuilds a report as a tree of ranked objects and messages. Types
 * with a level from 0 (root) to 7 (size) are kept, messages hang below the nearest kept object,
 * and other types dissolve and pass their children up. Equal objects merge, and an object may move
 * down into a container added earlier. Most tests write source and result as rows and compare them
 * whole, so order, parents, status and saved state all count; the last one calls the level
 * functions directly.
 */
#include "OMFixtures.h"

#include <gtest/gtest.h>

namespace {

using L = LogItem;

// Builds the OM version of `rows` (with root description "R") into a new report.
std::vector<ItemRow> OMOf(const std::vector<ItemRow>& rows) {
    // The root description "R" turns up again in the expected root row of the Cases test.
    RunJournal source("R");
    AddRows(source, rows);
    RunJournal out;
    EXPECT_TRUE(source.CreateOMVersion(out));
    return RowsOf(out);
}

} // namespace

TEST(OMVersion, WorkedExample) {
    RunJournal source("Nightly run");
    BuildNightlyRun(source);
    const std::vector<ItemRow> sourceRows = RowsOf(source);
    RunJournal out;
    EXPECT_TRUE(source.CreateOMVersion(out));
    // Made from source items:    1,13     3,7        4,8       5      6      9      10,17  11 14
    const std::vector<ItemRow> expected = {
        {-1, L::ROOT, L::INFO, L::NONE, "Nightly run"},
        {-1, L::FILE, L::INFO, L::SAVED, "batch1"},
        {0, L::MODEL, L::INFO, L::NOT_SAVED, "Front"},
        {1, L::PIECE, L::WARNING, L::NONE, "Sleeve"},
        {2, L::MESSAGE, L::WARNING, L::NONE, "Rule not found"},
        {1, L::PIECE, L::INFO, L::NONE, "Collar"},
        {1, L::PIECE, L::INFO, L::NONE, "Pocket"},
        {0, L::MESSAGE, L::WARNING, L::NONE, "Done"},
        {-1, L::MESSAGE, L::INFO, L::NONE, "Import finished"},
        {0, L::MODEL, L::INFO, L::NONE, "Back"},
    };
    EXPECT_EQ(expected, RowsOf(out));
    EXPECT_EQ(sourceRows, RowsOf(source)); // the source is only read
    // On the normal route no item of the new report is left open; the shortening route below
    // differs.
    EXPECT_EQ(-1, out.GetCurrentItemIndex());
}

// Each case isolates one rule. A merge keeps the first item's place and spelling and takes the
// worse status, so WARNING and FATAL give FATAL. An object equal to its parent merges into it; one
// of the same type with another name is dropped, state included, but its children stay. An object
// ranked above its parent is left out with everything below it. A message loses its children, and
// even a FATAL one does not raise it.
TEST(OMVersion, Cases) {
    struct Case {
        const char* name;
        // Parents are indexes into this list, counted from 0; a row may only name one before it.
        std::vector<ItemRow> source;
        // Parents are indexes into this list too, so they differ from the source's once an item
        // moves. In the descent case P has parent 0 in the source, goes from F through K into M
        // and ends with parent 2; D goes one step further, into P at 3. Moving down comes before
        // merging: the second P goes into M although an equal P already lies directly below F.
        std::vector<ItemRow> om; // without the root
    } cases[] = {
        {"empty report", {}, {}},
        {"nested equal objects",
         {{-1, L::MODEL, L::INFO, L::NONE, "A"},
          {0, L::MODEL, L::INFO, L::NONE, "B"},
          {1, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::MODEL, L::FATAL, L::NOT_SAVED, "a"},
          {3, L::PIECE, L::INFO, L::NONE, "Q"}},
         {{-1, L::MODEL, L::FATAL, L::NOT_SAVED, "A"},
          {0, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::PIECE, L::INFO, L::NONE, "Q"}}},
        {"descent through several levels",
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::MARKER, L::INFO, L::NONE, "K"},
          {1, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::SIZE, L::INFO, L::NONE, "S"},
          {0, L::DIGITIZE_DATA, L::INFO, L::NONE, "D"}},
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::MARKER, L::INFO, L::NONE, "K"},
          {1, L::MODEL, L::INFO, L::NONE, "M"},
          {2, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::SIZE, L::INFO, L::NONE, "S"},
          {3, L::DIGITIZE_DATA, L::INFO, L::NONE, "D"}}},
        {"a container beats an earlier equal item",
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::PIECE, L::WARNING, L::NONE, "P"}},
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::MODEL, L::INFO, L::NONE, "M"},
          {2, L::PIECE, L::WARNING, L::NONE, "P"}}},
        {"higher-ranked objects below lower ones are left out",
         {{-1, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::MODEL, L::INFO, L::NONE, "M"},
          {1, L::MESSAGE, L::FATAL, L::NONE, "lost"},
          {0, L::RULE_TABLE, L::INFO, L::NONE, "R"},
          {0, L::SIZE, L::INFO, L::NONE, "S"},
          {4, L::RULE_TABLE, L::INFO, L::NONE, "R2"}},
         {{-1, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::RULE_TABLE, L::INFO, L::NONE, "R"},
          {0, L::SIZE, L::INFO, L::NONE, "S"}}},
        {"dissolved types and values outside the enumeration",
         {{-1, L::NOTCH_TABLE, L::INFO, L::NONE, "N"},
          {0, L::SIZE, L::INFO, L::NONE, "S"},
          {-1, L::Type(42), L::INFO, L::NONE, "odd"},
          {2, L::MESSAGE, L::WARNING, L::NONE, "m"},
          {-1, L::Type(-7), L::INFO, L::NONE, "neg"},
          {4, L::STYLE, L::INFO, L::NONE, "st"},
          {5, L::UNKNOWN, L::INFO, L::NONE, "u"},
          {6, L::ACTIVITY, L::INFO, L::NONE, "a"},
          {7, L::PIECE, L::INFO, L::NONE, "deep"}},
         {{-1, L::SIZE, L::INFO, L::NONE, "S"},
          {-1, L::MESSAGE, L::WARNING, L::NONE, "m"},
          {-1, L::PIECE, L::INFO, L::NONE, "deep"}}},
        {"a message keeps none of its children",
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::MESSAGE, L::INFO, L::NONE, "m"},
          {1, L::MESSAGE, L::FATAL, L::NONE, "child"},
          {1, L::MODEL, L::INFO, L::NONE, "M"}},
         {{-1, L::FILE, L::INFO, L::NONE, "F"}, {0, L::MESSAGE, L::INFO, L::NONE, "m"}}},
        {"equal messages of different case merge, with others between",
         {{-1, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::MESSAGE, L::WARNING, L::NONE, "Seam Open"},
          {0, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::MESSAGE, L::INFO, L::NONE, "other"},
          {0, L::MESSAGE, L::FATAL, L::NONE, "SEAM open"}},
         {{-1, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::MESSAGE, L::FATAL, L::NONE, "Seam Open"},
          {0, L::PIECE, L::INFO, L::NONE, "P"},
          {0, L::MESSAGE, L::INFO, L::NONE, "other"}}},
        {"descriptions compare up to the first zero byte, bytes above ASCII exactly",
         {{-1, L::FILE, L::INFO, L::NONE, std::string("f\0one", 5)},
          {-1, L::FILE, L::WARNING, L::NONE, std::string("F\0two", 5)},
          {-1, L::FILE, L::INFO, L::NONE, "\xc3\xa4"},
          {-1, L::FILE, L::INFO, L::NONE, "\xc3\x84"}},
         {{-1, L::FILE, L::WARNING, L::NONE, std::string("f\0one", 5)},
          {-1, L::FILE, L::INFO, L::NONE, "\xc3\xa4"},
          {-1, L::FILE, L::INFO, L::NONE, "\xc3\x84"}}},
        {"an object of its parent's type but another name is dropped, its children kept",
         {{-1, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::MODEL, L::FATAL, L::SAVED, "other"},
          {1, L::PIECE, L::INFO, L::NONE, "P"}},
         {{-1, L::MODEL, L::INFO, L::NONE, "M"}, {0, L::PIECE, L::INFO, L::NONE, "P"}}},
        {"rule tables and sizes never descend",
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::RULE_TABLE, L::INFO, L::NONE, "R"},
          {0, L::SIZE, L::INFO, L::NONE, "S"}},
         {{-1, L::FILE, L::INFO, L::NONE, "F"},
          {0, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::RULE_TABLE, L::INFO, L::NONE, "R"},
          {0, L::SIZE, L::INFO, L::NONE, "S"}}},
    };
    for (const Case& c : cases) {
        // The root is the same in each case, INFO and NONE, even where an item below it is FATAL:
        // building the version does not pass a status upwards.
        std::vector<ItemRow> expected{{-1, L::ROOT, L::INFO, L::NONE, "R"}};
        expected.insert(expected.end(), c.om.begin(), c.om.end());
        EXPECT_EQ(expected, OMOf(c.source)) << c.name;
    }
}

TEST(OMVersion, RootTypedItemMeetsTheRoot) {
    RunJournal source("Nightly");
    // "NIGHTLY" equals the root except for case, so it merges into it and hands over WARNING and
    // SAVED, and its message hangs below the root. "other name" has the root's type but not its
    // name and is dropped with its FATAL. The root-typed item below file F ranks above its parent,
    // so it is left out with its message.
    AddRows(source, {{-1, L::ROOT, L::WARNING, L::SAVED, "NIGHTLY"},
                     {0, L::MESSAGE, L::INFO, L::NONE, "under the root"},
                     {-1, L::ROOT, L::FATAL, L::SAVED, "other name"},
                     {-1, L::FILE, L::INFO, L::NONE, "F"},
                     {3, L::ROOT, L::FATAL, L::NONE, "below an object"},
                     {4, L::MESSAGE, L::FATAL, L::NONE, "left out"}});
    source.GetItem(-1).SetStatus(L::FATAL); // the source root's own state is not carried
    RunJournal out;
    source.CreateOMVersion(out);
    EXPECT_EQ((std::vector<ItemRow>{{-1, L::ROOT, L::WARNING, L::SAVED, "Nightly"},
                                    {-1, L::MESSAGE, L::INFO, L::NONE, "under the root"},
                                    {-1, L::FILE, L::INFO, L::NONE, "F"}}),
              RowsOf(out));
}

TEST(OMVersion, OutThatAlreadyHoldsItems) {
    RunJournal source("S");
    AddRows(source, {{-1, L::FILE, L::WARNING, L::SAVED, "f"},
                     {0, L::PIECE, L::INFO, L::NONE, "P"},
                     {-1, L::MESSAGE, L::INFO, L::NONE, "new"}});
    RunJournal out("kept");
    // "F" will meet the source's "f", and "M" gives the piece a container to move into; "foreign"
    // has no counterpart and must stay as it is.
    AddRows(out, {{-1, L::FILE, L::INFO, L::NONE, "F"},
                  {0, L::MODEL, L::INFO, L::NONE, "M"},
                  {-1, L::ACTIVITY, L::INFO, L::NONE, "foreign"}});
    source.CreateOMVersion(out);
    // Existing items keep their indexes and new ones follow from 3 on. The root takes the source's
    // description, "F" keeps its spelling but takes WARNING and SAVED, and the piece goes below M
    // at index 1, not below F.
    EXPECT_EQ((std::vector<ItemRow>{{-1, L::ROOT, L::INFO, L::NONE, "S"},
                                    {-1, L::FILE, L::WARNING, L::SAVED, "F"},
                                    {0, L::MODEL, L::INFO, L::NONE, "M"},
                                    {-1, L::ACTIVITY, L::INFO, L::NONE, "foreign"},
                                    {1, L::PIECE, L::INFO, L::NONE, "P"},
                                    {-1, L::MESSAGE, L::INFO, L::NONE, "new"}}),
              RowsOf(out));
}

TEST(OMVersion, OverLongNameTakesTheShorteningRoute) {
    RunJournal source("S");
    AddRows(source, {{-1, L::FILE, L::INFO, L::NONE, "F"},
                     {0, L::MODEL, L::INFO, L::NONE, "M"},
                     {1, L::PIECE, L::INFO, L::NONE, "P"}});
    // The text has 30 bytes, of which the new report keeps the first 20.
    source.GetItem(1).SetDescr("A model name of thirty bytes!!"); // changed after adding
    RunJournal out;
    // Constructed after out, so it is the active report when the build starts.
    RunJournal other; // active until the shortening makes `out` active
    source.CreateOMVersion(out);
    // F, the model, the warning about its name, and P; the assertion also guards the access to
    // rows[4] below.
    ASSERT_EQ(4, out.GetItemCount());
    EXPECT_EQ(&out, &RunJournal::GetActive());
    // The shortened model stays open as the current item, unlike on the normal route, where the
    // cursor remains -1.
    EXPECT_EQ(1, out.GetCurrentItemIndex());
    const std::vector<ItemRow> rows = RowsOf(out);
    // The model hangs below the open item of `out` (its root), not below F.
    EXPECT_EQ((ItemRow{-1, L::MODEL, L::INFO, L::NONE, "A model name of thir"}), rows[2]);
    // The warning hangs below the model, item 1. Its row is 3 because the root takes row 0.
    EXPECT_EQ(1, rows[3].parent);
    EXPECT_EQ(L::MESSAGE, rows[3].type);
    EXPECT_EQ(L::WARNING, rows[3].status);
    EXPECT_EQ((ItemRow{1, L::PIECE, L::INFO, L::NONE, "P"}), rows[4]); // placed below the new item
}

TEST(OMVersion, RefusesToBuildIntoItself) {
    RunJournal source("S");
    BuildNightlyRun(source);
    const std::vector<ItemRow> before = RowsOf(source);
    // Reading and extending the same report at once would mix source items with new ones, so the
    // call must return false before it changes anything.
    EXPECT_FALSE(source.CreateOMVersion(source));
    EXPECT_EQ(before, RowsOf(source));
}

namespace {

// The using declarations make these members callable from the test. The null report gives an item
// that belongs to no report.
struct OMProbe : LogItem {
    OMProbe() : LogItem(nullptr, "loose", FILE, INFO, NONE) {}
    using LogItem::AddOMItem;
    using LogItem::GetOMLevel;
    using LogItem::GetTypeToOMLevel;
};

} // namespace

TEST(OMVersion, LevelsAndTheirTypes) {
    // The position is the level, so the order matters: a model at 3 may lie below a file at 1, but
    // not the other way round.
    const L::Type ranked[] = {L::ROOT,  L::FILE,          L::MARKER,     L::MODEL,
                              L::PIECE, L::DIGITIZE_DATA, L::RULE_TABLE, L::SIZE};
    for (int level = 0; level < 8; ++level) {
        // The two functions must be each other's inverse for levels 0 to 7.
        EXPECT_EQ(level, OMProbe::GetOMLevel(ranked[level]));
        EXPECT_EQ(ranked[level], OMProbe::GetTypeToOMLevel(level));
    }
    // A message has no level either, though it is kept; values outside the enumeration are treated
    // like the types that dissolve.
    for (L::Type type :
         {L::UNKNOWN, L::ACTIVITY, L::STYLE, L::MESSAGE, L::NOTCH_TABLE, L::Type(13), L::Type(-1)})
        EXPECT_EQ(-1, OMProbe::GetOMLevel(type));
    // 8 and -1 are the first values outside the range on either side.
    EXPECT_EQ(L::UNKNOWN, OMProbe::GetTypeToOMLevel(8));
    EXPECT_EQ(L::UNKNOWN, OMProbe::GetTypeToOMLevel(-1));

    OMProbe loose;
    RunJournal source;
    LogItem& item = source.AddItem(-1, "m", L::MODEL, L::INFO, L::NONE);
    // Without a report there is nowhere to put the new item, so the call must throw even though
    // the item passed in is valid.
    EXPECT_THROW(loose.AddOMItem(item), std::logic_error);
}
