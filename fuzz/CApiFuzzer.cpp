// Fuzz target: sequences of C interface calls decoded from the input, with
// any arguments: null handles, texts and out-parameters, indices that name
// nothing, any 32-bit type, status, saved state and depth, buffers of any
// size.
//
// Up to three reports and two exports live at a time. The target keeps, for
// each report, the state the reference model (tests/oracle) predicts from the
// calls made so far. After each call it checks the status the call returned
// and its out-parameters against the model, then every live report twice:
// all that the C interface shows of it (count, cursor, every record) and its
// full state behind the handle; every live export must still hold the
// records it was built with, and the active report must be the one the calls
// named.
//
// Journals go to files in a folder of the process's own (on /dev/shm where
// there is one, so that syncing stays cheap); a journal that is loaded must
// give back the state of its report when it was stopped, or the state it has
// now while it is still written.
//
// The calls are a table of operations (kOperations): a new rj_ function gets
// a member function and a row.
#include "FuzzCheck.h"
#include "capi/detail/Handle.h"
#include "oracle/ReportModel.h"
#include "tessel/TesselDll.h"
#include "views/RunDiff.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns the input bytes into a run of C interface calls and checks each one against a predicted
// state. LLVMFuzzerTestOneInput makes a CApiOps, whose Run picks a row of kOperations again and
// again; the chosen member function decodes its arguments, makes the call, checks the result and
// brings the prediction up to date. CheckAll follows at once, so an operation has to leave the
// slots, the journal table and m_Active in step with the library before it returns. Reports change
// slots through Replace, which keeps these three consistent.
const int kReports = 3;
const int kExports = 2;
const int kMaxItems = 160; // additions stop here, so that each input stays quick
const int kJournalFiles = 3;

// A null handle marks an empty slot. Replace is the one place that assigns the handle, and it also
// resets both flags, so a caller that wants isOMVersion set has to do so after Replace.
struct ReportSlot {
    rj_report* handle = nullptr;
    ReportState expected;
    bool hooked = false;
    // An OM version's items keep the times of the items they were made from.
    bool isOMVersion = false;
};

// A journal file the calls made: which report writes it, or what it held
// when its journal stopped.
struct JournalFile {
    // Goes from false to true once per input and stays so: the file remains on disk after its
    // journal stops, and a second start on the same path must be refused.
    bool exists = false;
    // Set while a report still writes the file. The expected content is then the writer's live
    // state; once this is null, it is `frozen` and frozenIsOMVersion that count.
    const rj_report* writer = nullptr;
    ReportState frozen;
    bool frozenIsOMVersion = false;
};

// The folder the journals go to, made once per process and removed at exit.
// It is never destroyed, so that the exit handler can still name it.
const std::string& JournalFolder() {
    // The static is initialised on the first call and then only read, so one folder serves every
    // input of the process.
    static const std::string* const folder = [] {
        std::string pattern = (std::filesystem::is_directory("/dev/shm")
                                   ? std::string("/dev/shm")
                                   : std::filesystem::temp_directory_path().string()) +
                              "/rj-capi-fuzz-XXXXXX";
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and `pattern` holds
        // the real folder name afterwards.
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        // The handler calls JournalFolder() again, which works because it runs at exit, after the
        // static has been initialised, and because the string is a heap object that is not
        // deleted.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(JournalFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

// The file the exchange formats go to.
std::string JsonPath() {
    // One path is shared by WriteAndReadJson, WriteFormat and Diff. Each of them finishes with the
    // file before it returns, so they do not disturb each other.
    return JournalFolder() + "/export.out";
}

std::string JournalPath(int file) {
    return JournalFolder() + "/journal-" + std::to_string(file);
}

struct ExportSlot {
    rj_export* handle = nullptr;
    ExportState expected;
};

// A text argument: null, or the bytes up to the first NUL of what the input
// gave, as a C caller's string.
struct TextArgument {
    bool null;
    std::string bytes; // NUL bytes included; the call sees them up to the first

    // The pointer belongs to `bytes`, so the TextArgument has to outlive the call that gets it.
    const char* Get() const { return null ? nullptr : bytes.c_str(); }
    // Going through c_str() cuts the text at its first NUL: the five bytes a, b, NUL, c, d are
    // seen as "ab". The model has to be given this form, not `bytes`.
    std::string Seen() const { return bytes.c_str(); }
};

// Turns the std::logic_error of GetActive into a null pointer, so that "no active report" can be
// compared with m_Active like any other value.
RunJournal* ActiveOrNull() {
    try {
        return &RunJournal::GetActive();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

// The report is a member of the handle, so this is an address inside it. The handle must not be
// null, and the result identifies the report only until that handle is destroyed.
const RunJournal* ReportBehind(const rj_report* handle) {
    return &handle->m_Report;
}

// A reader with one required out-parameter: refused with nothing written when
// the report or the out-parameter is null, else RJ_OK and `expected`.
void CheckReader(rj_status (*read)(const rj_report*, std::int32_t*), const rj_report* handle,
                 bool withOut, std::int32_t expected) {
    // The start value must differ from the right answer, or a reader that wrote nothing could
    // pass. INT32_MIN serves unless it is itself the expected value; then INT32_MAX does.
    const std::int32_t untouched = expected == INT32_MIN ? INT32_MAX : INT32_MIN;
    std::int32_t value = untouched;
    const rj_status result = read(handle, withOut ? &value : nullptr);
    if (handle == nullptr || !withOut) {
        FUZZ_CHECK(result == RJ_BAD_ARGUMENT && value == untouched);
        return;
    }
    FUZZ_CHECK(result == RJ_OK && value == expected);
}

// Compares raw bytes, padding included. RecordState therefore has to match rj_record in layout
// over the whole of sizeof(rj_record), and both sides need the same padding bytes.
bool SameRecord(const RecordState& expected, const rj_record& actual) {
    return std::memcmp(&expected, &actual, sizeof actual) == 0;
}

// Holds the predicted state for one input and the operations that change it. It lives for a single
// LLVMFuzzerTestOneInput call, and its destructor gives back the reports and exports still held.
class CApiOps {
public:
    explicit CApiOps(FuzzedDataProvider& input) : m_In(input) {
        // Each input starts with no journal files.
        for (int file = 0; file < kJournalFiles; ++file)
            std::remove(JournalPath(file).c_str());
    }
    ~CApiOps();
    void Run();

    // One per row of kOperations.
    void Create();
    void Destroy();
    void AddItem();
    void OpenItem();
    void CloseItem();
    void Clear();
    void Message();
    void ItemCount();
    void CurrentIndex();
    void Refresh();
    void GetRecord();
    void GetDescr();
    void TextForm();
    void ItemTimes();
    void Hook();
    void CompanionReport();
    void BuildExport();
    void ReleaseExport();
    void OMVersion();
    void Names();
    void StartJournal();
    void StopJournal();
    void SyncJournal();
    void JournalError();
    void LoadJournal();
    void WriteAndReadJson();
    void WriteFormat();
    void Diff();

private:
    // The journal `report` writes, if any, is stopped: its file keeps the
    // report's state as it is now.
    void FreezeJournalOf(const ReportSlot& slot);
    void CheckAll();
    void TextFormAlloc(rj_report* handle, std::int32_t idx, LogItem::Status minStatus,
                       std::int32_t depth, bool valid, bool tooLong, const std::string& expected);
    void CheckThroughC(const ReportSlot& slot);
    void CheckExport(const ExportSlot& slot);

    // Input decoding.
    TextArgument Text();
    std::int32_t AnyValue(int low, int high);
    // The slot gives the item count from which the likely range is worked out.
    std::int32_t AnyIndex(const ReportSlot& slot);
    // True for one value in sixteen. When the input has run out, ConsumeIntegralInRange returns
    // its low bound, so this is then true and the last operation of an input tends to end in a
    // refused call.
    bool Null() { return m_In.ConsumeIntegralInRange(0, 15) == 0; }
    // May return an empty slot. Operations that need a report use LiveSlot; those that merely
    // store one take this.
    ReportSlot& AnySlot() { return m_Reports[m_In.ConsumeIntegralInRange(0, kReports - 1)]; }
    // A slot that holds a report, made by rj_report_create when it held none.
    ReportSlot& LiveSlot();
    // Asked before a call that adds items, so a full slot makes the operation return without a
    // call. At 160 predicted items the answer is true.
    bool Full(const ReportSlot& slot) const {
        return slot.expected.items.size() >= static_cast<std::size_t>(kMaxItems);
    }
    // The handle a call gets: sometimes null instead of the slot's report.
    rj_report* HandleOf(ReportSlot& slot) { return Null() ? nullptr : slot.handle; }
    // Puts `handle`, which may be null, into the slot in place of the report it held. `expected`
    // is taken by value, so it stays intact when it was copied from the same slot.
    void Replace(ReportSlot& slot, rj_report* handle, ReportState expected);

    // Checks that a call with a null report or a missing required pointer
    // was refused; every such call changes nothing, which CheckAll sees.
    static void ExpectRefused(rj_status status) { FUZZ_CHECK(status == RJ_BAD_ARGUMENT); }

    FuzzedDataProvider& m_In;
    ReportSlot m_Reports[kReports];
    ExportSlot m_Exports[kExports];
    JournalFile m_Journals[kJournalFiles];
    // The report the library should hold as active, or null. It is compared by address and must be
    // cleared when that report is destroyed.
    ActiveReport m_Active = nullptr;
};

struct Operation {
    const char* name;
    void (CApiOps::*run)();
};

// Run picks a row by its position, so inserting, removing or moving a row changes what an already
// stored input does.
const Operation kOperations[] = {
    {"rj_report_create", &CApiOps::Create},
    {"rj_report_destroy", &CApiOps::Destroy},
    {"rj_report_add_item", &CApiOps::AddItem},
    {"rj_report_open_item", &CApiOps::OpenItem},
    {"rj_report_close_item", &CApiOps::CloseItem},
    {"rj_report_clear", &CApiOps::Clear},
    {"rj_report_info, rj_report_warning, rj_report_error", &CApiOps::Message},
    {"rj_report_item_count", &CApiOps::ItemCount},
    {"rj_report_current_index", &CApiOps::CurrentIndex},
    {"rj_report_refresh", &CApiOps::Refresh},
    {"rj_report_get_record", &CApiOps::GetRecord},
    {"rj_report_get_descr", &CApiOps::GetDescr},
    {"rj_report_text_form, rj_report_text_form_alloc, rj_text_free", &CApiOps::TextForm},
    {"rj_item_times", &CApiOps::ItemTimes},
    {"rj_report_hook_tessel, rj_report_unhook_tessel", &CApiOps::Hook},
    {"the companion library reporting", &CApiOps::CompanionReport},
    {"rj_export_build", &CApiOps::BuildExport},
    {"rj_export_release", &CApiOps::ReleaseExport},
    {"rj_report_om_version", &CApiOps::OMVersion},
    {"rj_status_string, rj_*_name, rj_version", &CApiOps::Names},
    {"rj_report_start_journal", &CApiOps::StartJournal},
    {"rj_report_stop_journal", &CApiOps::StopJournal},
    {"rj_report_sync_journal", &CApiOps::SyncJournal},
    {"rj_report_journal_error", &CApiOps::JournalError},
    {"rj_journal_load", &CApiOps::LoadJournal},
    {"rj_report_write_path, rj_report_read_json", &CApiOps::WriteAndReadJson},
    {"rj_report_write", &CApiOps::WriteFormat},
    {"rj_diff_default_options, rj_diff_reports, rj_diff_count, rj_diff_get, "
     "rj_diff_get_linked, rj_diff_node, rj_diff_node_path_text, rj_diff_write, rj_diff_release",
     &CApiOps::Diff},
};
// Worked out from the table, so a new row can be drawn without changing anything else.
const int kOperationCount = static_cast<int>(sizeof kOperations / sizeof kOperations[0]);

// Empty slots are passed on as null, for which both release calls must return RJ_OK. Journal files
// stay on disk here; the constructor for the next input removes them.
CApiOps::~CApiOps() {
    for (ReportSlot& slot : m_Reports)
        FUZZ_CHECK(rj_report_destroy(slot.handle) == RJ_OK);
    for (ExportSlot& slot : m_Exports)
        FUZZ_CHECK(rj_export_release(slot.handle) == RJ_OK);
}

void CApiOps::Run() {
    // The active report of an earlier input is gone: every report was destroyed.
    FUZZ_CHECK(ActiveOrNull() == nullptr);
    // Drawing the row takes at least one byte, so the loop ends even if the operation itself reads
    // nothing from the input.
    while (m_In.remaining_bytes() > 0) {
        const Operation& op = kOperations[m_In.ConsumeIntegralInRange(0, kOperationCount - 1)];
        (this->*op.run)();
        CheckAll();
    }
}

// Every slot is looked at, not just the one the last operation used, so a call that changes a
// report it was not given is noticed too.
void CApiOps::CheckAll() {
    for (const ReportSlot& slot : m_Reports) {
        if (slot.handle == nullptr)
            continue;
        // Goes behind the handle to the C++ object, which lets the model be compared with state
        // the C calls do not show.
        RunJournal& report = slot.handle->m_Report;
        FUZZ_CHECK_NO_FAULT(FirstDifference(slot.expected, StateOf(report)));
        FUZZ_CHECK_NO_FAULT(BrokenInvariant(report));
        CheckThroughC(slot);
    }
    for (const ExportSlot& slot : m_Exports)
        CheckExport(slot);
    // Needed after every operation, because making, clearing, opening an item in or destroying a
    // report can each change which one is active.
    FUZZ_CHECK(ActiveOrNull() == m_Active);
}

void CApiOps::CheckThroughC(const ReportSlot& slot) {
    const ReportState& expected = slot.expected;
    // Start values that no right answer equals: a count is at least 0, and a cursor is at least
    // -1, where -1 stands for the root.
    std::int32_t count = -1, cursor = -2;
    FUZZ_CHECK(rj_report_item_count(slot.handle, &count) == RJ_OK);
    FUZZ_CHECK(count == static_cast<std::int32_t>(expected.items.size()));
    FUZZ_CHECK(rj_report_current_index(slot.handle, &cursor) == RJ_OK);
    FUZZ_CHECK(cursor == expected.cursor);
    // Starts at the root, so a report with 3 items gives four records, for -1, 0, 1 and 2.
    for (std::int32_t idx = -1; idx < count; ++idx) {
        rj_record record;
        FUZZ_CHECK(rj_report_get_record(slot.handle, idx, &record) == RJ_OK);
        FUZZ_CHECK(SameRecord(RecordOf(expected.At(idx)), record));
    }
}

void CApiOps::CheckExport(const ExportSlot& slot) {
    if (slot.handle == nullptr)
        return;
    const rj_export& exp = *slot.handle;
    // The export stores success as an integer that must be exactly 1 or 0, not just non-zero.
    FUZZ_CHECK(exp.m_Success == (slot.expected.success ? 1 : 0));
    // Compared before the loop, which indexes m_pItems by the expected count.
    FUZZ_CHECK(exp.m_ItemCount == static_cast<std::int32_t>(slot.expected.records.size()));
    for (std::size_t k = 0; k < slot.expected.records.size(); ++k)
        FUZZ_CHECK(SameRecord(slot.expected.records[k], exp.m_pItems[k]));
}

// One draw in eight allows up to 300 bytes, the others up to 24. The length is an upper bound,
// since ConsumeBytesAsString returns fewer bytes when the input runs short. A null text also has
// empty `bytes`, which callers that must not pass null make use of.
TextArgument CApiOps::Text() {
    if (Null())
        return {true, ""};
    // Mostly short texts, some longer than every limit; any bytes, NUL included.
    const std::size_t length = m_In.ConsumeIntegralInRange<std::size_t>(0, 7) == 0
                                   ? m_In.ConsumeIntegralInRange<std::size_t>(0, 300)
                                   : m_In.ConsumeIntegralInRange<std::size_t>(0, 24);
    return {false, m_In.ConsumeBytesAsString(length)};
}

// Half of the draws stay in the window the caller names, the rest take any 32-bit value. Callers
// choose windows that reach past the valid values, such as -1 to 3 for a status, so that near
// misses come up often.
std::int32_t CApiOps::AnyValue(int low, int high) {
    return m_In.ConsumeBool() ? m_In.ConsumeIntegralInRange(low, high)
                              : m_In.ConsumeIntegral<std::int32_t>();
}

// Seven draws in eight lie from -2 to the item count. With 5 items the valid indices are -1 to 4
// and the draw covers -2 to 5, so the nearest bad index on either side is reached. The eighth
// takes any 32-bit value.
std::int32_t CApiOps::AnyIndex(const ReportSlot& slot) {
    const int count = static_cast<int>(slot.expected.items.size());
    return m_In.ConsumeIntegralInRange(0, 7) == 0 ? m_In.ConsumeIntegral<std::int32_t>()
                                                  : m_In.ConsumeIntegralInRange(-2, count);
}

// An empty slot is filled here, but a report already in a slot is left alone. A second call in the
// same operation therefore cannot invalidate a handle taken after the first.
ReportSlot& CApiOps::LiveSlot() {
    ReportSlot& slot = AnySlot();
    if (slot.handle == nullptr) {
        // Takes `bytes` and not Get(), so a null draw becomes an empty description and the create
        // call below has to succeed.
        const std::string descr = Text().bytes;
        rj_report* handle = nullptr;
        FUZZ_CHECK(rj_report_create(descr.c_str(), &handle) == RJ_OK && handle != nullptr);
        m_Active = ReportBehind(handle);
        Replace(slot, handle, EmptyReportState(ReportBehind(handle), descr.c_str()));
    }
    return slot;
}

// The order matters: the old report's address and state are needed to clear m_Active and freeze
// its journal, so both come before the handle is destroyed and the slot overwritten.
void CApiOps::Replace(ReportSlot& slot, rj_report* handle, ReportState expected) {
    // Clears m_Active only if the outgoing report is the active one. Callers that bring in a new
    // report set m_Active to it first, and that setting survives.
    if (slot.handle != nullptr && m_Active == ReportBehind(slot.handle))
        m_Active = nullptr;
    FreezeJournalOf(slot); // destroying a report stops its journal
    // An empty slot passes null here, which must return RJ_OK.
    FUZZ_CHECK(rj_report_destroy(slot.handle) == RJ_OK);
    slot.handle = handle;
    slot.expected = std::move(expected);
    // A report that has just been put into a slot is not hooked, whatever the one before it was.
    slot.hooked = false;
    slot.isOMVersion = false;
}

void CApiOps::Create() {
    ReportSlot& slot = AnySlot();
    const TextArgument descr = Text();
    const bool withOut = !Null();
    rj_report* handle = reinterpret_cast<rj_report*>(&slot); // must stay untouched on failure
    const rj_status status = rj_report_create(descr.Get(), withOut ? &handle : nullptr);
    // On refusal the slot keeps its old report, since Replace is not reached.
    if (descr.null || !withOut) {
        ExpectRefused(status);
        FUZZ_CHECK(handle == reinterpret_cast<rj_report*>(&slot));
        return;
    }
    FUZZ_CHECK(status == RJ_OK && handle != nullptr);
    // Both reports exist at this point, so their addresses differ and Replace will not clear the
    // value set here.
    m_Active = ReportBehind(handle);
    Replace(slot, handle, EmptyReportState(ReportBehind(handle), descr.Seen()));
}

void CApiOps::Destroy() {
    if (Null()) {
        FUZZ_CHECK(rj_report_destroy(nullptr) == RJ_OK);
        return;
    }
    // The slot may be empty already; Replace then destroys null and leaves it empty.
    Replace(AnySlot(), nullptr, ReportState{});
}

void CApiOps::AddItem() {
    ReportSlot& slot = LiveSlot();
    if (Full(slot))
        return;
    rj_report* handle = HandleOf(slot);
    const std::int32_t parentIdx = AnyIndex(slot);
    const TextArgument descr = Text();
    const auto type = static_cast<LogItem::Type>(AnyValue(-1, 14));
    const auto status = static_cast<LogItem::Status>(AnyValue(-1, 3));
    const auto saved = static_cast<LogItem::Saved>(AnyValue(-1, 3));
    const bool withOut = m_In.ConsumeBool();
    // No index is INT32_MIN, so this value shows whether the call wrote to the out-parameter.
    std::int32_t idx = INT32_MIN;
    const rj_status result = rj_report_add_item(handle, parentIdx, descr.Get(), type, status, saved,
                                                withOut ? &idx : nullptr);
    // Null arguments come before a bad index: a call with both must return RJ_BAD_ARGUMENT.
    if (handle == nullptr || descr.null)
        return ExpectRefused(result);
    // A parent that names no item is refused on every path, the shortening
    // one included, so that a refused call adds nothing.
    if (parentIdx < -1 || parentIdx >= static_cast<std::int32_t>(slot.expected.items.size())) {
        FUZZ_CHECK(result == RJ_BAD_INDEX && idx == INT32_MIN);
        return;
    }
    // Adds the item to the model and returns the index the library should give it. m_Active is
    // passed along because an item that takes the shortening route can change the active report.
    const int expectedIdx =
        ExpectAddItem(slot.expected, m_Active, parentIdx, descr.Seen(), type, status, saved);
    FUZZ_CHECK(result == RJ_OK);
    FUZZ_CHECK(idx == (withOut ? expectedIdx : INT32_MIN));
}

// The new item goes under the item at the cursor and becomes the cursor itself. With the cursor at
// 2 and 5 items present, the new item might be index 5 with parent 2, and the cursor then moves to
// 5. Unlike AddItem there is no index to refuse.
void CApiOps::OpenItem() {
    ReportSlot& slot = LiveSlot();
    if (Full(slot))
        return;
    rj_report* handle = HandleOf(slot);
    const TextArgument descr = Text();
    const auto type = static_cast<LogItem::Type>(AnyValue(-1, 14));
    const auto status = static_cast<LogItem::Status>(AnyValue(-1, 3));
    const auto saved = static_cast<LogItem::Saved>(AnyValue(-1, 3));
    const bool withOut = m_In.ConsumeBool();
    std::int32_t idx = INT32_MIN;
    const rj_status result =
        rj_report_open_item(handle, descr.Get(), type, status, saved, withOut ? &idx : nullptr);
    if (handle == nullptr || descr.null)
        return ExpectRefused(result);
    // Uses the cursor as the parent, so it has to run before the cursor is moved to the new item.
    const int expectedIdx = ExpectAddItem(slot.expected, m_Active, slot.expected.cursor,
                                          descr.Seen(), type, status, saved);
    slot.expected.cursor = expectedIdx;
    // Opening an item makes the report active on every successful call, so this is set whatever
    // ExpectAddItem did.
    m_Active = ReportBehind(slot.handle);
    FUZZ_CHECK(result == RJ_OK);
    FUZZ_CHECK(idx == (withOut ? expectedIdx : INT32_MIN));
}

void CApiOps::CloseItem() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const bool withOut = m_In.ConsumeBool();
    // The call writes 0 or 1, so -1 shows that nothing was written.
    std::int32_t closed = -1;
    const rj_status result = rj_report_close_item(handle, withOut ? &closed : nullptr);
    if (handle == nullptr)
        return ExpectRefused(result);
    // Read before the cursor moves. Closing an item whose parent is the root sets the cursor to
    // -1, and reading it later would make that look like nothing was open.
    const bool wasOpen = slot.expected.cursor != -1;
    if (wasOpen)
        slot.expected.cursor = slot.expected.At(slot.expected.cursor).parentIdx;
    // Closing with no item open is not an error: the call still returns RJ_OK and reports 0
    // through `closed`.
    FUZZ_CHECK(result == RJ_OK);
    FUZZ_CHECK(closed == (withOut ? (wasOpen ? 1 : 0) : -1));
}

void CApiOps::Clear() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const rj_status result = rj_report_clear(handle);
    if (handle == nullptr)
        return ExpectRefused(result);
    FUZZ_CHECK(result == RJ_OK);
    // The items, the cursor and the root's two counts are reset; the rest of the root, its
    // description included, is expected to stay. The journal table is not touched, so a journal in
    // progress goes on.
    slot.expected.items.clear();
    slot.expected.cursor = -1;
    slot.expected.root.errorCount = slot.expected.root.warningCount = 0;
    // Clearing makes the report active, even if another one was before.
    m_Active = ReportBehind(slot.handle);
}

void CApiOps::Message() {
    ReportSlot& slot = LiveSlot();
    if (Full(slot))
        return;
    rj_report* handle = HandleOf(slot);
    const TextArgument text = Text();
    const auto type = static_cast<LogItem::Type>(AnyValue(-1, 14));
    rj_status (*const calls[])(rj_report*, const char*,
                               std::int32_t) = {rj_report_info, rj_report_warning, rj_report_error};
    // Runs parallel to `calls`: position 0 is info, 1 warning and 2 error. Both arrays must keep
    // the same order, since `which` indexes them both.
    const LogItem::Status statuses[] = {LogItem::INFO, LogItem::WARNING, LogItem::FATAL};
    const int which = m_In.ConsumeIntegralInRange(0, 2);
    const rj_status result = calls[which](handle, text.Get(), type);
    if (handle == nullptr || text.null)
        return ExpectRefused(result);
    FUZZ_CHECK(result == RJ_OK);
    // Takes no m_Active: a message is expected to leave the active report as it was.
    ExpectAddMsg(slot.expected, text.Seen(), statuses[which], type);
}

void CApiOps::ItemCount() {
    ReportSlot& slot = LiveSlot();
    CheckReader(rj_report_item_count, HandleOf(slot), !Null(),
                static_cast<std::int32_t>(slot.expected.items.size()));
}

void CApiOps::CurrentIndex() {
    ReportSlot& slot = LiveSlot();
    CheckReader(rj_report_current_index, HandleOf(slot), !Null(), slot.expected.cursor);
}

void CApiOps::Refresh() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const std::int32_t idx = AnyIndex(slot);
    const rj_status result = rj_report_refresh(handle, idx);
    if (handle == nullptr)
        return ExpectRefused(result);
    // Index -1 is accepted and refreshes the root, so only values below it or from the item count
    // upwards are refused.
    if (idx < -1 || idx >= static_cast<std::int32_t>(slot.expected.items.size())) {
        FUZZ_CHECK(result == RJ_BAD_INDEX);
        return;
    }
    FUZZ_CHECK(result == RJ_OK);
    ExpectRefresh(slot.expected, slot.expected.At(idx), idx);
}

void CApiOps::GetRecord() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const std::int32_t idx = AnyIndex(slot);
    const bool withOut = !Null();
    rj_record record;
    // A fixed pattern in every byte makes any partial write visible.
    std::memset(&record, 0xA5, sizeof record);
    rj_record untouched;
    // memcpy copies padding too, which plain assignment need not do; the memcmp at the end
    // compares all bytes.
    std::memcpy(&untouched, &record, sizeof record);
    const rj_status result = rj_report_get_record(handle, idx, withOut ? &record : nullptr);
    if (handle == nullptr || !withOut) {
        ExpectRefused(result);
    } else if (idx < -1 || idx >= static_cast<std::int32_t>(slot.expected.items.size())) {
        FUZZ_CHECK(result == RJ_BAD_INDEX);
    } else {
        FUZZ_CHECK(result == RJ_OK);
        FUZZ_CHECK(SameRecord(RecordOf(slot.expected.At(idx)), record));
        return;
    }
    // Reached by both kinds of refusal; the success branch has returned by then.
    FUZZ_CHECK(std::memcmp(&record, &untouched, sizeof record) == 0);
}

// The buffer protocol of rj_report_get_descr and rj_report_text_form: with a
// buffer of `bufferSize` bytes, `text` (which holds no NUL) comes back whole
// with its NUL, or RJ_BUFFER_TOO_SHORT leaves the buffer alone; the size
// needed is given either way.
void CheckCopyOut(const std::string& text, rj_status result, const std::vector<char>& buffer,
                  std::size_t bufferSize, std::size_t size) {
    // The size counts the NUL, so "abc" gives 4 and an empty text gives 1.
    FUZZ_CHECK(size == text.size() + 1);
    // For "abc", 3 bytes are too few and 4 are enough.
    if (bufferSize < text.size() + 1) {
        FUZZ_CHECK(result == RJ_BUFFER_TOO_SHORT);
        for (const char byte : buffer)
            FUZZ_CHECK(byte == 'x');
        return;
    }
    FUZZ_CHECK(result == RJ_OK);
    FUZZ_CHECK(std::memcmp(buffer.data(), text.c_str(), text.size() + 1) == 0);
    // Bytes behind the NUL must keep their 'x', so a call that clears or fills the rest of the
    // buffer fails here.
    for (std::size_t i = text.size() + 1; i < buffer.size(); ++i)
        FUZZ_CHECK(buffer[i] == 'x');
}

void CApiOps::GetDescr() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const std::int32_t idx = AnyIndex(slot);
    const bool valid = idx >= -1 && idx < static_cast<std::int32_t>(slot.expected.items.size());
    // A bad index has no description; the empty string just keeps the buffer size drawn below
    // small.
    const std::string descr = valid ? slot.expected.At(idx).descr : std::string();
    // No buffer, or one a little shorter or longer than the description needs.
    const bool withBuffer = m_In.ConsumeBool();
    // For "abc", which needs 4 bytes, this draws 0 to 6, so sizes just under, equal to and above
    // the need come up often.
    const std::size_t bufferSize = m_In.ConsumeIntegralInRange<std::size_t>(0, descr.size() + 3);
    std::vector<char> buffer(withBuffer ? bufferSize : 0, 'x');
    const bool withOut = !Null();
    // Marks the size as unwritten. It is compared only after a refusal, so a description that
    // really needs 7 bytes causes no confusion.
    std::size_t size = 7;
    const rj_status result =
        rj_report_get_descr(handle, idx, withBuffer ? buffer.data() : nullptr,
                            withBuffer ? bufferSize : (Null() ? 1 : 0), withOut ? &size : nullptr);
    // A call without a buffer passes size 0 or, now and then, 1. The size drawn is not kept, so
    // RJ_BAD_ARGUMENT is accepted for either, provided the size output is untouched.
    if (handle == nullptr || !withOut || (!withBuffer && result == RJ_BAD_ARGUMENT)) {
        ExpectRefused(result);
        FUZZ_CHECK(size == 7);
        return;
    }
    if (!valid) {
        FUZZ_CHECK(result == RJ_BAD_INDEX && size == 7);
        return;
    }
    // Without a buffer the size counts as 0, which is below any need, so the expected answer is
    // RJ_BUFFER_TOO_SHORT together with the size: the way a caller asks how much to allocate.
    CheckCopyOut(descr, result, buffer, withBuffer ? bufferSize : 0, size);
}

void CApiOps::TextForm() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const std::int32_t idx = AnyIndex(slot);
    const auto minStatus = static_cast<LogItem::Status>(AnyValue(-1, 3));
    // Mostly small depths; some so deep that the item's line alone would be
    // longer than the library can hold (more than INT_MAX / 4 levels).
    const std::int32_t depth =
        m_In.ConsumeIntegralInRange(0, 7) == 0
            ? m_In.ConsumeIntegralInRange<std::int32_t>(INT32_MAX / 4 + 1, INT32_MAX)
            : m_In.ConsumeIntegralInRange<std::int32_t>(m_In.ConsumeBool() ? INT32_MIN : -3, 6);
    const bool valid = idx >= -1 && idx < static_cast<std::int32_t>(slot.expected.items.size());
    // Depth alone does not make the text too long: the item must also reach minStatus, or its line
    // is not written at all.
    const bool tooLong =
        valid && depth > INT32_MAX / 4 && slot.expected.At(idx).status >= minStatus;
    // Not worked out for a text that is too long, since the model would have to build that huge
    // line itself.
    const std::string text =
        valid && !tooLong
            ? ExpectTextForm(slot.expected, slot.expected.At(idx), idx, minStatus, depth)
            : std::string();
    // Both ways of getting the text share the arguments and the expected text; the input decides
    // which one this call tests.
    if (m_In.ConsumeBool())
        return TextFormAlloc(handle, idx, minStatus, depth, valid, tooLong, text);
    const bool withBuffer = m_In.ConsumeBool();
    const std::size_t bufferSize = m_In.ConsumeIntegralInRange<std::size_t>(0, text.size() + 3);
    std::vector<char> buffer(withBuffer ? bufferSize : 0, 'x');
    const bool withOut = !Null();
    std::size_t size = 7;
    const rj_status result =
        rj_report_text_form(handle, idx, minStatus, depth, withBuffer ? buffer.data() : nullptr,
                            withBuffer ? bufferSize : (Null() ? 1 : 0), withOut ? &size : nullptr);
    if (handle == nullptr || !withOut || (!withBuffer && result == RJ_BAD_ARGUMENT)) {
        ExpectRefused(result);
        FUZZ_CHECK(size == 7);
        return;
    }
    if (!valid || tooLong) {
        // tooLong implies a valid index, so `valid` alone tells the two refusals apart.
        FUZZ_CHECK(result == (valid ? RJ_OUT_OF_MEMORY : RJ_BAD_INDEX) && size == 7);
        for (const char byte : buffer)
            FUZZ_CHECK(byte == 'x');
        return;
    }
    CheckCopyOut(text, result, buffer, withBuffer ? bufferSize : 0, size);
}

// The one-call text form: the same text as the buffer protocol's, in memory
// of the library's own, or the outputs untouched.
void CApiOps::TextFormAlloc(rj_report* handle, std::int32_t idx, LogItem::Status minStatus,
                            std::int32_t depth, bool valid, bool tooLong,
                            const std::string& expected) {
    // `text` points at a local to begin with, an address the library cannot hand out, so an
    // unwritten output is recognised even if it is not null.
    char untouched = 'x';
    char* text = &untouched;
    std::size_t length = 7;
    const bool withText = !Null(), withLength = !Null();
    const rj_status result = rj_report_text_form_alloc(
        handle, idx, minStatus, depth, withText ? &text : nullptr, withLength ? &length : nullptr);
    if (handle == nullptr || !withText || !withLength) {
        ExpectRefused(result);
        FUZZ_CHECK(text == &untouched && length == 7);
        return;
    }
    if (!valid || tooLong) {
        FUZZ_CHECK(result == (valid ? RJ_OUT_OF_MEMORY : RJ_BAD_INDEX));
        FUZZ_CHECK(text == &untouched && length == 7);
        return;
    }
    // The length leaves out the NUL, unlike the size of the buffer protocol: "abc" gives 3 here
    // and 4 there. That is why text[length] has to be the NUL.
    FUZZ_CHECK(result == RJ_OK && text[length] == '\0');
    FUZZ_CHECK(std::string(text, length) == expected);
    // The memory is the library's, so it goes back through rj_text_free and not free().
    FUZZ_CHECK(rj_text_free(text) == RJ_OK);
}

void CApiOps::ItemTimes() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const std::int32_t idx = AnyIndex(slot);
    const bool withBegin = !Null(), withEnd = !Null();
    // -1 is a real answer for an end time, so INT64_MIN marks the outputs as unwritten.
    std::int64_t begin = INT64_MIN, end = INT64_MIN;
    const rj_status result =
        rj_item_times(handle, idx, withBegin ? &begin : nullptr, withEnd ? &end : nullptr);
    const bool valid = idx >= -1 && idx < static_cast<std::int32_t>(slot.expected.items.size());
    // Both out-parameters are required, and a null one is reported before a bad index.
    if (handle == nullptr || !withBegin || !withEnd) {
        ExpectRefused(result);
    } else if (!valid) {
        FUZZ_CHECK(result == RJ_BAD_INDEX);
    } else {
        FUZZ_CHECK(result == RJ_OK);
        FUZZ_CHECK(begin > 0);
        // The root never ends; the open item has not ended yet.
        if (idx == -1 || (idx == slot.expected.cursor && !slot.isOMVersion))
            FUZZ_CHECK(end == -1);
        return;
    }
    // A refused call must leave both times alone, including the one whose pointer was valid.
    FUZZ_CHECK(begin == INT64_MIN && end == INT64_MIN);
}

void CApiOps::Hook() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const bool hook = m_In.ConsumeBool();
    // Chosen without looking at slot.hooked, so hooking a hooked report and unhooking one that is
    // not hooked must return RJ_OK too. As the flag is a bool, a report hooked twice is still
    // expected to get each message once.
    const rj_status result = hook ? rj_report_hook_tessel(handle) : rj_report_unhook_tessel(handle);
    if (handle == nullptr)
        return ExpectRefused(result);
    FUZZ_CHECK(result == RJ_OK);
    slot.hooked = hook;
}

void CApiOps::CompanionReport() {
    const auto level = static_cast<TesselDll::HookReport::Level>(m_In.ConsumeIntegralInRange(0, 3));
    const std::string text = Text().bytes;
    // One companion report reaches every hooked slot, so all of them are checked for room before
    // any model is changed.
    for (const ReportSlot& slot : m_Reports) {
        if (slot.handle != nullptr && slot.hooked && Full(slot))
            return;
    }
    for (ReportSlot& slot : m_Reports) {
        // Levels up to LEVEL_ERROR add a message, FATAL for LEVEL_ERROR and WARNING for the rest.
        // Higher levels are still sent below and must leave the reports unchanged.
        if (slot.handle != nullptr && slot.hooked && level <= TesselDll::HookReport::LEVEL_ERROR)
            ExpectAddMsg(slot.expected, text.c_str(),
                         level == TesselDll::HookReport::LEVEL_ERROR ? LogItem::FATAL
                                                                     : LogItem::WARNING,
                         LogItem::UNKNOWN);
    }
    // The models are updated before this call. That is fine because nothing compares them until
    // CheckAll runs after both.
    TesselDll::Report(level, text.c_str());
}

void CApiOps::BuildExport() {
    ReportSlot& slot = LiveSlot();
    ExportSlot& target = m_Exports[m_In.ConsumeIntegralInRange(0, kExports - 1)];
    rj_report* handle = HandleOf(slot);
    const bool withOut = !Null();
    rj_export* exp = nullptr;
    const rj_status result = rj_export_build(handle, withOut ? &exp : nullptr);
    if (handle == nullptr || !withOut) {
        ExpectRefused(result);
        FUZZ_CHECK(exp == nullptr);
        return;
    }
    FUZZ_CHECK(result == RJ_OK && exp != nullptr);
    // The old export of this slot, or null, is released once the new one has been made, so a
    // refused call keeps the old one in place.
    FUZZ_CHECK(rj_export_release(target.handle) == RJ_OK);
    target.handle = exp;
    // Worked out from the report as it is now and not updated later: the export must keep these
    // records even when the report changes or is destroyed.
    target.expected = ExpectExport(slot.expected);
}

void CApiOps::ReleaseExport() {
    if (Null()) {
        FUZZ_CHECK(rj_export_release(nullptr) == RJ_OK);
        return;
    }
    ExportSlot& slot = m_Exports[m_In.ConsumeIntegralInRange(0, kExports - 1)];
    FUZZ_CHECK(rj_export_release(slot.handle) == RJ_OK);
    // Makes CheckExport skip the slot and the destructor pass null instead of releasing the export
    // twice.
    slot.handle = nullptr;
}

void CApiOps::OMVersion() {
    ReportSlot& source = LiveSlot();
    // May be the same slot as `source`. The source's state is therefore read into `expected`
    // before Replace overwrites the slot.
    ReportSlot& target = AnySlot();
    rj_report* handle = HandleOf(source);
    const bool withOut = !Null();
    rj_report* om = nullptr;
    const rj_status result = rj_report_om_version(handle, withOut ? &om : nullptr);
    if (handle == nullptr || !withOut) {
        ExpectRefused(result);
        FUZZ_CHECK(om == nullptr);
        return;
    }
    FUZZ_CHECK(result == RJ_OK && om != nullptr);
    // The new report is made active as it is made, and again when an item
    // of the OM version takes the shortening route.
    m_Active = ReportBehind(om);
    ReportState expected = EmptyReportState(ReportBehind(om), "");
    ExpectOMVersion(source.expected, expected, m_Active);
    Replace(target, om, std::move(expected));
    // Has to follow Replace, which sets the flag to false.
    target.isOMVersion = true;
}

void CApiOps::Names() {
    // Indexed by the type's value, so the order must follow the enumeration. isType keeps other
    // values away from the array.
    static const char* const kTypeNames[] = {
        "UNKNOWN",    "ROOT", "ACTIVITY", "FILE",        "MODEL",  "STYLE",        "PIECE",
        "RULE_TABLE", "SIZE", "MESSAGE",  "NOTCH_TABLE", "MARKER", "DIGITIZE_DATA"};
    const std::int32_t value = AnyValue(-1, 14);
    const bool isType = value >= 0 && value <= LogItem::DIGITIZE_DATA;
    const auto type = static_cast<LogItem::Type>(value);
    FUZZ_CHECK(std::strcmp(rj_type_name(value), isType ? kTypeNames[value] : "") == 0);
    FUZZ_CHECK(std::strcmp(rj_text_form_type_name(value), ExpectTypeName(type)) == 0);
    FUZZ_CHECK(std::strcmp(rj_item_status_name(value),
                           ExpectStatusName(static_cast<LogItem::Status>(value))) == 0);
    // NONE is handled apart because the expected name here is "NONE", not what ExpectSavedName
    // gives for it.
    FUZZ_CHECK(std::strcmp(rj_saved_name(value),
                           value == LogItem::NONE
                               ? "NONE"
                               : ExpectSavedName(static_cast<LogItem::Saved>(value))) == 0);
    // Relies on the codes being consecutive, with RJ_BAD_DOCUMENT the last. A code added after it
    // has to move this bound, or its text will fail the check below.
    const bool isStatus = value >= RJ_OK && value <= RJ_BAD_DOCUMENT; // the codes listed
    FUZZ_CHECK((std::strcmp(rj_status_string(value), "unknown status") != 0) == isStatus);
    // "major.minor.patch.tweak".
    unsigned parts[4];
    char end = 0;
    FUZZ_CHECK(std::sscanf(rj_version(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2],
                           &parts[3], &end) == 4);
}

void CApiOps::FreezeJournalOf(const ReportSlot& slot) {
    for (JournalFile& file : m_Journals) {
        // The null test is needed because files without a writer also hold null, and an empty slot
        // would match them and overwrite their frozen state.
        if (slot.handle != nullptr && file.writer == slot.handle) {
            file.writer = nullptr;
            // A copy, since the slot's report may go on changing or be replaced after its journal
            // has stopped.
            file.frozen = slot.expected;
            file.frozenIsOMVersion = slot.isOMVersion;
        }
    }
}

void CApiOps::StartJournal() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const int file = m_In.ConsumeIntegralInRange(0, kJournalFiles - 1);
    const std::string path = JournalPath(file);
    const bool withPath = !Null(), withErrno = m_In.ConsumeBool();
    std::int32_t error = -1;
    const rj_status result = rj_report_start_journal(handle, withPath ? path.c_str() : nullptr,
                                                     withErrno ? &error : nullptr);
    // A null handle or path is refused before the file is looked at, so the errno output is not
    // checked on this path.
    if (handle == nullptr || !withPath)
        return ExpectRefused(result);
    // `exists` covers files whose journal has stopped as well as those still being written, this
    // report's own among them.
    if (m_Journals[file].exists) {
        // The file is never overwritten, and a journal the report had goes on.
        FUZZ_CHECK(result == RJ_IO_ERROR);
        FUZZ_CHECK(error == (withErrno ? EEXIST : -1));
        return;
    }
    FUZZ_CHECK(result == RJ_OK && error == -1);
    // A report writes one journal at a time, so starting another stops the previous one. This must
    // come before `writer` is set below, or the new file would be frozen at once as well.
    FreezeJournalOf(slot);
    m_Journals[file].exists = true;
    m_Journals[file].writer = slot.handle;
}

void CApiOps::StopJournal() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const rj_status result = rj_report_stop_journal(handle);
    if (handle == nullptr)
        return ExpectRefused(result);
    // Expected whether or not the report has a journal; without one, FreezeJournalOf finds no file
    // to freeze.
    FUZZ_CHECK(result == RJ_OK);
    FreezeJournalOf(slot);
}

void CApiOps::SyncJournal() {
    ReportSlot& slot = LiveSlot();
    rj_report* handle = HandleOf(slot);
    const rj_status result = rj_report_sync_journal(handle);
    if (handle == nullptr)
        return ExpectRefused(result);
    // Also expected when no journal is being written. Nothing in the model changes, so a loaded
    // file must give the same state with or without a sync.
    FUZZ_CHECK(result == RJ_OK);
}

void CApiOps::JournalError() {
    ReportSlot& slot = LiveSlot();
    // Journals here never fail to write.
    CheckReader(rj_report_journal_error, HandleOf(slot), !Null(), 0);
}

void CApiOps::LoadJournal() {
    const int file = m_In.ConsumeIntegralInRange(0, kJournalFiles - 1);
    const std::string path = JournalPath(file);
    ReportSlot& target = AnySlot();
    const bool withPath = !Null(), withInfo = m_In.ConsumeBool(), withOut = !Null();
    rj_journal_load_info info;
    std::memset(&info, 0, sizeof info);
    // The other members stay zero. These files are intact, so loading with salvage must give the
    // same result as loading without it.
    info.salvage = m_In.ConsumeBool() ? 1 : 0;
    rj_report* loaded = nullptr;
    const rj_status result = rj_journal_load(
        withPath ? path.c_str() : nullptr, withInfo ? &info : nullptr, withOut ? &loaded : nullptr);
    if (!withPath || !withOut) {
        ExpectRefused(result);
        FUZZ_CHECK(loaded == nullptr);
        return;
    }
    const JournalFile& journal = m_Journals[file];
    if (!journal.exists) {
        FUZZ_CHECK(result == RJ_IO_ERROR && loaded == nullptr);
        return;
    }
    FUZZ_CHECK(result == RJ_OK && loaded != nullptr);
    const ReportSlot* writer = nullptr;
    for (const ReportSlot& slot : m_Reports) {
        if (journal.writer != nullptr && slot.handle == journal.writer)
            writer = &slot;
    }
    // A file's writer must still sit in some slot, because Replace freezes the journal before the
    // handle goes away.
    FUZZ_CHECK((writer != nullptr) == (journal.writer != nullptr));
    // Copied here because `target` may be the writer's own slot, which Replace overwrites. The
    // same goes for the flag below.
    ReportState expected = writer != nullptr ? writer->expected : journal.frozen;
    const bool isOMVersion = writer != nullptr ? writer->isOMVersion : journal.frozenIsOMVersion;
    // The state was predicted for another report; this names the loaded one as the owner before
    // the two are compared.
    expected.OwnedBy(ReportBehind(loaded));
    if (withInfo) {
        // A journal still being written has no clean end yet, so 0 is expected while it has a
        // writer and 1 after it stopped.
        FUZZ_CHECK(info.ended_cleanly == (writer == nullptr ? 1 : 0));
        FUZZ_CHECK(info.damaged_offset == -1 && info.torn_bytes == 0 && info.records > 0);
        FUZZ_CHECK(std::strcmp(info.library_version, rj_version()) == 0);
    }
    // The rebuilt report is made active, as a report made from a
    // description is.
    m_Active = ReportBehind(loaded);
    Replace(target, loaded, std::move(expected));
    target.isOMVersion = isOMVersion;
}

void CApiOps::WriteAndReadJson() {
    ReportSlot& source = LiveSlot();
    ReportSlot& target = AnySlot();
    const std::string path = JsonPath();
    rj_report* handle = HandleOf(source);
    const rj_status written = rj_report_write_path(handle, RJ_FORMAT_JSON, nullptr, path.c_str());
    // Nothing was written, and the path may hold output from an earlier operation, so the file is
    // not read back.
    if (handle == nullptr) {
        ExpectRefused(written);
        return;
    }
    FUZZ_CHECK(written == RJ_OK);
    const bool withOut = !Null();
    rj_report* read = nullptr;
    const rj_status result = rj_report_read_json(path.c_str(), nullptr, withOut ? &read : nullptr);
    if (!withOut) {
        ExpectRefused(result);
        return;
    }
    // The same report again, every field, time and the cursor; made active
    // as a report made from a description is.
    FUZZ_CHECK(result == RJ_OK && read != nullptr);
    // Taken before Replace, since the source and target slots may be the same.
    ReportState expected = source.expected;
    const bool isOMVersion = source.isOMVersion;
    expected.OwnedBy(ReportBehind(read));
    m_Active = ReportBehind(read);
    Replace(target, read, std::move(expected));
    target.isOMVersion = isOMVersion;
}

void CApiOps::WriteFormat() {
    ReportSlot& source = LiveSlot();
    rj_report* handle = HandleOf(source);
    // Reaches one value past the last format, and the other half of the draws takes any 32-bit
    // value.
    const std::int32_t format = AnyValue(-1, RJ_FORMAT_TRACE + 1);
    const std::string path = JsonPath();
    FILE* file = Null() ? nullptr : std::fopen(path.c_str(), "wb");
    const rj_status result = rj_report_write(handle, format, nullptr, file);
    // The caller keeps ownership of the FILE and closes it whatever the call returned. Closing
    // also flushes, so a write that failed late shows up here.
    if (file != nullptr)
        FUZZ_CHECK(std::fclose(file) == 0);
    if (handle == nullptr || file == nullptr || format < RJ_FORMAT_JSON ||
        format > RJ_FORMAT_TRACE) {
        ExpectRefused(result);
        return;
    }
    FUZZ_CHECK(result == RJ_OK);
}

// Difference `index` through rj_diff_get_linked and its node is `whole` (from
// rj_diff_get; null where that refused the index), without its path text.
void CheckLinkedDifference(const rj_diff* diff, size_t index, const rj_difference* whole) {
    rj_difference linked;
    size_t node = 0;
    const rj_status got = rj_diff_get_linked(diff, index, &linked, &node);
    // Both calls must agree on which indices exist, including the one just past the end that Diff
    // asks for.
    FUZZ_CHECK(got == (whole != nullptr ? RJ_OK : RJ_BAD_INDEX));
    if (whole == nullptr)
        return;
    // The linked form leaves `path` null and gives a node instead; the text made from that node
    // must equal the path of the whole form.
    FUZZ_CHECK(linked.path == nullptr && linked.kind == whole->kind &&
               linked.regression == whole->regression &&
               std::strcmp(linked.message, whole->message) == 0);
    char* text = nullptr;
    size_t length = 0;
    FUZZ_CHECK(rj_diff_node_path_text(diff, node, &text, &length) == RJ_OK);
    FUZZ_CHECK(std::string(text, length) == whole->path);
    FUZZ_CHECK(rj_text_free(text) == RJ_OK);
    size_t steps = 0, depth = 0, parent = 0;
    // Asks for the number of steps alone; the outputs that describe a step are null.
    FUZZ_CHECK(rj_diff_path_step(diff, index, 0, &steps, nullptr, nullptr, nullptr) == RJ_OK);
    const rj_status read = rj_diff_node(diff, node, &parent, &depth, nullptr, nullptr, nullptr);
    // No steps means the difference concerns the report as a whole: its node is
    // RJ_DIFF_REPORT_NODE, which rj_diff_node refuses. Otherwise the node lies as deep as the path
    // has steps.
    FUZZ_CHECK(steps == 0 ? read == RJ_BAD_INDEX && node == RJ_DIFF_REPORT_NODE
                          : read == RJ_OK && depth == steps);
}

void CApiOps::Diff() {
    rj_diff_options defaults{};
    FUZZ_CHECK(rj_diff_default_options(nullptr) == RJ_BAD_ARGUMENT);
    FUZZ_CHECK(rj_diff_default_options(&defaults) == RJ_OK &&
               defaults.slower_percent == runjournal::DiffOptions().slower_percent &&
               defaults.min_duration_ns == runjournal::DiffOptions().min_duration_ns);
    // The two draws may give the same slot, so a report is also compared with itself.
    rj_report* base = HandleOf(LiveSlot());
    rj_report* now = HandleOf(LiveSlot());
    const bool withOut = !Null();
    // The percentage can be negative or very large, and with any 32-bit value drawn the least
    // duration can be negative too; the call must still succeed.
    rj_diff_options options{static_cast<double>(AnyValue(-1, 200)), AnyValue(0, 1000)};
    rj_diff* diff = nullptr;
    const rj_status result =
        rj_diff_reports(base, now, Null() ? nullptr : &options, withOut ? &diff : nullptr);
    if (base == nullptr || now == nullptr || !withOut) {
        ExpectRefused(result);
        FUZZ_CHECK(diff == nullptr);
        return;
    }
    FUZZ_CHECK(result == RJ_OK && diff != nullptr);
    size_t count = 0, regressions = 0;
    FUZZ_CHECK(rj_diff_count(diff, &count, &regressions) == RJ_OK && regressions <= count);
    size_t seen = 0;
    // Runs one index past the end on purpose: with 3 differences, 0 to 2 must succeed and 3 must
    // be refused.
    for (size_t i = 0; i <= count; ++i) {
        rj_difference d;
        const rj_status got = rj_diff_get(diff, i, &d);
        FUZZ_CHECK(got == (i < count ? RJ_OK : RJ_BAD_INDEX));
        if (got == RJ_OK) {
            FUZZ_CHECK(d.kind >= RJ_DIFF_OBJECT_ADDED && d.kind <= RJ_DIFF_FASTER);
            FUZZ_CHECK(d.path != nullptr && d.message != nullptr);
            seen += d.regression != 0 ? 1 : 0;
        }
        CheckLinkedDifference(diff, i, got == RJ_OK ? &d : nullptr);
    }
    // The total from rj_diff_count has to match the regressions flagged one by one.
    FUZZ_CHECK(seen == regressions);
    FILE* file = std::fopen(JsonPath().c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(rj_diff_write(diff, m_In.ConsumeBool(), m_In.ConsumeBool(), m_In.ConsumeBool(),
                             file) == RJ_OK);
    FUZZ_CHECK(std::fclose(file) == 0);
    // A difference list does not outlive its operation, so neither CheckAll nor the destructor has
    // to know about it.
    FUZZ_CHECK(rj_diff_release(diff) == RJ_OK);
}

} // namespace

// Everything predicted lives in `ops`, whose destructor runs at the return, so the next input
// finds no report left. Returning 0 lets libFuzzer keep the input in its corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    CApiOps ops(input);
    ops.Run();
    return 0;
}
