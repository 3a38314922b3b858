// The report store: construction, copying, the active report, look-up, the
// open-item cursor, Clear, AddItem and OpenItem.
#include "report/RunJournal.h"

#include "codec/detail/Utf8.h"
#include "platform/detail/WallClock.h"
#include "report/detail/BlockArrayImpl.h"
#include "report/detail/ChangeGroup.h"
#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/NameShortening.h"
#include "report/detail/ReportLock.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

RunJournal::RunJournal(const std::string& descr) : RunJournal(descr, Quiet{false}) {}

RunJournal::RunJournal(const std::string& descr, Quiet quiet)
    : m_RootItem(nullptr, descr, LogItem::ROOT, LogItem::INFO, LogItem::NONE),
      m_RootTimes{WallClockNow(), -1}, m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX), m_DepthFirst(true),
      m_LastInOrderIdx(LogItem::ROOT_ITEM_IDX), m_pHookReport(nullptr), m_Quiet(quiet.quiet) {
    m_RootItem.m_Idx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_pReport = this;
    m_RootItem.m_InReport = true;
    MakeActive(m_RootTimes.begin_ns);
}

RunJournal::RunJournal(const RunJournal& other) : RunJournal(other, ReportLock(other)) {}

RunJournal::RunJournal(const RunJournal& other, const ReportLock&)
    : m_RootItem(other.m_RootItem), m_Items(other.m_Items), m_Times(other.m_Times),
      m_RootTimes(other.m_RootTimes), m_CurrentItemIdx(other.m_CurrentItemIdx),
      m_DepthFirst(other.m_DepthFirst), m_LastInOrderIdx(other.m_LastInOrderIdx),
      m_SideItemIdx(other.m_SideItemIdx), m_pHookReport(nullptr), m_Quiet(false) {
    AdoptItems();
    if (other.m_pFields != nullptr)
        m_pFields = new runjournal::detail::FieldTable(*other.m_pFields); // last: may throw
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
    // The copy, under other's lock; it may throw, and nothing has changed yet.
    runjournal::BlockArray<LogItem> items;
    runjournal::BlockArray<ItemTimes> times;
    std::vector<std::int32_t> sideItems;
    std::unique_ptr<runjournal::detail::FieldTable> fields;
    LogItem root(other.m_RootItem);
    ItemTimes rootTimes;
    int currentItemIdx, lastInOrderIdx;
    bool depthFirst;
    {
        const ReportLock lock(other);
        items = other.m_Items;
        times = other.m_Times;
        sideItems = other.m_SideItemIdx;
        rootTimes = other.m_RootTimes;
        currentItemIdx = other.m_CurrentItemIdx;
        lastInOrderIdx = other.m_LastInOrderIdx;
        depthFirst = other.m_DepthFirst;
        if (other.m_pFields != nullptr)
            fields.reset(new runjournal::detail::FieldTable(*other.m_pFields));
    }
    // Unhooked first: then no companion report touches this report or its
    // journal while it changes, and no lock is needed.
    HookToTesselDll(false);
    const ChangeGroup group(*this);
    // The root stays this report's root; it takes the other root's values.
    m_RootItem.m_Descr.swap(root.m_Descr);
    m_RootItem.TakeValuesOf(root);
    m_Items.swap(items);
    m_Times.swap(times);
    m_RootTimes = rootTimes;
    m_CurrentItemIdx = currentItemIdx;
    m_DepthFirst = depthFirst;
    m_LastInOrderIdx = lastInOrderIdx;
    m_SideItemIdx.swap(sideItems);
    delete m_pFields;
    m_pFields = fields.release();
    AdoptItems();
    if (m_pJournal != nullptr)
        WriteSnapshot(*m_pJournal);
    return *this;
}

RunJournal& RunJournal::operator=(RunJournal&& other) noexcept {
    if (this == &other)
        return *this;
    // Unhooked first, so that no companion report writes the journal that
    // ends here; other's journal comes along.
    HookToTesselDll(false);
    EndJournal();
    const ReportLock lock(other);
    m_RootItem.m_Descr = other.m_RootItem.m_Descr;
    m_RootItem.TakeValuesOf(other.m_RootItem);
    m_RootTimes = other.m_RootTimes;
    TakeContentsOf(other);
    return *this;
}

void RunJournal::TakeContentsOf(RunJournal& other) noexcept {
    m_Items = std::move(other.m_Items);
    m_Times = std::move(other.m_Times);
    other.m_Items.clear();
    other.m_Times.clear();
    m_SideItemIdx = std::move(other.m_SideItemIdx);
    other.m_SideItemIdx.clear();
    m_CurrentItemIdx = other.m_CurrentItemIdx;
    other.m_CurrentItemIdx = LogItem::ROOT_ITEM_IDX;
    m_DepthFirst = other.m_DepthFirst;
    other.m_DepthFirst = true;
    m_LastInOrderIdx = other.m_LastInOrderIdx;
    other.m_LastInOrderIdx = LogItem::ROOT_ITEM_IDX;
    delete m_pFields;
    m_pFields = other.m_pFields;
    other.m_pFields = nullptr;
    AdoptItems();
    if (!m_Quiet)
        TakeActiveFrom(other);
    // The journal comes along; it holds nothing of the report.
    m_pJournal = other.m_pJournal;
    other.m_pJournal = nullptr;
    m_JournalError = other.m_JournalError;
}

void RunJournal::EndJournal() noexcept {
    if (m_pJournal == nullptr)
        return;
    m_JournalError = m_pJournal->Error();
    delete m_pJournal; // the journal writes its end mark here
    m_pJournal = nullptr;
}

void RunJournal::WriteSnapshot(runjournal::journal::ReportJournal& journal) const noexcept {
    journal.SnapshotBegin();
    journal.SnapshotItem(LogItemAccess::JournalValues(*this, LogItem::ROOT_ITEM_IDX));
    for (int idx = 0; idx < GetItemCount() && !journal.Error(); ++idx)
        journal.SnapshotItem(LogItemAccess::JournalValues(*this, idx));
    // The fields after every item they may name.
    if (m_pFields != nullptr)
        m_pFields->ForEach(
            [&journal](std::int32_t idx, const runjournal::detail::FieldRange& range) {
                for (const runjournal::detail::StoredField field : range)
                    journal.ItemFieldSet(idx, field.key, LogItemAccess::JournalValue(field.value));
            });
    journal.SnapshotEnd(m_CurrentItemIdx);
}

RunJournal::~RunJournal() {
    HookToTesselDll(false);
    EndJournal();
    ForgetActive();
    delete m_pFields;
}

void RunJournal::AdoptItems() {
    m_RootItem.m_pReport = this;
    m_RootItem.m_InReport = true;
    m_Items.VisitFrom(0, [this](LogItem& item) {
        item.m_pReport = this;
        item.m_InReport = true;
        return true;
    });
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
    const std::size_t position = m_Items.PositionOf(item);
    return position == m_Items.size() ? kNotStored : static_cast<int>(position);
}

void RunJournal::SetItemTimes(int idx, ItemTimes times) {
    if (idx == LogItem::ROOT_ITEM_IDX)
        m_RootTimes = times;
    else if (idx >= 0 && idx < GetItemCount())
        m_Times[static_cast<std::size_t>(idx)] = times;
    else
        ThrowBadIndex(idx, GetItemCount(), "SetItemTimes");
    if (m_pJournal != nullptr) {
        const ItemTimes now =
            idx == LogItem::ROOT_ITEM_IDX ? m_RootTimes : m_Times[static_cast<std::size_t>(idx)];
        m_pJournal->TimesSet(idx, {now.begin_ns, now.end_ns});
    }
}

LogItem& RunJournal::GetCurrentItem() {
    const ReportLock lock(*this);
    return GetItem(m_CurrentItemIdx);
}

const LogItem& RunJournal::GetCurrentItem() const {
    const ReportLock lock(*this);
    return GetItem(m_CurrentItemIdx);
}

// Every adding member takes its own copy of the texts it is given before it
// adds anything, so that a text read from one of this report's items stays
// what it was.
LogItem& RunJournal::AddItem(int parentIdx, const std::string& descr, LogItem::Type type,
                             LogItem::Status status, LogItem::Saved saved) {
    const ReportLock lock(*this);
    return PlaceItem(parentIdx, std::string(descr), type, status, saved);
}

LogItem& RunJournal::AddItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                             LogItem::Saved saved) {
    const ReportLock lock(*this);
    return PlaceItem(m_CurrentItemIdx, std::string(descr), type, status, saved);
}

LogItem& RunJournal::OpenItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
    const ReportLock lock(*this);
    return OpenPlacedItem(std::string(descr), type, status, saved);
}

LogItem& RunJournal::OpenItem(const CString& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
    const ReportLock lock(*this);
    return OpenPlacedItem(std::string(descr.GetString()), type, status, saved);
}

LogItem& RunJournal::PlaceItem(int parentIdx, std::string&& descr, LogItem::Type type,
                               LogItem::Status status, LogItem::Saved saved,
                               const ItemTimes* times) {
    if (runjournal::TakesShortening(type, descr.size()))
        return PlaceShortenedItem(runjournal::CutUtf8(descr, runjournal::kMaxNameLength),
                                  std::move(descr), type, status, saved);
    if (parentIdx < LogItem::ROOT_ITEM_IDX || parentIdx >= GetItemCount())
        throw std::out_of_range("RunJournal::AddItem: parent index " + std::to_string(parentIdx) +
                                " is outside -1 .. count - 1 (count " +
                                std::to_string(GetItemCount()) + ")");
    return AppendItem(parentIdx, std::move(descr), type, status, saved, times);
}

LogItem& RunJournal::OpenPlacedItem(std::string&& descr, LogItem::Type type, LogItem::Status status,
                                    LogItem::Saved saved) {
    const ChangeGroup group(*this); // added and opened, or neither
    LogItem& item = PlaceItem(m_CurrentItemIdx, std::move(descr), type, status, saved);
    MoveCursorOnto(item.m_Idx);
    MakeActive(m_Times[static_cast<std::size_t>(item.m_Idx)].begin_ns);
    return item;
}

LogItem& RunJournal::AppendItem(int parentIdx, std::string&& descr, LogItem::Type type,
                                LogItem::Status status, LogItem::Saved saved,
                                const ItemTimes* times) {
    ItemTimes stamp;
    if (times != nullptr) {
        stamp = *times;
    } else {
        const std::int64_t now = WallClockNow();
        stamp = {now, now};
    }
    LogItem& added = Append(parentIdx, stamp, [&](void* slot) {
        return ::new (slot)
            LogItem(LogItem::TakingDescr{}, this, std::move(descr), type, status, saved);
    });
    if (m_pJournal != nullptr)
        m_pJournal->ItemAdded(added.m_Idx, parentIdx, added.m_Type, added.m_Status, added.m_Saved,
                              added.m_Descr, {stamp.begin_ns, stamp.end_ns});
    return added;
}

template <typename Build>
LogItem& RunJournal::Append(int parentIdx, ItemTimes times, Build&& build) {
    const std::size_t count = m_Items.size();
    if (count >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error(
            "RunJournal::AddItem: the report holds the most items an index can name");
    // Strong guarantee: each step that can fail undoes the ones before.
    const Placing placing = PlacingBelow(parentIdx);
    if (placing == Placing::SIDE_ITEM)
        m_SideItemIdx.push_back(static_cast<std::int32_t>(count));
    LogItem* added;
    try {
        m_Times.emplace_back(times);
        try {
            added = &m_Items.EmplaceBackWith(build);
        } catch (...) {
            m_Times.pop_back();
            throw;
        }
    } catch (...) {
        if (placing == Placing::SIDE_ITEM)
            m_SideItemIdx.pop_back();
        throw;
    }
    added->m_pReport = this;
    added->m_InReport = true;
    added->m_Idx = static_cast<int>(count);
    added->m_ParentIdx = parentIdx;
    if (placing == Placing::IN_ORDER)
        m_LastInOrderIdx = added->m_Idx;
    else if (placing == Placing::OUT_OF_ORDER)
        m_DepthFirst = false;
    return *added;
}

// A journal's items come back as they were written, each below an earlier
// item (the reader checks).
void RunJournal::AppendAsItStands(LogItem&& item, ItemTimes times) {
    Append(item.m_ParentIdx, times,
           [&](void* slot) { return ::new (slot) LogItem(std::move(item)); });
}

void RunJournal::PlaceCursor(int idx) {
    // The cursor stays on the path of the last in-order item; anywhere else,
    // later items no longer keep the order.
    if (m_DepthFirst && idx != m_CurrentItemIdx) {
        // The open item is on that path: above it, climb from there.
        int onPath = idx < m_CurrentItemIdx ? m_CurrentItemIdx : m_LastInOrderIdx;
        while (onPath > idx && onPath >= 0)
            onPath = m_Items[static_cast<std::size_t>(onPath)].m_ParentIdx;
        if (onPath != idx)
            m_DepthFirst = false;
    }
    m_CurrentItemIdx = idx;
}

RunJournal::Placing RunJournal::PlacingBelow(int parentIdx) const {
    if (!m_DepthFirst)
        return Placing::OUT_OF_ORDER;
    // The open item is the last in-order item or one of its ancestors.
    const int openIdx = m_CurrentItemIdx;
    if (parentIdx == openIdx)
        return Placing::IN_ORDER;
    // Otherwise the parent must lie on the path from the last in-order item
    // up to the root: below the open item it continues that path, above it
    // the new item is a side item. Parents on the path have smaller indices
    // further up, so the climb stops at the first index not above the parent.
    int idx = parentIdx > openIdx ? m_LastInOrderIdx : openIdx;
    while (idx > parentIdx && idx >= 0)
        idx = m_Items[static_cast<std::size_t>(idx)].m_ParentIdx;
    if (idx != parentIdx)
        return Placing::OUT_OF_ORDER;
    return parentIdx > openIdx ? Placing::IN_ORDER : Placing::SIDE_ITEM;
}

bool RunJournal::CloseItem() {
    const ReportLock lock(*this);
    if (m_CurrentItemIdx == LogItem::ROOT_ITEM_IDX)
        return false;
    const int closed = m_CurrentItemIdx;
    m_CurrentItemIdx = GetCurrentItem().m_ParentIdx;
    m_Times[static_cast<std::size_t>(closed)].end_ns = WallClockNow();
    if (m_pJournal != nullptr)
        m_pJournal->ItemClosed(closed, m_Times[static_cast<std::size_t>(closed)].end_ns,
                               m_CurrentItemIdx);
    return true;
}

void RunJournal::MoveCursorOnto(int idx) {
    if (m_CurrentItemIdx == idx)
        return; // opened already, on the shortening route
    m_CurrentItemIdx = idx;
    m_Times[static_cast<std::size_t>(idx)].end_ns = -1;
    if (m_pJournal != nullptr)
        m_pJournal->ItemOpened(idx);
}

void RunJournal::Clear() {
    const ReportLock lock(*this);
    // The blocks stay: a report cleared between jobs logs the next one into
    // memory it has already touched.
    m_Items.ClearKeepingBlocks();
    m_Times.ClearKeepingBlocks();
    std::vector<std::int32_t>().swap(m_SideItemIdx);
    if (m_pFields != nullptr)
        m_pFields->ClearItems();
    m_CurrentItemIdx = LogItem::ROOT_ITEM_IDX;
    m_DepthFirst = true;
    m_LastInOrderIdx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_ErrorCount = 0;
    m_RootItem.m_WarningCount = 0;
    MakeActive(WallClockNow());
    if (m_pJournal != nullptr)
        m_pJournal->Cleared();
}
