// Building and releasing the records for managed callers.
#include "views/NetRecords.h"

#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

_NET_LogItem::_NET_LogItem(const LogItem& item) {
    Set(item);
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
    // Up to the first zero byte, at most the whole field; the rest is zero.
    const std::string& descr = item.GetDescr();
    const std::size_t length = std::min(std::strlen(descr.c_str()), sizeof m_Descr);
    std::memcpy(m_Descr, descr.data(), length);
    std::memset(m_Descr + length, 0, sizeof m_Descr - length);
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

} // namespace

_NET_RunJournal::_NET_RunJournal(RunJournal& report)
    : _NET_RunJournal(static_cast<const RunJournal&>(report)) {}

_NET_RunJournal::_NET_RunJournal(const RunJournal& report)
    : m_Success(false), m_pItems(nullptr), m_ItemCount(0) {
    // A quiet working report: the export leaves the active report alone.
    RunJournal work("", RunJournal::Quiet{true});
    report.CreateOMVersion(work);
    LogItem& root = work.GetItem(-1); // the root of the OM version
    root.Refresh();
    const std::int32_t count = work.GetItemCount();
    std::unique_ptr<_NET_LogItem, ReleaseRecords> records(
        AllocateRecords(static_cast<std::size_t>(count) + 1));
    _NET_LogItem* record = records.get();
    ::new (static_cast<void*>(record++)) _NET_LogItem(root);
    LogItemAccess::Items(work).VisitFrom(0, [&](const LogItem& item) {
        ::new (static_cast<void*>(record++)) _NET_LogItem(item);
        return true;
    });
    m_Success = root.GetStatus() == LogItem::INFO;
    m_pItems = records.release();
    m_ItemCount = count + 1;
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
