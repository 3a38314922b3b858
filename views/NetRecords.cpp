// Building and releasing the records for managed callers.
#include "views/NetRecords.h"

#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/NameShortening.h"
#include "report/detail/ReportLock.h"
#include "views/detail/OMPlacer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

_NET_LogItem::_NET_LogItem() {
    Clean();
}

_NET_LogItem::~_NET_LogItem() {
    Clean();
}

void _NET_LogItem::Clean() {
    m_Type = LogItem::UNKNOWN;
    m_Idx = 0;
    m_ParentIdx = -1;
    m_Status = LogItem::INFO;
    m_Saved = LogItem::NONE;
    m_ErrorCount = 0;
    m_WarningCount = 0;
    std::memset(m_Descr, 0, sizeof m_Descr);
}

namespace {

// The description up to its first zero byte, at most the whole field; the
// rest of the field is zero.
void CopyDescr(char (&field)[256], const char* descr) {
    const std::size_t length = strnlen(descr, sizeof field);
    std::memcpy(field, descr, length);
    std::memset(field + length, 0, sizeof field - length);
}

} // namespace

_NET_LogItem::_NET_LogItem(const LogItem& item) {
    Set(item);
}

_NET_LogItem::_NET_LogItem(std::int32_t type, std::int32_t idx, std::int32_t parentIdx,
                           std::int32_t status, std::int32_t saved, std::int32_t errorCount,
                           std::int32_t warningCount, const char* descr)
    : m_Type(type), m_Idx(idx), m_ParentIdx(parentIdx), m_Status(status), m_Saved(saved),
      m_ErrorCount(errorCount), m_WarningCount(warningCount) {
    CopyDescr(m_Descr, descr);
}

void _NET_LogItem::Set(const LogItem& item) {
    // Every field is written, so the record ends as Clean followed by the
    // copy would leave it, without clearing the description twice.
    m_Type = item.GetType();
    m_Idx = LogItemAccess::Idx(item);
    m_ParentIdx = LogItemAccess::ParentIdx(item);
    m_Status = item.GetStatus();
    m_Saved = item.GetSaved();
    m_ErrorCount = item.GetErrorCount();
    m_WarningCount = item.GetWarningCount();
    CopyDescr(m_Descr, item.GetDescr().c_str());
}

namespace {

// An export's array is raw storage in which each record is built once, from
// its item or as a copy, and which is freed without clearing its records
// first: nothing is written twice.
_NET_LogItem* AllocateRecords(std::size_t count) {
    return static_cast<_NET_LogItem*>(::operator new(count * sizeof(_NET_LogItem)));
}

struct ReleaseRecords {
    void operator()(_NET_LogItem* records) const noexcept { ::operator delete(records); }
};

_NET_LogItem* CopyRecords(const _NET_LogItem* records, std::int32_t count) {
    if (records == nullptr)
        return nullptr;
    _NET_LogItem* copy = AllocateRecords(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        ::new (static_cast<void*>(copy + i)) _NET_LogItem(records[i]);
    return copy;
}

// A finished export.
struct Records {
    std::unique_ptr<_NET_LogItem, ReleaseRecords> items;
    std::int32_t count = 0;
    bool success = false;
};

// Where the OM version would take the report's shortening route (an object
// whose name grew too long after it was added), whose effects (the open item
// of the working report, a warning, the items below it) only the working
// report gives: the export is built through it instead.
struct NeedsShortening {};

// The OM version as the export needs it: for each item the values its
// record takes, its description that of the source item that made it (the
// source does not change while the export reads it). Items are only
// appended, each below an item before it, so that no message gets a
// sub-item.
class RecordTarget {
public:
    static const bool kKeepsTimes = false;

    struct Item {
        const std::string* descr;
        std::int32_t parentIdx;
        LogItem::Type type;
        LogItem::Status status;
        LogItem::Saved saved;
        std::int32_t errorCount; // what its sub-items handed up so far
        std::int32_t warningCount;
    };

    RecordTarget(const std::string& rootDescr, std::size_t expectedItems)
        : m_Root{&rootDescr, -1, LogItem::ROOT, LogItem::INFO, LogItem::NONE, 0, 0} {
        m_Items.reserve(expectedItems);
    }

    std::int32_t Count() const { return static_cast<std::int32_t>(m_Items.size()); }
    LogItem::Type Type(std::int32_t idx) const { return At(idx).type; }
    const char* Descr(std::int32_t idx) const { return At(idx).descr->c_str(); }
    std::int32_t ParentOf(std::int32_t idx) const { return At(idx).parentIdx; }

    void Raise(std::int32_t idx, const LogItem& by, const ItemTimes*) {
        Item& item = At(idx);
        if (item.status < by.GetStatus())
            item.status = by.GetStatus();
        if (item.saved < by.GetSaved())
            item.saved = by.GetSaved();
    }

    std::int32_t Add(std::int32_t parentIdx, const LogItem& item, const ItemTimes*) {
        if (runjournal::TakesShortening(item.GetType(), item.GetDescr().size()))
            throw NeedsShortening();
        m_Items.push_back(Item{&item.GetDescr(), parentIdx, item.GetType(), item.GetStatus(),
                               item.GetSaved(), 0, 0});
        return Count() - 1;
    }

    // Rolls the item with index `idx` up as Refresh of the root does, once
    // every item after it has been (its sub-items all come after it): it
    // takes its own share, which only a message has, and it has no
    // sub-items to have lifted its status; then it lifts its parent.
    const Item& RollUp(std::int32_t idx) {
        Item& item = At(idx);
        if (item.type == LogItem::MESSAGE) {
            item.errorCount += item.status == LogItem::FATAL ? 1 : 0;
            item.warningCount += item.status == LogItem::WARNING ? 1 : 0;
        }
        if (idx >= 0) {
            Item& parent = At(item.parentIdx);
            if (item.status == LogItem::FATAL)
                parent.status = LogItem::FATAL;
            else if (item.status == LogItem::WARNING && parent.status != LogItem::FATAL)
                parent.status = LogItem::WARNING;
            parent.errorCount += item.errorCount;
            parent.warningCount += item.warningCount;
        }
        return item;
    }

private:
    const Item& At(std::int32_t idx) const {
        return idx < 0 ? m_Root : m_Items[static_cast<std::size_t>(idx)];
    }
    Item& At(std::int32_t idx) { return idx < 0 ? m_Root : m_Items[static_cast<std::size_t>(idx)]; }

    Item m_Root;
    std::vector<Item> m_Items;
};

} // namespace

struct _NET_RunJournal::Build {
    // The export as the design builds it: the OM version in a working report,
    // rolled up, then each record from its item.
    static Records ThroughReport(const RunJournal& report) {
        // A quiet working report: the export leaves the active report alone.
        RunJournal work("", RunJournal::Quiet{true});
        report.CreateOMVersion(work);
        LogItem& root = work.GetItem(-1); // the root of the OM version
        root.Refresh();
        Records records;
        records.count = work.GetItemCount() + 1;
        records.items.reset(AllocateRecords(static_cast<std::size_t>(records.count)));
        _NET_LogItem* record = records.items.get();
        ::new (static_cast<void*>(record++)) _NET_LogItem(root);
        LogItemAccess::Items(work).VisitFrom(0, [&](const LogItem& item) {
            ::new (static_cast<void*>(record++)) _NET_LogItem(item);
            return true;
        });
        records.success = root.GetStatus() == LogItem::INFO;
        return records;
    }

    // The export with its OM version held as a RecordTarget: no item, string or
    // time of a working report is made. Throws NeedsShortening.
    static Records Directly(const RunJournal& report) {
        const ReportLock lock(report);
        const LogItem& sourceRoot = report.GetItem(-1);
        const std::size_t sourceCount = static_cast<std::size_t>(report.GetItemCount());
        RecordTarget om(sourceRoot.GetDescr(), sourceCount);
        {
            OMPlacer<RecordTarget> placer(om, sourceCount);
            placer.Enrich(report, sourceRoot, -1, LogItemAccess::OMLevel(LogItem::ROOT));
        }
        // Each record is written as its item is rolled up, from the last.
        Records records;
        records.count = om.Count() + 1;
        records.items.reset(AllocateRecords(static_cast<std::size_t>(records.count)));
        for (std::int32_t idx = om.Count() - 1; idx >= -1; --idx) {
            const RecordTarget::Item& item = om.RollUp(idx);
            ::new (static_cast<void*>(records.items.get() + idx + 1))
                _NET_LogItem(item.type, idx, item.parentIdx, item.status, item.saved,
                             item.errorCount, item.warningCount, item.descr->c_str());
            if (idx < 0)
                records.success = item.status == LogItem::INFO;
        }
        return records;
    }
};

_NET_RunJournal::_NET_RunJournal(RunJournal& report)
    : _NET_RunJournal(static_cast<const RunJournal&>(report)) {}

_NET_RunJournal::_NET_RunJournal(const RunJournal& report)
    : m_Success(false), m_pItems(nullptr), m_ItemCount(0) {
    Records records;
    try {
        records = Build::Directly(report);
    } catch (const NeedsShortening&) {
        records = Build::ThroughReport(report);
    }
    m_Success = records.success;
    m_pItems = records.items.release();
    m_ItemCount = records.count;
}

_NET_RunJournal::_NET_RunJournal(const _NET_RunJournal& other)
    : m_Success(other.m_Success), m_pItems(CopyRecords(other.m_pItems, other.m_ItemCount)),
      m_ItemCount(other.m_ItemCount) {}

_NET_RunJournal& _NET_RunJournal::operator=(const _NET_RunJournal& other) {
    if (this == &other)
        return *this;
    _NET_LogItem* copy = CopyRecords(other.m_pItems, other.m_ItemCount);
    Clean();
    m_Success = other.m_Success;
    m_pItems = copy;
    m_ItemCount = other.m_ItemCount;
    return *this;
}

_NET_RunJournal::~_NET_RunJournal() {
    Clean();
}

void _NET_RunJournal::Clean() {
    m_Success = false;
    m_ItemCount = 0;
    ReleaseRecords()(m_pItems);
    m_pItems = nullptr;
}
