// The report store: construction, copying, the active report, look-up, the
// open-item cursor, Clear, AddItem and OpenItem.
#include "report/RunJournal.h"

#include "platform/MemoryAdvice.h"
#include "platform/WallClock.h"
#include "report/NameCut.h"
#include "report/ReportObserver.h"
#include "report/ReportObservers.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

RunJournal* RunJournal::m_ActiveRunJournal = nullptr;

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

RunJournal::RunJournal(const std::string& descr)
    : m_RootItem(nullptr, descr, LogItem::ROOT, LogItem::INFO, LogItem::NONE),
      m_RootTimes{WallClockNow(), -1}, m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX),
      m_pHookReport(nullptr) {
    m_RootItem.m_Idx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_pReport = this;
    MakeActive();
}

RunJournal::RunJournal(const RunJournal& other)
    : m_RootItem(other.m_RootItem), m_Items(other.m_Items), m_Times(other.m_Times),
      m_RootTimes(other.m_RootTimes), m_CurrentItemIdx(other.m_CurrentItemIdx),
      m_pHookReport(nullptr) {
    AdoptItems();
}

RunJournal::RunJournal(RunJournal&& other) noexcept
    : m_RootItem(other.m_RootItem), m_RootTimes(other.m_RootTimes),
      m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX), m_pHookReport(nullptr) {
    TakeContentsOf(other);
}

RunJournal& RunJournal::operator=(const RunJournal& other) {
    if (this == &other)
        return *this;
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
    if (m_pObserver != nullptr)
        m_pObserver->Replaced();
    return *this;
}

RunJournal& RunJournal::operator=(RunJournal&& other) noexcept {
    if (this == &other)
        return *this;
    StopObserving(); // this report's journal ends; other's comes along
    HookToTesselDll(false);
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
    if (m_ActiveRunJournal == &other)
        MakeActive();
    if (other.m_pObserver != nullptr) {
        ReportObservers::Rewatch(&other, this);
        m_pObserver = other.m_pObserver;
        other.m_pObserver = nullptr;
        m_pObserver->Moved(*this);
    }
    m_JournalError = other.m_JournalError;
}

void RunJournal::Observe(ReportObserver* observer) {
    StopObserving();
    m_pObserver = observer;
    ReportObservers::Watch(this);
}

void RunJournal::StopObserving() noexcept {
    if (m_pObserver == nullptr)
        return;
    ReportObservers::Unwatch(this);
    m_JournalError = m_pObserver->Error();
    delete m_pObserver; // a journal writes its end mark here
    m_pObserver = nullptr;
}

RunJournal::~RunJournal() {
    HookToTesselDll(false);
    StopObserving();
    if (m_ActiveRunJournal == this)
        m_ActiveRunJournal = nullptr;
}

void RunJournal::AdoptItems() {
    m_RootItem.m_pReport = this;
    for (LogItem& item : m_Items)
        item.m_pReport = this;
}

RunJournal& RunJournal::GetActive() {
    if (m_ActiveRunJournal == nullptr)
        throw std::logic_error("RunJournal::GetActive: no active report is alive");
    return *m_ActiveRunJournal;
}

namespace {

[[noreturn]] void ThrowBadIndex(int idx, int count, const char* operation = "GetItem") {
    throw std::out_of_range(std::string("RunJournal::") + operation + ": index " +
                            std::to_string(idx) + " is outside -1 .. count - 1 (count " +
                            std::to_string(count) + ")");
}

} // namespace

LogItem& RunJournal::GetItem(int idx) {
    if (idx == LogItem::ROOT_ITEM_IDX)
        return m_RootItem;
    if (idx < 0 || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount());
    return m_Items[static_cast<std::size_t>(idx)];
}

const LogItem& RunJournal::GetItem(int idx) const {
    if (idx == LogItem::ROOT_ITEM_IDX)
        return m_RootItem;
    if (idx < 0 || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount());
    return m_Items[static_cast<std::size_t>(idx)];
}

ItemTimes RunJournal::GetItemTimes(int idx) const {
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
    if (m_pObserver != nullptr)
        m_pObserver->TimesChanged(idx);
}

void RunJournal::AppendAsItStands(LogItem&& item, ItemTimes times) {
    MakeRoomForOne(m_Times);
    MakeRoomForOne(m_Items);
    m_Items.push_back(std::move(item));
    m_Times.push_back(times);
}

LogItem& RunJournal::GetCurrentItem() {
    return GetItem(m_CurrentItemIdx);
}

const LogItem& RunJournal::GetCurrentItem() const {
    return GetItem(m_CurrentItemIdx);
}

LogItem& RunJournal::AddItem(int parentIdx, const std::string& descr, LogItem::Type type,
                             LogItem::Status status, LogItem::Saved saved) {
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
    if (m_pObserver != nullptr)
        m_pObserver->ItemAdded(added.m_Idx);
    return added;
}

LogItem& RunJournal::AddItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                             LogItem::Saved saved) {
    return AddItem(m_CurrentItemIdx, descr, type, status, saved);
}

LogItem& RunJournal::OpenItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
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
    if (m_CurrentItemIdx == LogItem::ROOT_ITEM_IDX)
        return false;
    const int closed = m_CurrentItemIdx;
    m_CurrentItemIdx = GetCurrentItem().m_ParentIdx;
    m_Times[static_cast<std::size_t>(closed)].end_ns = WallClockNow();
    if (m_pObserver != nullptr)
        m_pObserver->ItemClosed(closed);
    return true;
}

void RunJournal::MoveCursorOnto(int idx) {
    if (m_CurrentItemIdx == idx)
        return; // opened already, on the shortening route
    m_CurrentItemIdx = idx;
    m_Times[static_cast<std::size_t>(idx)].end_ns = -1;
    if (m_pObserver != nullptr)
        m_pObserver->ItemOpened(idx);
}

void RunJournal::Clear() {
    std::vector<LogItem>().swap(m_Items);
    std::vector<ItemTimes>().swap(m_Times);
    m_CurrentItemIdx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_ErrorCount = 0;
    m_RootItem.m_WarningCount = 0;
    MakeActive();
    if (m_pObserver != nullptr)
        m_pObserver->Cleared();
}
