/*
 * Checks how a report stores its items: index numbering, the cursor that OpenItem and CloseItem
 * move, which report is active, what Clear resets, and how long references to items stay valid.
 * Index -1 is the root, which exists from construction and survives Clear; added items count up
 * from 0. The active report is shared by all RunJournal objects, so several tests create a second
 * report just to see whether a call on the first one takes that role back. LogItemAccess gives the
 * tests the stored index, parent index and report of an item.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Reads the stored parent index itself, so -1 means directly below the root; the root holds -1 as
// well.
int ParentOf(RunJournal& report, int idx) {
    return LogItemAccess::ParentIdx(report.GetItem(idx));
}

} // namespace

TEST(Store, NewReport) {
    RunJournal report("Night batch");
    EXPECT_EQ(0, report.GetItemCount());
    EXPECT_EQ(-1, report.GetCurrentItemIndex());
    LogItem& root = report.GetItem(-1);
    EXPECT_EQ(&root, &report.GetCurrentItem());
    EXPECT_EQ(LogItem::ROOT, root.GetType());
    EXPECT_EQ(LogItem::INFO, root.GetStatus());
    EXPECT_EQ(LogItem::NONE, root.GetSaved());
    EXPECT_EQ(-1, LogItemAccess::Idx(root));
    EXPECT_EQ(-1, LogItemAccess::ParentIdx(root));
    EXPECT_EQ(&report, LogItemAccess::Report(root));
    EXPECT_EQ("Night batch", root.GetDescr());
    EXPECT_EQ(&report, &RunJournal::GetActive());
    // The temporary report becomes the active one and is destroyed at the end of this statement,
    // so the check of GetActive has to come before it.
    EXPECT_EQ("", RunJournal().GetItem(-1).GetDescr());
}

TEST(Store, OpenAndCloseMoveTheCursor) {
    RunJournal report;
    int a =
        LogItemAccess::Idx(report.OpenItem("A", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE));
    int b = LogItemAccess::Idx(report.OpenItem("B", LogItem::FILE, LogItem::INFO, LogItem::NONE));
    EXPECT_EQ(a, ParentOf(report, b));
    EXPECT_EQ(-1, ParentOf(report, a));
    EXPECT_EQ(b, report.GetCurrentItemIndex());
    EXPECT_TRUE(report.CloseItem());
    EXPECT_EQ(a, report.GetCurrentItemIndex());
    EXPECT_TRUE(report.CloseItem());
    EXPECT_EQ(-1, report.GetCurrentItemIndex());
    // With only the root left there is nothing to close: the call returns false and the cursor
    // stays at -1.
    EXPECT_FALSE(report.CloseItem());
    EXPECT_EQ(-1, report.GetCurrentItemIndex());
}

TEST(Store, AddItemPlacesWithoutOpening) {
    RunJournal report;
    report.OpenItem("A", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    // Without a parent index the item goes below the open item, here index 0; the call with -1
    // further down overrides that.
    LogItem& below = report.AddItem("f", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(0, LogItemAccess::ParentIdx(below));
    LogItem& top = report.AddItem(-1, "g", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(-1, LogItemAccess::ParentIdx(top));
    EXPECT_EQ(0, report.GetCurrentItemIndex());
    // Names of types that are not shortened are stored whole, at any length.
    const std::string longName(300, 'n');
    for (LogItem::Type type : {LogItem::FILE, LogItem::ACTIVITY, LogItem::SIZE, LogItem::UNKNOWN}) {
        EXPECT_EQ(longName,
                  report.AddItem(longName, type, LogItem::INFO, LogItem::NONE).GetDescr());
    }
    // A name of exactly 20 bytes of a shortened type stays on the plain path.
    const std::string twenty(20, 'm');
    LogItem& model = report.AddItem(twenty, LogItem::MODEL, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(twenty, model.GetDescr());
    EXPECT_EQ(0, report.GetCurrentItemIndex());
    // The eight are A, f, g, the four long names and the model. A warning about a shortened name
    // would have made it nine.
    EXPECT_EQ(8, report.GetItemCount());
}

TEST(Store, BadIndicesThrowAndChangeNothing) {
    RunJournal report;
    report.OpenItem("A", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    RunJournal other; // now the active report
    // With one item stored, the valid indices are -1 and 0. The list takes the nearest values on
    // both sides, -2 and 1, and the extremes of int.
    for (int idx : {-2, 1, 5, INT_MIN, INT_MAX}) {
        try {
            report.GetItem(idx);
            ADD_FAILURE() << "GetItem(" << idx << ") returned";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(std::to_string(idx)));
            EXPECT_NE(std::string::npos, std::string(e.what()).find("count 1"));
        }
        EXPECT_THROW(report.AddItem(idx, "x", LogItem::FILE, LogItem::INFO, LogItem::NONE),
                     std::out_of_range);
        // Messages go through the same check of the parent index as other types.
        EXPECT_THROW(report.AddItem(idx, "m", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE),
                     std::out_of_range);
    }
    EXPECT_EQ(1, report.GetItemCount());
    EXPECT_EQ(0, report.GetCurrentItemIndex());
    // A refused call must not make its report the active one either.
    EXPECT_EQ(&other, &RunJournal::GetActive());
    // An item may not name itself: its own index is not yet a valid parent.
    EXPECT_THROW(report.AddItem(1, "self", LogItem::FILE, LogItem::INFO, LogItem::NONE),
                 std::out_of_range);
}

TEST(Store, ClearEmptiesButKeepsTheRoot) {
    RunJournal report("kept");
    BuildNightBatch(report);
    // Leaves the cursor on an item below the root, so that the check for -1 after Clear proves
    // something.
    report.OpenItem("open", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.HookToTesselDll(true);
    // Gives the root a FATAL status and counts above zero. Clear then resets the counts but keeps
    // status, saved state, description and type, so after Clear the status no longer matches the
    // empty tree.
    report.GetItem(-1).Refresh();
    report.GetItem(-1).SetSaved(LogItem::SAVED);
    RunJournal other;
    report.Clear();
    EXPECT_EQ(&report, &RunJournal::GetActive());
    EXPECT_EQ(0, report.GetItemCount());
    EXPECT_EQ(-1, report.GetCurrentItemIndex());
    LogItem& root = report.GetItem(-1);
    EXPECT_EQ(0, root.GetErrorCount());
    EXPECT_EQ(0, root.GetWarningCount());
    EXPECT_EQ(LogItem::FATAL, root.GetStatus());
    EXPECT_EQ(LogItem::SAVED, root.GetSaved());
    EXPECT_EQ("kept", root.GetDescr());
    EXPECT_EQ(LogItem::ROOT, root.GetType());
    // The hook set before Clear still delivers into this report, and the message gets index 0
    // because numbering starts again.
    TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "still hooked");
    ASSERT_EQ(1, report.GetItemCount());
    EXPECT_EQ(0, LogItemAccess::Idx(report.GetItem(0)));
    EXPECT_EQ("still hooked", report.GetItem(0).GetDescr());
}

// The next job after Clear goes into the memory the last one used: the
// item with index i lands where the item with index i stood.
TEST(Store, ClearKeepsTheBlocksForTheNextItems) {
    RunJournal report("reused");
    // These addresses are only compared after Clear, not read through, since the items they
    // pointed to are gone by then.
    std::vector<const LogItem*> before;
    for (int i = 0; i < 1000; ++i)
        before.push_back(&report.AddItem("item", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE));
    report.Clear();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(before[static_cast<std::size_t>(i)],
                  &report.AddItem("again", LogItem::FILE, LogItem::INFO, LogItem::NONE))
            << i;
    EXPECT_EQ("again", report.GetItem(999).GetDescr());
}

TEST(Store, ActiveReportFollowsConstructionOpenAndClear) {
    RunJournal first;
    RunJournal second;
    EXPECT_EQ(&second, &RunJournal::GetActive());
    first.OpenItem("a", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(&first, &RunJournal::GetActive());
    // Clear makes its report active just as construction and OpenItem do.
    second.Clear();
    EXPECT_EQ(&second, &RunJournal::GetActive());
    // Adding an item with a name that is not shortened, closing one and adding a message leave the
    // active report as it was.
    first.AddItem("b", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    first.CloseItem();
    first.Info("m", LogItem::UNKNOWN);
    EXPECT_EQ(&second, &RunJournal::GetActive());
    // The CString form of OpenItem has to switch the active report like the std::string form.
    first.OpenItem(CString("c"), LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(&first, &RunJournal::GetActive());
}

TEST(Store, DestroyingTheActiveReportLeavesNoneActive) {
    RunJournal outer;
    {
        RunJournal inner;
        EXPECT_EQ(&inner, &RunJournal::GetActive());
    }
    // The role does not fall back to the report that was active before: outer still exists, but
    // GetActive throws until some report claims the role again.
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error);
    {
        RunJournal other;
        // Constructing other made it active, and this call hands the role to outer while other is
        // still alive.
        outer.Clear();
    } // destroying a report that is not the active one changes nothing
    EXPECT_EQ(&outer, &RunJournal::GetActive());
}

TEST(Store, IndicesOutliveReferences) {
    RunJournal report;
    int idx = LogItemAccess::Idx(
        report.AddItem(-1, "first", LogItem::FILE, LogItem::WARNING, LogItem::SAVED));
    for (int i = 0; i < 1000; ++i)
        report.AddItem(-1, "more", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    LogItem& again = report.GetItem(idx);
    EXPECT_EQ("first", again.GetDescr());
    EXPECT_EQ(LogItem::WARNING, again.GetStatus());
    EXPECT_EQ(LogItem::SAVED, again.GetSaved());
}

TEST(Store, CStringFormsCutAtTheFirstNul) {
    RunJournal report;
    // The CString holds all 5 characters, NUL included, but the item stores only "ab". A
    // std::string name keeps its NUL bytes instead.
    LogItem& item =
        report.OpenItem(CString("ab\0cd", 5), LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ("ab", item.GetDescr());
    report.Warning(CString("w\0x", 3), LogItem::UNKNOWN);
    EXPECT_EQ("w", report.GetItem(1).GetDescr());
}

// A text handed in by reference may be read from one of the report's own
// items: every adding member copies it before it adds anything, so the new
// items hold the text as it was given, on every route.
TEST(Store, TextsReadFromTheReportItselfAreStoredAsGiven) {
    // The texts are long so that their characters live outside the string object; reading them
    // after the source was moved or freed would then go wrong visibly.
    const std::string file = "a file name long enough for the heap";
    const std::string model = "Blouse with a collar and two pockets";
    // Exactly 20 bytes, the limit for a model name, so OpenShortenedItem adds one warning and not
    // a second one for cutting the short name.
    const std::string shortModel = model.substr(0, 20);
    struct Case {
        const char* name;
        std::function<void(RunJournal&)> add;
        std::vector<std::string> added; // the descriptions of the new items, in order
    };
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // no case would pass text that lives inside the report.
    auto descr = [](RunJournal& r, int idx) -> const std::string& {
        return r.GetItem(idx).GetDescr();
    };
    // In the AddMsg case the anchor comes first, with an empty description, and the message
    // follows it, so the text must survive one addition before it is stored.
    const Case cases[] = {
        {"AddItem",
         [&](RunJournal& r) {
             r.AddItem(-1, descr(r, 0), LogItem::FILE, LogItem::INFO, LogItem::NONE);
         },
         {file}},
        {"OpenItem",
         [&](RunJournal& r) {
             r.OpenItem(descr(r, 0), LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
         },
         {file}},
        {"AddMsg creating its anchor",
         [&](RunJournal& r) { r.AddMsg(descr(r, 0), LogItem::WARNING, LogItem::PIECE); },
         {"", file}},
        {"Warning", [&](RunJournal& r) { r.Warning(descr(r, 0), LogItem::UNKNOWN); }, {file}},
        {"AddItem shortening",
         [&](RunJournal& r) {
             r.AddItem(-1, descr(r, 1), LogItem::MODEL, LogItem::INFO, LogItem::NONE);
         },
         {shortModel, model}},
        {"OpenShortenedItem",
         [&](RunJournal& r) {
             r.OpenShortenedItem(descr(r, 2), descr(r, 1), LogItem::MODEL, LogItem::INFO,
                                 LogItem::NONE);
         },
         {shortModel, model}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunJournal report;
        // Four items: an array that doubles as it grows is full now.
        for (const std::string& text : {file, model, shortModel, std::string("spare")})
            report.AddItem(-1, text, LogItem::FILE, LogItem::INFO, LogItem::NONE);
        c.add(report);
        // The four items added above hold indices 0 to 3, so the new ones start at 4.
        ASSERT_EQ(4 + static_cast<int>(c.added.size()), report.GetItemCount());
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            const std::string& got = report.GetItem(4 + static_cast<int>(i)).GetDescr();
            // Only the shortening warnings match both conditions. The messages from AddMsg and
            // Warning carry the file text and are compared in full.
            if (report.GetItem(4 + static_cast<int>(i)).GetType() == LogItem::MESSAGE &&
                c.added[i] == model) {
                // The shortening warning names the full name.
                EXPECT_NE(std::string::npos, got.find(model)) << got;
            } else {
                EXPECT_EQ(c.added[i], got) << "new item " << i;
            }
        }
    }
}

// Items never move: references and pointers from every member that hands
// out an item name the same item after a million more additions, and
// writing through them changes that item. (Under AddressSanitizer a moved
// item would show as a use after free.)
TEST(Store, ReferencesOutliveAMillionAdditions) {
    RunJournal report("Night batch");
    LogItem& opened = report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    LogItem& added = report.AddItem("notes", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    // Its warning takes index 3, but the cursor stays on the shortened item, so GetCurrentItem
    // returns index 2.
    LogItem& shortened = report.OpenShortenedItem("Blouse", "Blouse of the spring line",
                                                  LogItem::MODEL, LogItem::INFO, LogItem::NONE);
    LogItem& current = report.GetCurrentItem();
    LogItem& looked = report.GetItem(1);
    LogItem* parent = shortened.GetParentItem();
    LogItem* firstSub = opened.GetNextSubItem(nullptr);
    // Pairs each way of getting hold of an item with the index it had then; several entries name
    // the same item on purpose, since each comes from a different member.
    const std::vector<std::pair<LogItem*, int>> held = {
        {&opened, 0}, {&added, 1}, {&shortened, 2}, {&current, 2},
        {&looked, 1}, {parent, 0}, {firstSub, 1}};

    // The step of 4 counts the items of one round: the piece, the info message, the anchor and the
    // warning. 250000 rounds plus the four items before them make 1000004.
    for (int i = 0; i < 1000000; i += 4) {
        report.OpenItem("piece", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
        report.Info("Piece read with 42 contour points", LogItem::PIECE);
        report.Warning("Seam allowance missing on one edge", LogItem::SIZE); // with its anchor
        report.CloseItem();
    }
    ASSERT_GT(report.GetItemCount(), 1000000);

    // Write through the old references and read back through GetItem below, which would show a
    // difference if either one named a stale copy.
    shortened.SetStatus(LogItem::FATAL);
    added.SetDescr("notes, rewritten");
    for (const auto& [item, idx] : held) {
        SCOPED_TRACE("item " + std::to_string(idx));
        EXPECT_EQ(&report.GetItem(idx), item);
        EXPECT_EQ(idx, LogItemAccess::Idx(*item));
    }
    EXPECT_EQ(LogItem::FATAL, report.GetItem(2).GetStatus());
    EXPECT_EQ("notes, rewritten", report.GetItem(1).GetDescr());
    EXPECT_EQ("Import", opened.GetDescr());
    EXPECT_EQ("Blouse", current.GetDescr());
}
