// LogItem: one node of a report's tree.
//
// Items live by value in their report's item array, where they never move, and name their parent by
// index; there are no child links. Only a RunJournal makes items. Hosts read
// and change an item's type, status, saved state and description, walk the
// tree with the navigation members and roll statuses up with Refresh().
#pragma once

#include "platform/CString.h"
#include "platform/Export.h"
#include "report/Fields.h"
#include "report/ItemCounter.h"

#include <cstdint>
#include <string>

class RunJournal;
struct _NET_LogItem;
struct LogItemAccess;

class RJ_API LogItem {
public:
    enum Type : std::int32_t {
        UNKNOWN = 0,
        ROOT = 1,
        ACTIVITY = 2,
        FILE = 3,
        MODEL = 4,
        STYLE = 5,
        PIECE = 6,
        RULE_TABLE = 7,
        SIZE = 8,
        MESSAGE = 9,
        NOTCH_TABLE = 10,
        MARKER = 11,
        DIGITIZE_DATA = 12
    };
    // A larger status is the worse one.
    enum Status : std::int32_t { INFO = 0, WARNING = 1, FATAL = 2 };
    // A larger saved state is the stronger one.
    enum Saved : std::int32_t { NONE = 0, NOT_SAVED = 1, SAVED = 2 };

    // Names of values, as static strings; an empty string (never null) for
    // a value outside its enumeration.
    // The enumerator's name, "UNKNOWN" to "DIGITIZE_DATA".
    static const char* GetTypeName(Type type);
    // The name the text form prints before a description: the enumerator's
    // name, but empty for NOTCH_TABLE and MARKER, and for UNKNOWN and ROOT,
    // whose lines carry no prefix at all.
    static const char* GetTextFormTypeName(Type type);
    // "INFO", "WARNING", "FATAL": also a message's prefix in the text form.
    static const char* GetStatusName(Status status);
    // "NONE", "NOT_SAVED", "SAVED"; the text form prints the saved state in
    // parentheses, except NONE, which it leaves out.
    static const char* GetSavedName(Saved saved);

    // A copy names the same report, index and parent index as the original;
    // navigation and Refresh on it read that report. A copy is stored in no
    // report: its setters and assignment change the copy alone.
    LogItem(const LogItem& other);
    LogItem(LogItem&& other) noexcept;
    // Assignment takes the description, type, status, saved state and
    // counts. An item of a report keeps its report, index and parent index,
    // so that assigning into a report's item never changes the shape of its
    // tree; an item of no report takes those too. Assigning into an item
    // stored in a report is a change of that report (its lock, its journal).
    LogItem& operator=(const LogItem& other);
    LogItem& operator=(LogItem&& other) noexcept;
    ~LogItem() {
        if (m_Where == kDetached && m_Slot != 0 && (m_Slot & 1) == 0)
            FreeDetached();
    }

    // Each accessor reads or writes exactly one field and does nothing else.
    // A setter on an item stored in a report is a change of that report: it
    // takes the report's lock (report/detail/ReportLock.h) and reaches its journal.
    // A formatted message (report/Format.h) may keep its text unmade until
    // it is first read: then GetDescr makes it, under the report's lock.
    void SetDescr(const std::string& descr);
    const std::string& GetDescr() const {
        if (m_Descr.empty())
            MakeDeferredDescr();
        return m_Descr;
    }
    void SetType(Type type);
    Type GetType() const { return static_cast<Type>(m_Type != kWide ? m_Type : WideValue(0)); }
    void SetStatus(Status status);
    Status GetStatus() const {
        return static_cast<Status>(m_Status != kWide ? m_Status : WideValue(1));
    }
    void SetSaved(Saved saved);
    Saved GetSaved() const { return static_cast<Saved>(m_Saved != kWide ? m_Saved : WideValue(2)); }
    int GetErrorCount() const { return m_ErrorCount; }
    int GetWarningCount() const { return m_WarningCount; }

    // Sets the field `key` (report/Fields.h) of this item, which keeps the
    // place of a key set before; recorded in the report's journal. An item
    // of no report (a copy) has no fields: there it changes nothing.
    LogItem& SetField(std::string_view key, runjournal::FieldValue value);
    // The item's fields, in the order their keys were first set; none for an
    // item of no report.
    runjournal::Fields GetFields() const;

    // Navigation. Returned pointers address items inside the report and stay
    // valid until its Clear(), assignment or destruction.

    // The parent; the root for a top-level item; null for the root, for any
    // item of type ROOT and for an item of no report.
    LogItem* GetParentItem();
    const LogItem* GetParentItem() const;
    // The first sub-item after `after` (by index), or the first one for null.
    LogItem* GetNextSubItem(LogItem* after);
    const LogItem* GetNextSubItem(const LogItem* after) const;
    // The last sub-item before `before` (by index), or the last one for null.
    LogItem* GetPrevSubItem(LogItem* before);
    const LogItem* GetPrevSubItem(const LogItem* before) const;

    // Totals the FATAL and WARNING messages of this item's branch into each
    // item's counts and lifts every status of the branch to the worst below
    // it. False, changing nothing, for an item of no report.
    bool Refresh();

    // Appends the indented text form of this item and its branch to `out`,
    // leaving out every item whose status is below `minStatus` together with
    // its branch. `depth` sets this item's indentation (4 blanks a level).
    // A text form that would make `out` longer than a CString can hold
    // (INT_MAX bytes) throws std::length_error before it is built; on that
    // and on every other failure `out` is left as it was.
    void GetTextForm(CString& out, Status minStatus, int depth);
    void GetTextForm(CString& out, Status minStatus, int depth) const;

protected:
    static const int ROOT_ITEM_IDX; // -1: the index of a report's root
    // Items built by the constructor, process-wide; counted on each thread
    // apart (report/ItemCounter.h), exact when read.
    static runjournal::ItemCounter m_IdCounter;
    static const Type SortedOMTypes[8];

    LogItem(RunJournal* report, const std::string& descr, Type type, Status status, Saved saved);

    static int GetOMLevel(Type type);
    static Type GetTypeToOMLevel(int level);
    LogItem& AddOMItem(LogItem& item);
    bool EnrichOM(RunJournal& out, int omParentIdx, int omLevel);

private:
    friend class RunJournal;
    // The protected constructor, taking the description over.
    struct TakingDescr {};
    LogItem(TakingDescr, RunJournal* report, std::string&& descr, Type type, Status status,
            Saved saved);
    // An item the report builds in a slot of its item array, and then
    // places (report/detail/ItemBlocks.h); the report counts it in
    // m_IdCounter with CountBuilt.
    struct InBlock {};
    LogItem(InBlock, std::string&& descr, Type type, Status status, Saved saved);
    static void CountBuilt() noexcept;
    // An item with the description, parent, counts and value bytes of
    // `values`, for a slot of the item array; not counted.
    LogItem(InBlock, const LogItem& values, std::string&& descr) noexcept;
    // Assignment's part after the description.
    void TakeValuesOf(const LogItem& other);
    // The raw writes of one value, without a lock or a journal.
    void PutType(std::int32_t type);
    void PutStatus(std::int32_t status);
    void PutSaved(std::int32_t saved);
    // A value that does not fit its byte (0 type, 1 status, 2 saved).
    std::int32_t WideValue(int which) const;
    void FreeDetached() noexcept;
    // Makes the text of an item whose text is unmade (an item of a report's
    // array, with an empty description); nothing for any other.
    void MakeDeferredDescr() const;
    // The report that stores this item no longer makes its text.
    void ForgetDeferredDescr() noexcept;

    friend struct _NET_LogItem;
    friend struct LogItemAccess; // the library's own walkers, report/detail/LogItemAccess.h

    // A value byte holding kWide means the value lies outside -127 .. 127 and
    // is kept beside the item.
    static constexpr std::int8_t kWide = -128;
    // m_Where: 0 .. 25, the item is stored in that block of its report's item
    // array, which tells its report, and its position tells its index;
    // kRootItem, the item is its report's root; kDetached, a copy or an item
    // of no report, whose report may be gone.
    static constexpr std::uint8_t kRootItem = 0xFE;
    static constexpr std::uint8_t kDetached = 0xFF;

    // In a block: the item's times, relative to its group of 64 items; in the
    // root: its report; detached: its report and index (report/detail/ItemBlocks.h).
    std::uint64_t m_Slot;
    std::int32_t m_ParentIdx;
    std::int32_t m_ErrorCount;
    std::int32_t m_WarningCount;
    std::int8_t m_Type;
    std::int8_t m_Status;
    std::int8_t m_Saved;
    std::uint8_t m_Where;
    std::string m_Descr;
};
