// The report store: construction, copying, the active report, look-up, the
// open-item cursor, Clear, AddItem and OpenItem.
#include "report/RunJournal.h"

#include "platform/MemoryAdvice.h"
#include "platform/WallClock.h"
#include "report/NameCut.h"
#include "report/ReportLock.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

std::atomic<RunJournal*> RunJournal::m_ActiveRunJournal{nullptr};

namespace {

bool IsShorteningType(LogItem::Type type) {
    switch (type) {
    case LogItem::MODEL:
    case LogItem::STYLE:
    case LogItem::PIECE:
    case LogItem::RULE_TABLE:
    case LogItem::NOTCH_TABLE:
    case LogItem::MARKER:
    case LogItem::DIGITIZE_DATA:
        return true;
    default:
        return false;
    }
}

const std::size_t kMaxNameLength = 20; // bytes of an object's name

// Makes room for one more item, doubling the array as it fills, as the array
// itself would; a large new array is advised to huge pages before the items
// move in, so that filling it costs few page faults. Strong guarantee: when
// the new array cannot be had, nothing has changed.
void MakeRoomForOne(std::vector<LogItem>& items) {
    if (items.size() < items.capacity())
        return;
    std::vector<LogItem> grown;
    grown.reserve(items.empty() ? 1 : 2 * items.size());
    AdviseHugePages(grown.data(), grown.capacity() * sizeof(LogItem));
    for (LogItem& item : items)
        grown.push_back(std::move(item));
    items.swap(grown);
}

// The same for the items' times, which grow beside the items.
void MakeRoomForOne(std::vector<ItemTimes>& times) {
    if (times.size() == times.capacity())
        times.reserve(times.empty() ? 1 : 2 * times.size());
}

} // namespace

RunJournal::RunJournal(const std::string& descr) : RunJournal(descr, Quiet{false}) {}

RunJournal::RunJournal(const std::string& descr, Quiet quiet)
    : m_RootItem(nullptr, descr, LogItem::ROOT, LogItem::INFO, LogItem::NONE),
      m_RootTimes{WallClockNow(), -1}, m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX),
      m_pHookReport(nullptr), m_Quiet(quiet.quiet) {
    m_RootItem.m_Idx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_pReport = this;
    MakeActive();
}

RunJournal::RunJournal(const RunJournal& other) : RunJournal(other, ReportLock(other)) {}

RunJournal::RunJournal(const RunJournal& other, const ReportLock&)
    : m_RootItem(other.m_RootItem), m_Items(other.m_Items), m_Times(other.m_Times),
      m_RootTimes(other.m_RootTimes), m_CurrentItemIdx(other.m_CurrentItemIdx),
      m_pHookReport(nullptr), m_Quiet(false) {
    AdoptItems();
}

RunJournal::RunJournal(RunJournal&& other) noexcept
    : RunJournal(std::move(other), ReportLock(other)) {}

RunJournal::RunJournal(RunJournal&& other, const ReportLock&) noexcept
    : m_RootItem(other.m_RootItem), m_RootTimes(other.m_RootTimes),
      m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX), m_pHookReport(nullptr), m_Quiet(false) {
    TakeContentsOf(other);
}

RunJournal& RunJournal::operator=(const RunJournal& other) {
    if (this == &other)
        return *this;
    const ReportLock lock(other);
    std::vector<LogItem> items(other.m_Items); // may throw; nothing changed yet
    std::vector<ItemTimes> times(other.m_Times);
    LogItem root(other.m_RootItem);
    HookToTesselDll(false);
    m_RootItem = std::move(root);
    m_Items.swap(items);
    m_Times.swap(times);
    m_RootTimes = other.m_RootTimes;
    m_CurrentItemIdx = other.m_CurrentItemIdx;
    AdoptItems();
    return *this;
}

RunJournal& RunJournal::operator=(RunJournal&& other) noexcept {
    if (this == &other)
        return *this;
    HookToTesselDll(false);
    const ReportLock lock(other);
    m_RootItem = other.m_RootItem;
    m_RootTimes = other.m_RootTimes;
    TakeContentsOf(other);
    return *this;
}

void RunJournal::TakeContentsOf(RunJournal& other) noexcept {
    m_Items = std::move(other.m_Items);
    m_Times = std::move(other.m_Times);
    other.m_Items.clear();
    other.m_Times.clear();
    m_CurrentItemIdx = other.m_CurrentItemIdx;
    other.m_CurrentItemIdx = LogItem::ROOT_ITEM_IDX;
    AdoptItems();
    RunJournal* active = &other;
    if (!m_Quiet)
        m_ActiveRunJournal.compare_exchange_strong(active, this, std::memory_order_acq_rel);
}

RunJournal::~RunJournal() {
    HookToTesselDll(false);
    // Cleared only while it names this report: another thread may just have
    // made its own report active.
    RunJournal* self = this;
    m_ActiveRunJournal.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void RunJournal::AdoptItems() {
    m_RootItem.m_pReport = this;
    for (LogItem& item : m_Items)
        item.m_pReport = this;
}

RunJournal& RunJournal::GetActive() {
    RunJournal* const active = m_ActiveRunJournal.load(std::memory_order_acquire);
    if (active == nullptr)
        throw std::logic_error("RunJournal::GetActive: no active report is alive");
    return *active;
}

int RunJournal::GetItemCount() const {
    const ReportLock lock(*this);
    return static_cast<int>(m_Items.size());
}

int RunJournal::GetCurrentItemIndex() const {
    const ReportLock lock(*this);
    return m_CurrentItemIdx;
}

namespace {

[[noreturn]] void ThrowBadIndex(int idx, int count, const char* operation = "GetItem") {
    throw std::out_of_range(std::string("RunJournal::") + operation + ": index " +
                            std::to_string(idx) + " is outside -1 .. count - 1 (count " +
                            std::to_string(count) + ")");
}

} // namespace

LogItem& RunJournal::GetItem(int idx) {
    const ReportLock lock(*this);
    if (idx == LogItem::ROOT_ITEM_IDX)
        return m_RootItem;
    if (idx < 0 || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount());
    return m_Items[static_cast<std::size_t>(idx)];
}

const LogItem& RunJournal::GetItem(int idx) const {
    const ReportLock lock(*this);
    if (idx == LogItem::ROOT_ITEM_IDX)
        return m_RootItem;
    if (idx < 0 || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount());
    return m_Items[static_cast<std::size_t>(idx)];
}

ItemTimes RunJournal::GetItemTimes(int idx) const {
    const ReportLock lock(*this);
    if (idx == LogItem::ROOT_ITEM_IDX)
        return m_RootTimes;
    if (idx < 0 || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount(), "GetItemTimes");
    return m_Times[static_cast<std::size_t>(idx)];
}

int RunJournal::PositionOf(const LogItem* item) const {
    if (item == &m_RootItem)
        return LogItem::ROOT_ITEM_IDX;
    // Compared as addresses, so that an item elsewhere is no undefined
    // pointer arithmetic.
    const auto at = reinterpret_cast<std::uintptr_t>(item);
    const auto first = reinterpret_cast<std::uintptr_t>(m_Items.data());
    if (m_Items.empty() || at < first || at >= first + m_Items.size() * sizeof(LogItem))
        return kNotStored;
    return static_cast<int>((at - first) / sizeof(LogItem));
}

void RunJournal::SetItemTimes(int idx, ItemTimes times) {
    if (idx == LogItem::ROOT_ITEM_IDX)
        m_RootTimes = times;
    else
        m_Times.at(static_cast<std::size_t>(idx)) = times;
}

LogItem& RunJournal::GetCurrentItem() {
    const ReportLock lock(*this);
    return GetItem(m_CurrentItemIdx);
}

const LogItem& RunJournal::GetCurrentItem() const {
    const ReportLock lock(*this);
    return GetItem(m_CurrentItemIdx);
}

LogItem& RunJournal::AddItem(int parentIdx, const std::string& descr, LogItem::Type type,
                             LogItem::Status status, LogItem::Saved saved) {
    const ReportLock lock(*this);
    if (IsShorteningType(type) && descr.size() > kMaxNameLength)
        return OpenShortenedItem(CutName(descr, kMaxNameLength), descr, type, status, saved);

    if (parentIdx < LogItem::ROOT_ITEM_IDX || parentIdx >= GetItemCount())
        throw std::out_of_range("RunJournal::AddItem: parent index " + std::to_string(parentIdx) +
                                " is outside -1 .. count - 1 (count " +
                                std::to_string(GetItemCount()) + ")");
    if (m_Items.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error(
            "RunJournal::AddItem: the report holds the most items an index can name");
    MakeRoomForOne(m_Times);
    MakeRoomForOne(m_Items);
    m_Items.push_back(LogItem(this, descr, type, status, saved));
    LogItem& added = m_Items.back();
    added.m_Idx = static_cast<int>(m_Items.size()) - 1;
    added.m_ParentIdx = parentIdx;
    const std::int64_t now = WallClockNow();
    m_Times.push_back({now, now}); // room was made above: cannot throw
    return added;
}

LogItem& RunJournal::AddItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                             LogItem::Saved saved) {
    const ReportLock lock(*this);
    return AddItem(m_CurrentItemIdx, descr, type, status, saved);
}

LogItem& RunJournal::OpenItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
    const ReportLock lock(*this);
    LogItem& item = AddItem(m_CurrentItemIdx, descr, type, status, saved);
    MoveCursorOnto(item.m_Idx);
    MakeActive();
    return item;
}

LogItem& RunJournal::OpenItem(const CString& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
    return OpenItem(std::string(descr.GetString()), type, status, saved);
}

bool RunJournal::CloseItem() {
    const ReportLock lock(*this);
    if (m_CurrentItemIdx == LogItem::ROOT_ITEM_IDX)
        return false;
    const int closed = m_CurrentItemIdx;
    m_CurrentItemIdx = GetCurrentItem().m_ParentIdx;
    m_Times[static_cast<std::size_t>(closed)].end_ns = WallClockNow();
    return true;
}

void RunJournal::MoveCursorOnto(int idx) {
    if (m_CurrentItemIdx == idx)
        return; // opened already, on the shortening route
    m_CurrentItemIdx = idx;
    m_Times[static_cast<std::size_t>(idx)].end_ns = -1;
}

void RunJournal::Clear() {
    const ReportLock lock(*this);
    std::vector<LogItem>().swap(m_Items);
    std::vector<ItemTimes>().swap(m_Times);
    m_CurrentItemIdx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_ErrorCount = 0;
    m_RootItem.m_WarningCount = 0;
    MakeActive();
}
