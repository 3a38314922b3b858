// The times of items: when each was added and when the cursor left it.
#include "Fixtures.h"
#include "tessel/TesselDll.h"
#include "views/OMFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using L = LogItem;

// Nanoseconds since the epoch. The cast comes before the multiplication so that the product is
// worked out in 64 bits.
std::int64_t SystemNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The system clock's readings around one step. The library's clock is
// converted from the processor's counter and may stand a little off the
// system's; 5 ms is far more than it ever does.
struct Bracket {
    std::int64_t before;
    std::int64_t after;
    // Both ends count as inside. A step that ran from 100 ms to 102 ms accepts stamps from 95 ms
    // to 107 ms.
    bool Holds(std::int64_t ns) const {
        const std::int64_t slack = 5000000;
        return ns >= before - slack && ns <= after + slack;
    }
};

// Runs the step between two clock readings. The 0 only fills the field until the step has
// returned. Steps are lambdas that capture by reference, so what they create stays with the
// caller.
template <typename Step> Bracket Around(Step step) {
    Bracket bracket{SystemNow(), 0};
    step();
    bracket.after = SystemNow();
    return bracket;
}

} // namespace

TEST(Times, RootBeginsAtConstructionAndNeverEnds) {
    std::unique_ptr<RunJournal> report;
    // The report is constructed inside the step, so the root's begin has to fall between the two
    // readings.
    const Bracket made = Around([&] { report = std::make_unique<RunJournal>("r"); });
    const ItemTimes root = report->GetItemTimes(-1);
    EXPECT_TRUE(made.Holds(root.begin_ns)) << root.begin_ns;
    // An end of -1 marks an item that has not ended; for the root this holds as long as the report
    // lives.
    EXPECT_EQ(-1, root.end_ns);
    report->OpenItem("a", L::ACTIVITY, L::INFO, L::NONE);
    report->CloseItem();
    report->Clear();
    EXPECT_EQ(root, report->GetItemTimes(-1)); // Clear leaves the root's times
}

TEST(Times, EachWayOfAddingBeginsAndEndsAsItShould) {
    // Every row adds one item (and maybe its warning) and says whether the
    // item stays open.
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*add)(RunJournal&);
        bool open;
    };
    // AddItem normally leaves its item closed, but the row whose 25-character model name gets
    // shortened expects an open item. Shortening therefore matters for the cursor as well as for
    // the text.
    const Row rows[] = {
        {"AddItem", [](RunJournal& r) { r.AddItem("x", L::FILE, L::INFO, L::NONE); }, false},
        {"AddItem with a parent",
         [](RunJournal& r) { r.AddItem(-1, "x", L::PIECE, L::INFO, L::NONE); }, false},
        {"OpenItem", [](RunJournal& r) { r.OpenItem("x", L::FILE, L::INFO, L::NONE); }, true},
        {"OpenItem of a CString",
         [](RunJournal& r) { r.OpenItem(CString("x"), L::FILE, L::INFO, L::NONE); }, true},
        {"AddItem shortened",
         [](RunJournal& r) { r.AddItem(std::string(25, 'm'), L::MODEL, L::INFO, L::NONE); }, true},
        {"OpenItem shortened",
         [](RunJournal& r) { r.OpenItem(std::string(21, 'p'), L::PIECE, L::INFO, L::NONE); }, true},
        {"OpenShortenedItem",
         [](RunJournal& r) { r.OpenShortenedItem("s", "long", L::STYLE, L::INFO, L::NONE); }, true},
        {"Info", [](RunJournal& r) { r.Info("m", L::UNKNOWN); }, false},
        {"companion warning",
         [](RunJournal& r) {
             // Calls the callback directly, so the row needs no hook to be set.
             r.TesselDllReportCallback(TesselDll::HookReport::LEVEL_WARNING, "w");
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunJournal report;
        // Takes index 0, so whatever a row adds first is item 1, and this item can show that
        // adding leaves the times of others alone.
        report.AddItem("before", L::ACTIVITY, L::INFO, L::NONE);
        const ItemTimes earlier = report.GetItemTimes(0);
        const Bracket added = Around([&] { row.add(report); });
        ASSERT_GE(report.GetItemCount(), 2);
        const ItemTimes item = report.GetItemTimes(1);
        EXPECT_TRUE(added.Holds(item.begin_ns)) << item.begin_ns;
        // A closed item must have exactly its begin as its end. A second clock reading for the end
        // could differ by some nanoseconds and would fail here.
        EXPECT_EQ(row.open ? -1 : item.begin_ns, item.end_ns);
        // A shortening warning is a message: it begins and ends at once.
        for (int i = 2; i < report.GetItemCount(); ++i) {
            const ItemTimes warning = report.GetItemTimes(i);
            EXPECT_TRUE(added.Holds(warning.begin_ns));
            EXPECT_EQ(warning.begin_ns, warning.end_ns);
        }
        EXPECT_EQ(earlier, report.GetItemTimes(0)); // nothing else changed
        if (row.open) {
            // Closing sets the end at the moment of the call and must leave the begin untouched.
            const Bracket closed = Around([&] { EXPECT_TRUE(report.CloseItem()); });
            EXPECT_TRUE(closed.Holds(report.GetItemTimes(1).end_ns));
            EXPECT_EQ(item.begin_ns, report.GetItemTimes(1).begin_ns);
        }
    }
}

TEST(Times, ClosingEndsOnlyTheItemTheCursorLeaves) {
    RunJournal report;
    report.OpenItem("a", L::ACTIVITY, L::INFO, L::NONE);
    report.OpenItem("f", L::FILE, L::INFO, L::NONE);
    report.Warning("w", L::ACTIVITY); // below a, f stays open
    // The cursor stands on f, item 1, so this ends f and moves the cursor up to a, which has to
    // stay open.
    report.CloseItem();
    EXPECT_EQ(-1, report.GetItemTimes(0).end_ns);
    EXPECT_NE(-1, report.GetItemTimes(1).end_ns);
    // The warning, item 2, ended when it was added, before f was closed, so its end cannot be the
    // later one.
    EXPECT_GE(report.GetItemTimes(1).end_ns, report.GetItemTimes(2).end_ns);
    // The first call leaves a and returns true; the second finds the cursor on the root and
    // returns false. Were the first to fail, && would skip the second, and the check of a's end
    // below would catch it.
    EXPECT_FALSE(report.CloseItem() && report.CloseItem());
    EXPECT_NE(-1, report.GetItemTimes(0).end_ns);
}

TEST(Times, ClearDropsThemAndBadIndicesThrow) {
    RunJournal report;
    BuildNightBatch(report);
    // The item count is one past the last index, and -1 is still valid as the root, so these are
    // the nearest bad indices on either side.
    EXPECT_THROW(report.GetItemTimes(report.GetItemCount()), std::out_of_range);
    EXPECT_THROW(report.GetItemTimes(-2), std::out_of_range);
    report.Clear();
    EXPECT_THROW(report.GetItemTimes(0), std::out_of_range);
    // The new item takes index 0 again and must get a fresh time, not one left over from before
    // Clear.
    const Bracket added = Around([&] { report.AddItem("x", L::FILE, L::INFO, L::NONE); });
    EXPECT_TRUE(added.Holds(report.GetItemTimes(0).begin_ns));
}

TEST(Times, CopiesAndAssignmentsCarryThem) {
    RunJournal source("s");
    BuildNightBatch(source);
    // An item that is still open gives the copies an end of -1 to carry over as well.
    source.OpenItem("open", L::FILE, L::INFO, L::NONE);
    // Starts at -1 so that the root is compared too. A failed ASSERT leaves only this lambda, not
    // the whole test.
    auto expectSameTimes = [&](const RunJournal& copy) {
        ASSERT_EQ(source.GetItemCount(), copy.GetItemCount());
        for (int i = -1; i < source.GetItemCount(); ++i)
            EXPECT_EQ(source.GetItemTimes(i), copy.GetItemTimes(i)) << "item " << i;
    };
    RunJournal copy(source);
    expectSameTimes(copy);
    RunJournal assigned("other");
    // Gives the target a title and an item of its own, which the assignment has to replace.
    assigned.AddItem("x", L::FILE, L::INFO, L::NONE);
    assigned = source;
    expectSameTimes(assigned);
}

TEST(Move, TakesEverythingAndLeavesTheSourceEmpty) {
    RunJournal source("s");
    BuildNightBatch(source);
    source.OpenItem("open", L::FILE, L::INFO, L::NONE);
    source.HookToTesselDll(true);
    // The copy keeps the state from before the move, since source is emptied by it. Copying must
    // not make the copy the active report, which the next check confirms.
    const RunJournal reference(source);
    ASSERT_EQ(&source, &RunJournal::GetActive());

    RunJournal moved(std::move(source));
    EXPECT_EQ(&moved, &RunJournal::GetActive()); // the active report moved along
    ASSERT_EQ(reference.GetItemCount(), moved.GetItemCount());
    EXPECT_EQ(reference.GetCurrentItemIndex(), moved.GetCurrentItemIndex());
    for (int i = -1; i < moved.GetItemCount(); ++i) {
        // Every item knows the report it belongs to, so a move has to point them all, the root
        // included, at the new object. Otherwise they would still refer to source.
        EXPECT_EQ(&moved, LogItemAccess::Report(moved.GetItem(i))) << i;
        EXPECT_EQ(reference.GetItemTimes(i), moved.GetItemTimes(i)) << i;
    }
    // The source stays usable after the move: an empty report with its cursor on the root.
    EXPECT_EQ(0, source.GetItemCount());
    EXPECT_EQ(-1, source.GetCurrentItemIndex());

    // The hook stays with the source, which it is bound to.
    TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "heard");
    // The message lands in the emptied source as its first item, while moved keeps its count.
    EXPECT_EQ(1, source.GetItemCount());
    EXPECT_EQ(reference.GetItemCount(), moved.GetItemCount());

    RunJournal target("t");
    target.HookToTesselDll(true);
    // Becomes the active report on construction, so the assignment below moves from a report that
    // is not active.
    RunJournal active;
    target = std::move(moved);
    EXPECT_EQ(&active, &RunJournal::GetActive()); // moved was not active
    EXPECT_EQ(reference.GetItemCount(), target.GetItemCount());
    EXPECT_EQ("s", target.GetItem(-1).GetDescr());
    EXPECT_EQ(&target, LogItemAccess::Report(target.GetItem(0)));
    // The assignment ended target's own hook. Only source still listens, which brings it to two
    // items.
    TesselDll::Report(TesselDll::HookReport::LEVEL_ERROR, "target no longer hooked");
    EXPECT_EQ(reference.GetItemCount(), target.GetItemCount());
    EXPECT_EQ(2, source.GetItemCount());
    // Undoes the hook set at the start, which stayed with source through both moves.
    source.HookToTesselDll(false);
}

// A merged item takes the earliest begin and the latest end of its sources, but stays open (-1) if
// one of them is still open.
TEST(Times, OMVersionTakesThoseOfItsSources) {
    RunJournal report;
    BuildNightlyRun(report);
    // Items 3 "Front" and 7 "FRONT" merge into one model; 4 "Sleeve" and 8
    // "sleeve" into one piece.
    for (int i = 0; i < report.GetItemCount(); ++i)
        LogItemAccess::SetTimes(report, i, {1000 + i, 2000 + i});
    // Elsewhere a time names its item, as 1013 would be the begin of item 13. Here the pairs are
    // chosen so that the rules show: {500, 3000} and {700, 2500} give {500, 3000}, and {1004,
    // 2004} with {600, -1} gives {600, -1}.
    LogItemAccess::SetTimes(report, 3, {500, 3000});
    LogItemAccess::SetTimes(report, 7, {700, 2500});
    LogItemAccess::SetTimes(report, 8, {600, -1});
    RunJournal om;
    ASSERT_TRUE(report.CreateOMVersion(om));
    // The checks in the loop run only for items that are found, so these flags make a missing
    // model or piece fail the test.
    bool sawModel = false, sawPiece = false;
    for (int i = 0; i < om.GetItemCount(); ++i) {
        const LogItem& item = om.GetItem(i);
        const ItemTimes times = om.GetItemTimes(i);
        if (item.GetType() == L::MODEL && item.GetDescr() == "Front") {
            EXPECT_EQ((ItemTimes{500, 3000}), times);
            sawModel = true;
        } else if (item.GetType() == L::PIECE && item.GetDescr() == "Sleeve") {
            EXPECT_EQ((ItemTimes{600, -1}), times);
            sawPiece = true;
        } else if (item.GetType() == L::FILE && item.GetDescr() == "batch1") {
            EXPECT_EQ((ItemTimes{1001, 2013}), times); // of Import and of Check
        } else if (item.GetType() == L::FILE) {
            EXPECT_EQ((ItemTimes{1015, 2015}), times) << item.GetDescr(); // "extra"
        }
    }
    EXPECT_TRUE(sawModel);
    EXPECT_TRUE(sawPiece);
}

// Eight threads stamping items for longer than the clock keeps an anchor
// (a second) and than it takes to measure a rate: every stamp lies within
// 1 ms of the system clock read right before and right after it. (Stamps
// converted with a rate measured from a thread's stale counter reading ran
// hundreds of milliseconds behind.)
TEST(Times, StampsKeepToTheSystemClockOnEightThreads) {
    const int kThreads = 8;
    const std::int64_t kRunNs = 2500000000, kSlackNs = 1000000;
    // A starting gate: each thread counts itself down and then yields until the count is 0, so
    // that all eight stamp at the same time.
    std::atomic<int> waiting{kThreads};
    // Sized before the threads start, so each thread writes only its own element and needs no
    // lock. The main thread reads them after the joins.
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    // The thread's number is captured by value because the loop goes on changing t; the rest can
    // be captured by reference since the threads are joined before the test returns.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            RunJournal report("clock " + std::to_string(t));
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            const std::int64_t end = SystemNow() + kRunNs;
            for (std::int64_t before = SystemNow(); before < end && faults[t].empty();
                 before = SystemNow()) {
                // Keeps memory bounded during the run. A Clear falls between the two clock
                // readings and can only widen the allowed range.
                if (report.GetItemCount() >= 10000)
                    report.Clear();
                report.AddItem("tick", L::ACTIVITY, L::INFO, L::NONE);
                // Read straight after the item is added, so that the range the stamp has to fit
                // stays narrow.
                const std::int64_t after = SystemNow();
                const std::int64_t stamp = report.GetItemTimes(report.GetItemCount() - 1).begin_ns;
                // The first stamp outside the range is recorded with its limits and ends this
                // thread's loop.
                if (stamp < before - kSlackNs || stamp > after + kSlackNs)
                    faults[t] = "stamp " + std::to_string(stamp) + " outside [" +
                                std::to_string(before) + ", " + std::to_string(after) + "]";
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ("", faults[t]) << "thread " << t;
}
