// Fuzz target: sequences of report operations decoded from the input.
//
// Up to three reports live at a time. Before each operation the target takes
// the report's full state, works out from it what the operation must do
// (the reference model in tests/oracle/), runs it and compares; after each
// operation every live report must keep its invariants and the active report
// must be the one the operations named. The views are checked against the
// model too: the text form, Refresh, the OM version and the export, record
// by record.
#include "FuzzCheck.h"
#include "JournalCheck.h"
#include "TempDir.h"
#include "oracle/ReportModel.h"
#include "views/NetRecords.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

const int kReports = 3;
// The limit is tested before an addition and is no hard cap: a report with 159 items still accepts
// an operation that adds several, such as an OM version, and may end above 160.
const int kMaxItems = 160; // additions stop here, so that each input stays quick

// An item of no report, which only a derived class can make.
struct DetachedItem : LogItem {
    // The null report pointer is what makes the item detached; Detached relies on it to see
    // navigation and Refresh without any report behind them.
    DetachedItem(const std::string& descr, Type type, Status status, Saved saved)
        : LogItem(nullptr, descr, type, status, saved) {}
};

// Decodes operations from the input and runs each on real reports next to a model. An operation
// takes StateOf the report, lets the Expect functions change that state, makes the real call and
// compares the two with FirstDifference. Values must therefore be drawn from the input once and
// given to both sides. The arrays run in parallel by slot, and Live fills an empty slot on first
// use, so an operation always has a report to work on.
class ReportOps {
public:
    explicit ReportOps(FuzzedDataProvider& input) : m_In(input) {}
    ~ReportOps();
    void Run();

private:
    // Run draws a number from 0 to OP_COUNT - 1 and casts it to this type, so OP_COUNT must stay
    // last and the values must stay without gaps. Inserting or reordering entries gives saved
    // inputs a different meaning.
    enum Op {
        ADD_ITEM,
        ADD_ITEM_BELOW_OPEN,
        OPEN_ITEM,
        OPEN_ITEM_CSTRING,
        CLOSE_ITEM,
        ADD_MSG,
        MESSAGE_CALL,
        MESSAGE_CALL_CSTRING,
        OPEN_SHORTENED_ITEM,
        SET_FIELD,
        CLEAR,
        COPY,
        ASSIGN,
        DESTROY,
        REFRESH,
        TEXT_FORM,
        DETACHED_ITEM,
        NAVIGATE,
        OM_VERSION_FRESH,
        OM_VERSION_INTO_REPORT,
        EXPORT,
        HOOK,
        COMPANION_REPORT,
        CALLBACK,
        DUMP,
        OP_COUNT
    };

    void Step(Op op);
    void CheckAll();
    // Each live report's journal loads into exactly the report.
    void CheckJournals();

    // Input decoding.
    std::string Text();
    CString CText();
    LogItem::Type AnyType();
    LogItem::Status AnyStatus();
    LogItem::Saved AnySaved();
    int AnyIndex(int count);
    int Slot() { return m_In.ConsumeIntegralInRange(0, kReports - 1); }
    RunJournal& Live(int slot);
    bool Full(RunJournal& report) { return report.GetItemCount() >= kMaxItems; }

    void AddItem(RunJournal& report, bool withParent, bool open, bool viaCString);
    void CloseItem(RunJournal& report);
    void Message(RunJournal& report, Op op);
    void OpenShortenedItem(RunJournal& report);
    void SetField(RunJournal& report);
    void Refresh(RunJournal& report);
    void TextForm(RunJournal& report);
    void Detached();
    void Navigate(RunJournal& report);
    void OMVersionFresh(RunJournal& report);
    void OMVersionInto(RunJournal& source, RunJournal& out);
    void Export(RunJournal& report);
    void CompanionReport();
    void Callback(RunJournal& report);
    void Replace(int slot, std::unique_ptr<RunJournal> report);

    FuzzedDataProvider& m_In;
    std::unique_ptr<RunJournal> m_Reports[kReports];
    // What the model believes about each slot's hook. It decides in CompanionReport which reports
    // must receive a message, so every operation that replaces or overwrites a report has to reset
    // it.
    bool m_Hooked[kReports] = {};
    std::string m_JournalPaths[kReports];
    // The predicted active report, never read back from the library. Each operation that moves the
    // active report must update it, or the comparison in CheckAll stops the run.
    ActiveReport m_Active = nullptr;
};

// Emptying the slots through Replace destroys the reports and also removes their journal files,
// which would otherwise pile up over the inputs of one process. It also brings about the state
// that Run demands at its start, with no active report.
ReportOps::~ReportOps() {
    for (int slot = 0; slot < kReports; ++slot)
        Replace(slot, nullptr);
}

// GetActive reports the absence of an active report by throwing; this turns it into null so that
// it can be compared with m_Active directly.
RunJournal* ActiveOrNull() {
    try {
        return &RunJournal::GetActive();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

// What the CString forms of the report's calls take: the text up to its NUL.
std::string TextUpToNul(const CString& text) {
    return text.GetString();
}

void ReportOps::Run() {
    // The active report of an earlier input is gone: every report was destroyed.
    FUZZ_CHECK(ActiveOrNull() == nullptr);
    // Drawing the operation uses up at least one byte, so the loop ends. An operation may run out
    // of input halfway; the provider then returns the lower bound of a range and empty strings,
    // and the operation still completes.
    while (m_In.remaining_bytes() > 0) {
        Step(static_cast<Op>(m_In.ConsumeIntegralInRange<int>(0, OP_COUNT - 1)));
        CheckAll();
    }
    CheckJournals();
}

void ReportOps::CheckAll() {
    // All slots are checked, not just the one the operation named, so that damage done to another
    // report shows up right after the step that caused it.
    for (auto& report : m_Reports) {
        if (report)
            FUZZ_CHECK_NO_FAULT(BrokenInvariant(*report));
    }
    FUZZ_CHECK(ActiveOrNull() == m_Active);
}

std::string ReportOps::Text() {
    // Mostly short texts, some longer than every limit; any bytes, NUL included.
    const std::size_t length = m_In.ConsumeIntegralInRange<std::size_t>(0, 7) == 0
                                   ? m_In.ConsumeIntegralInRange<std::size_t>(0, 300)
                                   : m_In.ConsumeIntegralInRange<std::size_t>(0, 24);
    // The length is an upper bound: near the end of the input the string is cut to the bytes that
    // are left.
    return m_In.ConsumeBytesAsString(length);
}

CString ReportOps::CText() {
    const std::string text = Text();
    // The length is passed along because the text may hold NUL bytes, at which a constructor from
    // a plain C string would stop.
    return CString(text.data(), static_cast<int>(text.size()));
}

LogItem::Type ReportOps::AnyType() {
    // About half the draws stay within -1 to 14 and the others are any 32-bit value, so the report
    // also meets types that have no enumerator. AnyStatus and AnySaved work the same way with -1
    // to 3.
    return static_cast<LogItem::Type>(m_In.ConsumeBool() ? m_In.ConsumeIntegralInRange(-1, 14)
                                                         : m_In.ConsumeIntegral<std::int32_t>());
}

LogItem::Status ReportOps::AnyStatus() {
    return static_cast<LogItem::Status>(m_In.ConsumeBool() ? m_In.ConsumeIntegralInRange(-1, 3)
                                                           : m_In.ConsumeIntegral<std::int32_t>());
}

LogItem::Saved ReportOps::AnySaved() {
    return static_cast<LogItem::Saved>(m_In.ConsumeBool() ? m_In.ConsumeIntegralInRange(-1, 3)
                                                          : m_In.ConsumeIntegral<std::int32_t>());
}

int ReportOps::AnyIndex(int count) {
    // One draw in eight is any 32-bit value; the others reach just past both ends. With 5 items
    // the range is -2 to 6, of which -1 (the root) to 4 name an item and -2, 5 and 6 do not.
    return m_In.ConsumeIntegralInRange(0, 7) == 0 ? m_In.ConsumeIntegral<std::int32_t>()
                                                  : m_In.ConsumeIntegralInRange(-2, count + 1);
}

// Creating a report makes it the active one, so even an operation that only reads can move
// m_Active when its slot was empty. A filled slot is left as it is, and references from earlier
// calls stay valid.
RunJournal& ReportOps::Live(int slot) {
    if (!m_Reports[slot]) {
        Replace(slot, std::make_unique<RunJournal>(Text()));
        m_Active = m_Reports[slot].get();
    }
    return *m_Reports[slot];
}

// Every report of a slot keeps a journal, in one directory for the process.
std::string JournalPath(int slot) {
    static const TempDir dir;
    // The counter runs on across slots and inputs, giving names such as slot0-0.rjl and then
    // slot2-1.rjl, so no journal is started on a path that was used before in this process.
    static unsigned counter = 0;
    return dir.File("slot" + std::to_string(slot) + "-" + std::to_string(counter++) + ".rjl");
}

void ReportOps::Replace(int slot, std::unique_ptr<RunJournal> report) {
    // This comparison has to come before the assignment below, which destroys the old report and
    // leaves m_Active pointing at freed memory if it named that one. Losing the active report
    // leaves none active; no other slot takes its place.
    if (m_Active == m_Reports[slot].get())
        m_Active = nullptr;
    m_Reports[slot] = std::move(report);
    m_Hooked[slot] = false;
    // The old report is already destroyed here, so its journal is no longer being written when the
    // file is removed.
    if (!m_JournalPaths[slot].empty())
        std::remove(m_JournalPaths[slot].c_str());
    m_JournalPaths[slot].clear();
    if (m_Reports[slot]) {
        m_JournalPaths[slot] = JournalPath(slot);
        // The report may already hold items, as after COPY. CheckJournals compares the loaded
        // journal with the whole report, so the journal has to cover what was there before it was
        // started.
        m_Reports[slot]->StartJournal(m_JournalPaths[slot]);
    }
}

void ReportOps::CheckJournals() {
    // Loading makes reports of its own, which move the active report; so
    // this comes last, after the checks that follow it.
    for (int slot = 0; slot < kReports; ++slot) {
        if (!m_Reports[slot])
            continue;
        // The journal is still running, as no StopJournal came before; what has been written so
        // far must already be enough to rebuild the report.
        RunJournal loaded = RunJournal::LoadJournal(m_JournalPaths[slot]);
        FUZZ_CHECK_NO_FAULT(JournalDifference(*m_Reports[slot], loaded));
    }
}

void ReportOps::Step(Op op) {
    // The slot is drawn for every operation, including those that ignore it, so the position of
    // the later draws does not depend on the operation.
    const int slot = Slot();
    switch (op) {
    case ADD_ITEM:
        return AddItem(Live(slot), true, false, false);
    case ADD_ITEM_BELOW_OPEN:
        return AddItem(Live(slot), false, false, false);
    case OPEN_ITEM:
        return AddItem(Live(slot), false, true, false);
    case OPEN_ITEM_CSTRING:
        return AddItem(Live(slot), false, true, true);
    case CLOSE_ITEM:
        return CloseItem(Live(slot));
    case ADD_MSG:
    case MESSAGE_CALL:
    case MESSAGE_CALL_CSTRING:
        return Message(Live(slot), op);
    case OPEN_SHORTENED_ITEM:
        return OpenShortenedItem(Live(slot));
    case SET_FIELD:
        return SetField(Live(slot));
    case CLEAR: {
        RunJournal& report = Live(slot);
        ReportState expected = StateOf(report);
        // Clear must drop the items, close any open one and zero the root's two counts, while the
        // root's other fields stay. It also makes the report active, unlike the plain additions.
        expected.items.clear();
        expected.cursor = -1;
        expected.root.errorCount = expected.root.warningCount = 0;
        report.Clear();
        m_Active = &report;
        FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
        return;
    }
    case COPY: {
        // The source may sit in the very slot that is to be replaced. The copy is finished and
        // compared before Replace destroys the old report, and source must not be used after that.
        RunJournal& source = Live(Slot());
        ReportState expected = StateOf(source);
        auto copy = std::make_unique<RunJournal>(source);
        // The expected state was taken from the source, whose items name the source as their
        // report; in the copy they must name the copy.
        expected.OwnedBy(copy.get());
        FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(*copy)));
        return Replace(slot, std::move(copy));
    }
    case ASSIGN: {
        RunJournal& target = Live(slot);
        const int from = Slot();
        RunJournal& source = Live(from);
        ReportState expected = StateOf(source);
        expected.OwnedBy(&target);
        target = source;
        // Assigning from another report ends the target's hook, while self-assignment keeps it.
        // The active report does not move in either case, so m_Active is left alone.
        if (&target != &source)
            m_Hooked[slot] = false;
        FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(target)));
        return;
    }
    case DESTROY:
        return Replace(slot, nullptr);
    case REFRESH:
        return Refresh(Live(slot));
    case TEXT_FORM:
        return TextForm(Live(slot));
    case DETACHED_ITEM:
        return Detached();
    case NAVIGATE:
        return Navigate(Live(slot));
    case OM_VERSION_FRESH:
        return OMVersionFresh(Live(slot));
    case OM_VERSION_INTO_REPORT: {
        // The source is fetched in a statement of its own so that its draws come before those for
        // the target; as two arguments of one call their order would be unspecified.
        RunJournal& source = Live(slot);
        return OMVersionInto(source, Live(Slot()));
    }
    case EXPORT:
        return Export(Live(slot));
    case HOOK: {
        const bool hook = m_In.ConsumeBool();
        // The call must return true for hooking and unhooking alike, also when the report is
        // already in the wanted state.
        FUZZ_CHECK(Live(slot).HookToTesselDll(hook));
        m_Hooked[slot] = hook;
        return;
    }
    case COMPANION_REPORT:
        return CompanionReport();
    case CALLBACK:
        return Callback(Live(slot));
    case DUMP: {
        RunJournal& report = Live(slot);
        const ReportState before = StateOf(report);
        report.Dump();
        FUZZ_CHECK_NO_FAULT(FirstDifference(before, StateOf(report)));
        return;
    }
    case OP_COUNT:
        break;
    }
}

void ReportOps::AddItem(RunJournal& report, bool withParent, bool open, bool viaCString) {
    if (Full(report))
        return;
    std::string descr = Text();
    CString cdescr(descr.data(), static_cast<int>(descr.size()));
    // The CString form takes the text up to its NUL, so the model must see the cut text too:
    // "ab\0c" becomes "ab". This comes before IsShortened, whose answer depends on the
    // description.
    if (viaCString)
        descr = cdescr.GetString();
    const LogItem::Type type = AnyType();
    const LogItem::Status status = AnyStatus();
    const LogItem::Saved saved = AnySaved();
    ReportState expected = StateOf(report);
    const int parentIdx = withParent ? AnyIndex(report.GetItemCount()) : expected.cursor;

    // Only the plain path looks at the parent index. A description that takes the shortening route
    // is accepted with any index, even one that names no item.
    const bool refused =
        !IsShortened(type, descr) && (parentIdx < -1 || parentIdx >= report.GetItemCount());
    if (refused) {
        // A parent index that names no item: refused, nothing changes.
        bool threw = false;
        try {
            report.AddItem(parentIdx, descr, type, status, saved);
        } catch (const std::out_of_range&) {
            threw = true;
        }
        FUZZ_CHECK(threw);
        FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
        return;
    }

    // The prediction gets m_Active by reference because the shortening route can move the active
    // report even when the item is merely added.
    const int idx = ExpectAddItem(expected, m_Active, parentIdx, descr, type, status, saved);
    if (open) {
        // Opening also moves the cursor to the new item and makes the report active, whichever
        // route the addition took.
        expected.cursor = idx;
        m_Active = &report;
    }
    LogItem* added;
    if (open && viaCString)
        added = &report.OpenItem(cdescr, type, status, saved);
    else if (open)
        added = &report.OpenItem(descr, type, status, saved);
    else if (withParent)
        added = &report.AddItem(parentIdx, descr, type, status, saved);
    else
        added = &report.AddItem(descr, type, status, saved);
    // The address is compared, not the content: the returned reference must be the stored item
    // itself, so that changes made through it reach the report.
    FUZZ_CHECK(added == &report.GetItem(idx));
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

void ReportOps::CloseItem(RunJournal& report) {
    ReportState expected = StateOf(report);
    const bool open = expected.cursor != -1;
    // Closing moves the cursor to the parent of the open item, which may be the root (-1). With
    // nothing open the call returns false and changes nothing.
    if (open)
        expected.cursor = expected.At(expected.cursor).parentIdx;
    FUZZ_CHECK(report.CloseItem() == open);
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

void ReportOps::Message(RunJournal& report, Op op) {
    if (Full(report))
        return;
    const LogItem::Type type = AnyType();
    ReportState expected = StateOf(report);
    if (op == ADD_MSG) {
        const std::string text = Text();
        const LogItem::Status status = AnyStatus();
        ExpectAddMsg(expected, text, status, type);
        // AddMsg returns false whatever the status, which lets a caller report a failure and
        // return it in one statement.
        FUZZ_CHECK(!report.AddMsg(text, status, type));
    } else {
        const int which = m_In.ConsumeIntegralInRange(0, 2);
        // The entries line up with the call tables below: 0 is Error with FATAL, 1 is Warning with
        // WARNING, 2 is Info with INFO. Reordering one array means reordering all three.
        const LogItem::Status status[] = {LogItem::FATAL, LogItem::WARNING, LogItem::INFO};
        const CString ctext = CText();
        const std::string text = op == MESSAGE_CALL
                                     ? std::string(ctext.GetString(), ctext.GetLength())
                                     : TextUpToNul(ctext);
        ExpectAddMsg(expected, text, status[which], type);
        if (op == MESSAGE_CALL) {
            // The declared pointer type picks the std::string overloads here and the CString ones
            // in the other branch. The first keep the text's full length, the second stop at a
            // NUL.
            void (RunJournal::*call[])(const std::string&, LogItem::Type) = {
                &RunJournal::Error, &RunJournal::Warning, &RunJournal::Info};
            (report.*call[which])(text, type);
        } else {
            void (RunJournal::*call[])(const CString&, LogItem::Type) = {
                &RunJournal::Error, &RunJournal::Warning, &RunJournal::Info};
            (report.*call[which])(ctext, type);
        }
    }
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

void ReportOps::OpenShortenedItem(RunJournal& report) {
    if (Full(report))
        return;
    const std::string shortDescr = Text();
    const std::string fullDescr = Text();
    const LogItem::Type type = AnyType();
    const LogItem::Status status = AnyStatus();
    const LogItem::Saved saved = AnySaved();
    ReportState expected = StateOf(report);
    // There is no parent index to refuse here, so every input must succeed. The model may move
    // both the cursor in the expected state and m_Active.
    const int idx =
        ExpectOpenShortenedItem(expected, m_Active, shortDescr, fullDescr, type, status, saved);
    LogItem& added = report.OpenShortenedItem(shortDescr, fullDescr, type, status, saved);
    FUZZ_CHECK(&added == &report.GetItem(idx));
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

void ReportOps::SetField(RunJournal& report) {
    // Index -1 is the root, so the range is never empty: a report without items gives -1 to -1.
    const int idx = m_In.ConsumeIntegralInRange(-1, report.GetItemCount() - 1);
    LogItem& item = report.GetItem(idx);
    ReportState expected = StateOf(report);
    // A reference into the expected state, so that the one field changed below is the only
    // difference the final comparison accepts. A setter that also touched counts or other items
    // would fail it.
    ItemState& target = expected.At(idx);
    switch (m_In.ConsumeIntegralInRange(0, 3)) {
    case 0:
        target.type = AnyType();
        item.SetType(target.type);
        break;
    case 1:
        target.status = AnyStatus();
        item.SetStatus(target.status);
        break;
    case 2:
        target.saved = AnySaved();
        item.SetSaved(target.saved);
        break;
    default:
        target.descr = Text();
        item.SetDescr(target.descr);
        break;
    }
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

void ReportOps::Refresh(RunJournal& report) {
    const int idx = m_In.ConsumeIntegralInRange(-1, report.GetItemCount() - 1);
    const bool ofCopy = m_In.ConsumeBool();
    ReportState expected = StateOf(report);
    if (ofCopy) {
        // A copy of an item rolls its branch up into itself, not into the array.
        LogItem copy = report.GetItem(idx);
        ItemState expectedCopy = StateOf(copy);
        // The copy is the top of the branch, but the sub-items still come from the report. Both
        // must match afterwards: the copy with its own prediction, and the report with what the
        // model did to the array.
        ExpectRefresh(expected, expectedCopy, idx);
        FUZZ_CHECK(copy.Refresh());
        FUZZ_CHECK(StateOf(copy) == expectedCopy);
    } else {
        ExpectRefresh(expected, expected.At(idx), idx);
        FUZZ_CHECK(report.GetItem(idx).Refresh());
    }
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

void ReportOps::TextForm(RunJournal& report) {
    const int idx = m_In.ConsumeIntegralInRange(-1, report.GetItemCount() - 1);
    const LogItem::Status minStatus = AnyStatus();
    const int depth = m_In.ConsumeIntegralInRange(-3, 6);
    // The output starts out filled, because GetTextForm must append to the text it is given and
    // not replace it.
    const std::string before = Text();
    const ReportState state = StateOf(report);
    CString out(before.data(), static_cast<int>(before.size()));
    report.GetItem(idx).GetTextForm(out, minStatus, depth);
    const std::string expected =
        before + ExpectTextForm(state, StateOf(report.GetItem(idx)), idx, minStatus, depth);
    // Built with the length, so that NUL bytes and anything after them are compared as well.
    FUZZ_CHECK(std::string(out.GetString(), static_cast<std::size_t>(out.GetLength())) == expected);
    FUZZ_CHECK_NO_FAULT(FirstDifference(state, StateOf(report)));
}

void ReportOps::Detached() {
    const std::string descr = Text();
    DetachedItem item(descr, AnyType(), AnyStatus(), AnySaved());
    const ItemState before = StateOf(item);
    // Confirms that the constructor kept the whole description, NUL bytes included, before the
    // rest relies on this state.
    FUZZ_CHECK(before.report == nullptr && before.descr == descr);
    FUZZ_CHECK(item.GetParentItem() == nullptr);
    FUZZ_CHECK(item.GetNextSubItem(nullptr) == nullptr);
    FUZZ_CHECK(item.GetPrevSubItem(nullptr) == nullptr);
    FUZZ_CHECK(!item.Refresh());
    const LogItem::Status minStatus = AnyStatus();
    const int depth = m_In.ConsumeIntegralInRange(-3, 6);
    CString out;
    item.GetTextForm(out, minStatus, depth);
    // Its own line, ended by the marker, and nothing of any branch.
    const std::string expected = ExpectTextForm(ReportState{}, before, -1, minStatus, depth);
    FUZZ_CHECK(std::string(out.GetString(), static_cast<std::size_t>(out.GetLength())) == expected);
    FUZZ_CHECK(StateOf(item) == before);
}

void ReportOps::Navigate(RunJournal& report) {
    const int count = report.GetItemCount();
    const int idx = m_In.ConsumeIntegralInRange(-1, count - 1);
    ReportState state = StateOf(report);
    LogItem& item = report.GetItem(idx);
    // kNoItem (-2) stands for a null pointer, which keeps "no item" apart from the root at -1.
    auto pointerTo = [&](int i) { return i == kNoItem ? nullptr : &report.GetItem(i); };
    FUZZ_CHECK(item.GetParentItem() == pointerTo(ExpectParent(state, idx)));

    // The item to continue from: none, or an item of any live report.
    LogItem* from = nullptr;
    int fromIdx = kNoItem;
    if (m_In.ConsumeBool()) {
        // The item may belong to another report, yet the model is given its index alone. Item 3 of
        // another report must therefore continue the walk just as item 3 of this one would.
        RunJournal& other = Live(Slot());
        fromIdx = m_In.ConsumeIntegralInRange(-1, other.GetItemCount() - 1);
        from = &other.GetItem(fromIdx);
    }
    FUZZ_CHECK(item.GetNextSubItem(from) == pointerTo(ExpectNextSubItem(state, idx, fromIdx)));
    FUZZ_CHECK(item.GetPrevSubItem(from) == pointerTo(ExpectPrevSubItem(state, idx, fromIdx)));
}

void ReportOps::OMVersionFresh(RunJournal& report) {
    const ReportState before = StateOf(report);
    // A report cannot be its own target: the call must return false and leave the report
    // untouched.
    FUZZ_CHECK(!report.CreateOMVersion(report));
    FUZZ_CHECK_NO_FAULT(FirstDifference(before, StateOf(report)));
    {
        RunJournal out;
        ReportState expected = StateOf(out);
        // A separate variable, since the temporary report became active when it was constructed
        // and m_Active does not know about it.
        ActiveReport active = &out;
        ExpectOMVersion(before, expected, active);
        FUZZ_CHECK(report.CreateOMVersion(out));
        FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(out)));
        FUZZ_CHECK_NO_FAULT(BrokenInvariant(out));
        // The shortening route leaves an item open, so a cursor of -1 shows that only plain
        // placements took place. Only then does the shape rule hold for every item.
        if (out.GetCurrentItemIndex() == -1) // no item took the shortening route
            FUZZ_CHECK_NO_FAULT(BrokenOMShape(StateOf(out)));
    }
    m_Active = nullptr; // `out` was made active and is gone
    FUZZ_CHECK_NO_FAULT(FirstDifference(before, StateOf(report)));
}

void ReportOps::OMVersionInto(RunJournal& source, RunJournal& out) {
    // The target usually has items already, so this covers merging into existing branches, which
    // the fresh case cannot. A report as its own target is left to OMVersionFresh.
    if (&source == &out || Full(out))
        return;
    const ReportState sourceBefore = StateOf(source);
    ReportState expected = StateOf(out);
    ExpectOMVersion(sourceBefore, expected, m_Active);
    FUZZ_CHECK(source.CreateOMVersion(out));
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(out)));
    FUZZ_CHECK_NO_FAULT(FirstDifference(sourceBefore, StateOf(source)));
}

void ReportOps::Export(RunJournal& report) {
    const ReportState before = StateOf(report);
    _NET_RunJournal net(report);
    // Taking an export must move neither the active report nor anything in the source.
    FUZZ_CHECK(ActiveOrNull() == m_Active);
    FUZZ_CHECK_NO_FAULT(FirstDifference(before, StateOf(report)));

    const ExportState expected = ExpectExport(before);
    FUZZ_CHECK(net.m_Success == expected.success);
    FUZZ_CHECK(static_cast<std::size_t>(net.m_ItemCount) == expected.records.size());
    // The records are compared as raw bytes, so unused space behind a short text counts too and
    // has to be filled the same way each time.
    FUZZ_CHECK(std::memcmp(net.m_pItems, expected.records.data(),
                           sizeof(_NET_LogItem) * expected.records.size()) == 0);

    // Copies own equal arrays of their own; Clean empties for good.
    _NET_RunJournal copy(net);
    // Filled from the report first, so that the assignment has an array to replace.
    _NET_RunJournal assigned(report);
    assigned = net;
    for (const _NET_RunJournal* other : {&copy, &assigned}) {
        FUZZ_CHECK(other->m_ItemCount == net.m_ItemCount && other->m_Success == net.m_Success);
        FUZZ_CHECK(other->m_pItems != net.m_pItems);
        FUZZ_CHECK(std::memcmp(other->m_pItems, net.m_pItems,
                               sizeof(_NET_LogItem) * static_cast<std::size_t>(net.m_ItemCount)) ==
                   0);
    }
    net.Clean();
    // The second call works on an object that is already empty and must leave it so.
    net.Clean();
    FUZZ_CHECK(!net.m_Success && net.m_pItems == nullptr && net.m_ItemCount == 0);
}

void ReportOps::CompanionReport() {
    const auto level = static_cast<TesselDll::HookReport::Level>(m_In.ConsumeIntegralInRange(0, 3));
    const std::string text = Text();
    // One call can change several reports at once, so all predictions have to be made before it.
    ReportState expected[kReports] = {};
    for (int slot = 0; slot < kReports; ++slot) {
        if (!m_Reports[slot])
            continue;
        // If any report is full the call is skipped altogether, because it cannot be kept from a
        // single hooked report.
        if (Full(*m_Reports[slot]))
            return;
        expected[slot] = StateOf(*m_Reports[slot]);
        // Reports without a hook keep the state just taken as their prediction, so a message that
        // reaches one of them by mistake is found below.
        if (m_Hooked[slot] && level <= TesselDll::HookReport::LEVEL_ERROR)
            ExpectAddMsg(expected[slot], text.c_str(),
                         level == TesselDll::HookReport::LEVEL_ERROR ? LogItem::FATAL
                                                                     : LogItem::WARNING,
                         LogItem::UNKNOWN);
    }
    TesselDll::Report(level, text.c_str());
    for (int slot = 0; slot < kReports; ++slot) {
        if (m_Reports[slot])
            FUZZ_CHECK_NO_FAULT(FirstDifference(expected[slot], StateOf(*m_Reports[slot])));
    }
}

void ReportOps::Callback(RunJournal& report) {
    if (Full(report))
        return;
    const auto level = static_cast<TesselDll::HookReport::Level>(
        m_In.ConsumeBool() ? m_In.ConsumeIntegralInRange(-1, 3)
                           : m_In.ConsumeIntegral<std::int32_t>());
    // One call in eight passes a null text, which must be recorded as an empty message.
    const bool null = m_In.ConsumeIntegralInRange(0, 7) == 0;
    const std::string text = Text();
    ReportState expected = StateOf(report);
    // The callback is called directly, so the hook plays no part. Any level other than these two,
    // out-of-range values included, must change nothing.
    if (level == TesselDll::HookReport::LEVEL_WARNING ||
        level == TesselDll::HookReport::LEVEL_ERROR)
        ExpectAddMsg(expected, null ? "" : text.c_str(),
                     level == TesselDll::HookReport::LEVEL_ERROR ? LogItem::FATAL
                                                                 : LogItem::WARNING,
                     LogItem::UNKNOWN);
    report.TesselDllReportCallback(level, null ? nullptr : text.c_str());
    FUZZ_CHECK_NO_FAULT(FirstDifference(expected, StateOf(report)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Declared after the provider it refers to and therefore destroyed first. Its destructor
    // clears all reports before the next input, whose Run begins by checking that none is active.
    ReportOps ops(input);
    ops.Run();
    return 0;
}
