// Allocation failure: a scripted job that touches every operation runs once
// for every k, with the k-th allocation of its operations failing, until a k
// is reached at which the job completes. Each failure must reach the caller
// as std::bad_alloc and leave every report keeping its invariants; what it
// may leave behind is fixed per operation: nothing at all for an operation
// that adds one item, the created anchor without its message, the shortened
// item open without its warning, part of an OM version, or no export.
// LeakSanitizer (in the sanitizer build) checks that nothing leaks.
#include "FailingAllocator.h"
#include "platform/detail/ModuleState.h"
#include "report/detail/LogItemAccess.h"
#include "support/ReportState.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

using L = LogItem;

struct Job {
    std::unique_ptr<RunJournal> report;
    std::unique_ptr<RunJournal> other;
    std::unique_ptr<RunJournal> out; // for the OM version
    std::unique_ptr<_NET_RunJournal> net;
    std::unique_ptr<_NET_RunJournal> otherNet;
    CString text;
};

std::optional<std::string> RecordBytes(const std::unique_ptr<_NET_RunJournal>& net) {
    if (!net)
        return std::nullopt;
    std::string bytes(1, net->m_Success ? '1' : '0');
    bytes += std::to_string(net->m_ItemCount) + ":";
    bytes.append(reinterpret_cast<const char*>(net->m_pItems),
                 sizeof(_NET_LogItem) * static_cast<std::size_t>(net->m_ItemCount));
    return bytes;
}

std::optional<ReportState> StateOf(const std::unique_ptr<RunJournal>& report) {
    if (!report)
        return std::nullopt;
    return StateOf(*report);
}

const RunJournal* ActiveOrNull() {
    try {
        return &RunJournal::GetActive();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

struct JobState {
    std::optional<ReportState> report, other, out;
    std::optional<std::string> net, otherNet;
    std::string text;
    const RunJournal* active;
    const AFX_MODULE_STATE* moduleState;
};

JobState StateOf(Job& job) {
    return {StateOf(job.report),
            StateOf(job.other),
            StateOf(job.out),
            RecordBytes(job.net),
            RecordBytes(job.otherNet),
            std::string(job.text.GetString(), static_cast<std::size_t>(job.text.GetLength())),
            ActiveOrNull(),
            AfxGetModuleState()};
}

// What a failed allocation inside a step may leave behind.
enum class Aftermath {
    NOTHING,          // everything exactly as before the step
    CREATED_ANCHOR,   // the report may hold the anchor item it created, without its message
    SHORTENED_ITEM,   // the report may hold the new item, open, without its warning
    PART_OF_OM_OTHER, // `other` holds part of the OM version built into it
    PART_OF_OM_OUT,   // `out` holds part of the OM version built into it
};

struct Step {
    const char* name;
    Aftermath aftermath;
    std::function<void(Job&)> run;
    std::function<void(Job&)> checkAfterFailure = nullptr; // more that a failure must keep
};

// True when the companion library's reports reach `report` (which this
// changes, as it reports).
bool Hooked(RunJournal& report) {
    const int count = report.GetItemCount();
    TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "are you listening");
    return report.GetItemCount() == count + 1;
}

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"construct", Aftermath::NOTHING,
         [](Job& job) {
             job.report = std::make_unique<RunJournal>("Night batch of pattern work");
         }},
        {"hook", Aftermath::NOTHING, [](Job& job) { job.report->HookToTesselDll(true); },
         [](Job& job) { EXPECT_FALSE(Hooked(*job.report)) << "a failed hook leaves none"; }},
        // A second report, made active now and again, so that a failure
        // that changes the active report shows.
        {"construct another report", Aftermath::NOTHING,
         [](Job& job) { job.other = std::make_unique<RunJournal>("another report"); }},
        {"open an activity", Aftermath::NOTHING,
         [](Job& job) { job.report->OpenItem("Import", L::ACTIVITY, L::INFO, L::NONE); }},
        {"open a file (CString)", Aftermath::NOTHING,
         [](Job& job) { job.report->OpenItem(CString("shirt.dat"), L::FILE, L::INFO, L::SAVED); }},
        {"add below a parent", Aftermath::NOTHING,
         [](Job& job) {
             job.report->AddItem(0, "notes of the import run", L::FILE, L::INFO, L::NONE);
         }},
        {"add below the open item", Aftermath::NOTHING,
         [](Job& job) {
             job.report->AddItem("Blouse spring line", L::MODEL, L::INFO, L::NOT_SAVED);
         }},
        {"open a model", Aftermath::NOTHING,
         [](Job& job) { job.report->OpenItem("Front", L::MODEL, L::INFO, L::NONE); }},
        {"clear another report", Aftermath::NOTHING, [](Job& job) { job.other->Clear(); }},
        {"message into an existing anchor", Aftermath::NOTHING,
         [](Job& job) { job.report->Info("3 pieces read from the model file", L::MODEL); }},
        {"message into an existing anchor (CString)", Aftermath::NOTHING,
         [](Job& job) {
             job.report->Warning(CString("Seam allowance missing on two pieces"), L::FILE);
         }},
        {"companion library report", Aftermath::NOTHING,
         [](Job&) {
             TesselDll::Report(TesselDll::HookReport::LEVEL_ERROR, "Notch outside the contour");
         }},
        {"message creating its anchor", Aftermath::CREATED_ANCHOR,
         [](Job& job) { job.report->Error("Rule table not found for size 38", L::PIECE); }},
        {"shortening through OpenItem", Aftermath::SHORTENED_ITEM,
         [](Job& job) {
             job.report->OpenItem("Blouse with a collar and two pockets", L::MODEL, L::WARNING,
                                  L::NOT_SAVED);
         }},
        {"close", Aftermath::NOTHING, [](Job& job) { job.report->CloseItem(); }},
        {"shortening through AddItem", Aftermath::SHORTENED_ITEM,
         [](Job& job) {
             job.report->AddItem(-1, "Sleeve piece, left, size 38", L::PIECE, L::INFO, L::NONE);
         }},
        {"OpenShortenedItem", Aftermath::SHORTENED_ITEM,
         [](Job& job) {
             job.report->OpenShortenedItem("Jacket", "Jacket in the autumn line", L::STYLE, L::INFO,
                                           L::NONE);
         }},
        {"close twice", Aftermath::NOTHING,
         [](Job& job) {
             job.report->CloseItem();
             job.report->CloseItem();
         }},
        // A model renamed beyond 20 bytes: the OM versions take the shortening route.
        {"set a description", Aftermath::NOTHING,
         [](Job& job) {
             job.report->GetItem(4).SetDescr("Front of an unusually long model name");
         }},
        // The root first, so that a branch's refresh has counts to lose.
        {"refresh the root", Aftermath::NOTHING,
         [](Job& job) { job.report->GetItem(-1).Refresh(); }},
        {"refresh a branch", Aftermath::NOTHING,
         [](Job& job) { job.report->GetItem(1).Refresh(); }},
        {"text form", Aftermath::NOTHING,
         [](Job& job) { job.report->GetItem(-1).GetTextForm(job.text, L::INFO, 0); }},
        {"dump", Aftermath::NOTHING, [](Job& job) { job.report->Dump(); }},
        {"copy", Aftermath::NOTHING,
         [](Job& job) { job.other = std::make_unique<RunJournal>(*job.report); }},
        {"hook the copy", Aftermath::NOTHING, [](Job& job) { job.other->HookToTesselDll(true); }},
        {"clear the copy", Aftermath::NOTHING, [](Job& job) { job.other->Clear(); }},
        {"open in the copy", Aftermath::NOTHING,
         [](Job& job) { job.other->OpenItem("Check", L::ACTIVITY, L::INFO, L::NONE); }},
        {"assign", Aftermath::NOTHING, [](Job& job) { *job.other = *job.report; },
         [](Job& job) { EXPECT_TRUE(Hooked(*job.other)) << "the target keeps its hook"; }},
        {"construct the OM report", Aftermath::NOTHING,
         [](Job& job) { job.out = std::make_unique<RunJournal>(); }},
        {"OM version into an empty report", Aftermath::PART_OF_OM_OUT,
         [](Job& job) { job.report->CreateOMVersion(*job.out); }},
        {"OM version into a report with items", Aftermath::PART_OF_OM_OTHER,
         [](Job& job) { job.report->CreateOMVersion(*job.other); }},
        {"export", Aftermath::NOTHING,
         [](Job& job) { job.net = std::make_unique<_NET_RunJournal>(*job.report); }},
        {"export another report", Aftermath::NOTHING,
         [](Job& job) { job.otherNet = std::make_unique<_NET_RunJournal>(*job.other); }},
        {"copy an export", Aftermath::NOTHING, [](Job& job) { _NET_RunJournal copy(*job.net); }},
        {"assign an export", Aftermath::NOTHING, [](Job& job) { *job.otherNet = *job.net; }},
        {"unhook", Aftermath::NOTHING, [](Job& job) { job.report->HookToTesselDll(false); }},
        {"destroy", Aftermath::NOTHING, [](Job& job) { job.report.reset(); }},
    };
    return steps;
}

// "" when both reports are absent or hold equal states, whichever report
// objects they are.
std::string Difference(std::optional<ReportState> expected, std::optional<ReportState> actual) {
    if (!expected || !actual)
        return expected.has_value() == actual.has_value() ? "" : "one of the reports is missing";
    expected->OwnedBy(nullptr);
    actual->OwnedBy(nullptr);
    return FirstDifference(*expected, *actual);
}

// `actual` is `before` with the first `added` new items of `complete` (the
// state after the step completed) appended, and the cursor at `cursor`.
void ExpectBeforeWithAdded(const ReportState& before, const ReportState& complete,
                           const ReportState& actual, std::size_t added, int cursor) {
    ReportState expected = before;
    expected.cursor = cursor;
    for (std::size_t i = 0; i < added; ++i) {
        expected.items.push_back(complete.items[before.items.size() + i]);
        expected.items.back().report = before.root.report;
    }
    EXPECT_EQ("", FirstDifference(expected, actual));
}

// `actual` is an OM version built into `before` that stopped part way on
// its way to `complete`: items as far as they came, merged statuses and
// saved states raised at most as far.
void ExpectPartialOM(const ReportState& before, const ReportState& complete,
                     const ReportState& actual) {
    ASSERT_LE(before.items.size(), actual.items.size());
    ASSERT_LE(actual.items.size(), complete.items.size());
    auto expectBetween = [](const ItemState* low, const ItemState& high, const ItemState& got) {
        EXPECT_EQ(high.parentIdx, got.parentIdx);
        EXPECT_EQ(high.type, got.type);
        EXPECT_LE(got.status, high.status);
        EXPECT_LE(got.saved, high.saved);
        if (low != nullptr) {
            EXPECT_GE(got.status, low->status);
            EXPECT_GE(got.saved, low->saved);
        }
    };
    // The root's description is the first thing to be set.
    EXPECT_TRUE(actual.root.descr == before.root.descr || actual.root.descr == complete.root.descr);
    expectBetween(&before.root, complete.root, actual.root);
    for (std::size_t i = 0; i < actual.items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        expectBetween(i < before.items.size() ? &before.items[i] : nullptr, complete.items[i],
                      actual.items[i]);
        EXPECT_EQ(complete.items[i].descr, actual.items[i].descr);
    }
}

class AllocFailure : public ::testing::Test {
protected:
    // Runs the job with the k-th allocation failing (0: none). Returns the
    // index of the step that failed, or the number of steps when the job
    // completed; `states` gets the state after each completed step.
    std::size_t RunJob(long k, std::vector<JobState>* states);

    void CheckAftermath(const Step& step, Job& job, const JobState& before,
                        const JobState& complete);

    // The host's own module state, current for the job, so that a module
    // state left switched shows.
    AFX_MODULE_STATE m_HostState{nullptr, nullptr};
    std::vector<JobState> m_Complete; // after each step of a job without failure
};

std::size_t AllocFailure::RunJob(long k, std::vector<JobState>* states) {
    // Each job starts as in a fresh process, with no free item blocks kept
    // from the jobs before: then the same steps allocate every time.
    LogItemAccess::ReleaseFreeItemBlocks();
    const std::vector<Step>& steps = Steps();
    AFX_MAINTAIN_STATE2 hostState(&m_HostState);
    Job job;
    FailAllocationNumber(k);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::string("step \"") + steps[i].name + "\", failing allocation " +
                     std::to_string(k));
        const JobState before = StateOf(job);
        bool threw = false;
        try {
            CountedAllocations counted;
            steps[i].run(job);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_EQ(AllocationFailureFired(), threw) << "a failed allocation reaches the caller";
        for (RunJournal* report : {job.report.get(), job.other.get(), job.out.get()}) {
            if (report != nullptr) {
                EXPECT_EQ("", BrokenInvariant(*report));
            }
        }
        if (threw) {
            CheckAftermath(steps[i], job, before, m_Complete[i]);
            return i;
        }
        if (states != nullptr)
            states->push_back(StateOf(job));
    }
    return steps.size();
}

void AllocFailure::CheckAftermath(const Step& step, Job& job, const JobState& before,
                                  const JobState& complete) {
    const JobState after = StateOf(job);
    EXPECT_EQ(&m_HostState, after.moduleState) << "the host's module state is current again";
    EXPECT_EQ(before.net, after.net);
    EXPECT_EQ(before.otherNet, after.otherNet);
    if (step.aftermath != Aftermath::PART_OF_OM_OTHER) {
        EXPECT_EQ("", Difference(before.other, after.other)) << "the other report";
    }
    if (step.aftermath != Aftermath::PART_OF_OM_OUT) {
        EXPECT_EQ("", Difference(before.out, after.out)) << "the OM report";
    }
    EXPECT_EQ(before.text, after.text) << "the caller's text";

    const bool reportMayGrow =
        step.aftermath == Aftermath::CREATED_ANCHOR || step.aftermath == Aftermath::SHORTENED_ITEM;
    if (!reportMayGrow) {
        EXPECT_EQ("", Difference(before.report, after.report)) << "the report";
    } else {
        ASSERT_TRUE(after.report && complete.report);
        const std::size_t added = after.report->items.size() - before.report->items.size();
        ASSERT_LE(added, 1u) << "at most the first item stays";
        // A shortened item that stays is open, and its report active.
        const bool openedItem = step.aftermath == Aftermath::SHORTENED_ITEM && added == 1;
        ExpectBeforeWithAdded(*before.report, *complete.report, *after.report, added,
                              openedItem ? complete.report->cursor : before.report->cursor);
        if (openedItem) {
            EXPECT_EQ(job.report.get(), after.active);
            return;
        }
    }

    switch (step.aftermath) {
    case Aftermath::PART_OF_OM_OTHER:
    case Aftermath::PART_OF_OM_OUT: {
        const bool intoOther = step.aftermath == Aftermath::PART_OF_OM_OTHER;
        ExpectPartialOM(intoOther ? *before.other : *before.out,
                        intoOther ? *complete.other : *complete.out,
                        intoOther ? *after.other : *after.out);
        // A shortened item makes its report active.
        const RunJournal* out = intoOther ? job.other.get() : job.out.get();
        EXPECT_TRUE(after.active == before.active || after.active == out);
        return;
    }
    default:
        break;
    }
    EXPECT_EQ(before.active, after.active);
    if (step.checkAfterFailure)
        step.checkAfterFailure(job);
}

} // namespace

TEST(FailingAllocator, EveryFormFailsWhenArmed) {
    const auto align = static_cast<std::align_val_t>(64);
    struct Form {
        const char* name;
        std::function<void*()> allocate;
        std::function<void(void*)> release;
        bool nothrow;
    } forms[] = {
        {"new", [] { return ::operator new(24); }, [](void* p) { ::operator delete(p); }, false},
        {"new[]", [] { return ::operator new[](24); }, [](void* p) { ::operator delete[](p); },
         false},
        {"aligned new", [&] { return ::operator new(24, align); },
         [&](void* p) { ::operator delete(p, align); }, false},
        {"aligned new[]", [&] { return ::operator new[](24, align); },
         [&](void* p) { ::operator delete[](p, align); }, false},
        {"nothrow new", [] { return ::operator new(24, std::nothrow); },
         [](void* p) { ::operator delete(p, std::nothrow); }, true},
        {"nothrow new[]", [] { return ::operator new[](24, std::nothrow); },
         [](void* p) { ::operator delete[](p, std::nothrow); }, true},
        {"aligned nothrow new", [&] { return ::operator new(24, align, std::nothrow); },
         [&](void* p) { ::operator delete(p, align, std::nothrow); }, true},
        {"aligned nothrow new[]", [&] { return ::operator new[](24, align, std::nothrow); },
         [&](void* p) { ::operator delete[](p, align, std::nothrow); }, true},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        FailAllocationNumber(2);
        CountedAllocations counted;
        void* first = form.allocate();
        EXPECT_FALSE(AllocationFailureFired());
        if (form.nothrow) {
            EXPECT_EQ(nullptr, form.allocate());
        } else {
            EXPECT_THROW(form.allocate(), std::bad_alloc);
        }
        EXPECT_TRUE(AllocationFailureFired());
        void* third = form.allocate(); // only the armed allocation fails
        EXPECT_NE(nullptr, third);
        form.release(first);
        form.release(third);
    }
    FailAllocationNumber(0);
}

TEST_F(AllocFailure, EveryFailureLeavesWhatTheOperationPromises) {
    const std::size_t stepCount = Steps().size();
    ASSERT_EQ(stepCount, RunJob(0, &m_Complete)) << "the job completes without failures";
    ASSERT_EQ(stepCount, m_Complete.size());

    std::set<std::string> failedIn;
    for (long k = 1;; ++k) {
        const std::size_t failedStep = RunJob(k, nullptr);
        if (failedStep == stepCount)
            break;
        failedIn.insert(Steps()[failedStep].name);
        if (HasFailure())
            break; // one reported failure is enough to read
    }
    // Every step that allocates has met a failure; the others never fail.
    // Items are built in place in blocks that never move, so an item whose
    // text fits the string's own buffer and whose block is there already
    // takes no allocation; a report built through the cursor is rolled up
    // in place; a cleared report keeps its blocks for the items added next.
    const std::set<std::string> quiet = {"clear another report",
                                         "open a file (CString)",
                                         "open a model",
                                         "close",
                                         "close twice",
                                         "refresh the root",
                                         "refresh a branch",
                                         "clear the copy",
                                         "open in the copy",
                                         "unhook",
                                         "destroy"};
    for (const Step& step : Steps()) {
        EXPECT_EQ(quiet.count(step.name) == 0, failedIn.count(step.name) == 1)
            << "step \"" << step.name << "\"";
    }
}
