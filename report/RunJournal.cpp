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

using runjournal::itemblocks::ItemExtras;
using runjournal::itemblocks::WideValues;

namespace {

const std::size_t kGroupMask = (std::size_t(1) << runjournal::itemblocks::kGroupShift) - 1;

} // namespace

RunJournal::RunJournal(const std::string& descr) : RunJournal(descr, Quiet{false}) {}

RunJournal::RunJournal(const std::string& descr, Quiet quiet)
    : m_RootItem(nullptr, descr, LogItem::ROOT, LogItem::INFO, LogItem::NONE),
      m_RootTimes{WallClockNow(), -1}, m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX), m_DepthFirst(true),
      m_LastInOrderIdx(LogItem::ROOT_ITEM_IDX), m_pHookReport(nullptr), m_Quiet(quiet.quiet) {
    AdoptItems();
    MakeActive(m_RootTimes.begin_ns);
}

RunJournal::RunJournal(const RunJournal& other) : RunJournal(other, ReportLock(other)) {}

RunJournal::RunJournal(const RunJournal& other, const ReportLock&)
    : m_RootItem(other.m_RootItem), m_RootTimes(other.m_RootTimes),
      m_CurrentItemIdx(other.m_CurrentItemIdx), m_DepthFirst(other.m_DepthFirst),
      m_LastInOrderIdx(other.m_LastInOrderIdx), m_SideItemIdx(other.m_SideItemIdx),
      m_pHookReport(nullptr), m_Quiet(false) {
    std::unique_ptr<ItemExtras> extras(CopyItems(other, m_Items));
    std::unique_ptr<runjournal::detail::FieldTable> fields;
    if (other.m_pFields != nullptr)
        fields.reset(new runjournal::detail::FieldTable(*other.m_pFields));
    m_pExtras = extras.release();
    m_pFields = fields.release();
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
    // The copy, under other's lock; it may throw, and nothing has changed yet.
    runjournal::BlockArray<LogItem> items;
    std::unique_ptr<ItemExtras> extras;
    std::vector<std::int32_t> sideItems;
    std::unique_ptr<runjournal::detail::FieldTable> fields;
    LogItem root(other.m_RootItem);
    ItemTimes rootTimes;
    int currentItemIdx, lastInOrderIdx;
    bool depthFirst;
    {
        const ReportLock lock(other);
        // A journal records texts as they are: this report's is handed the
        // copy's, made now.
        if (m_pJournal != nullptr)
            other.MakeDeferredTexts();
        extras.reset(CopyItems(other, items));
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
    delete m_pExtras;
    m_pExtras = extras.release();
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
    other.m_Items.clear();
    delete m_pExtras;
    m_pExtras = other.m_pExtras;
    other.m_pExtras = nullptr;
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
    delete m_pExtras;
}

void RunJournal::AdoptItems() {
    // The root: a copy's record gives way to the report, its wide values
    // (if any) go beside it.
    if (m_RootItem.m_Where != LogItem::kRootItem) {
        const WideValues full{m_RootItem.GetType(), m_RootItem.GetStatus(), m_RootItem.GetSaved()};
        m_RootItem.FreeDetached();
        if (m_RootItem.m_Type == LogItem::kWide || m_RootItem.m_Status == LogItem::kWide ||
            m_RootItem.m_Saved == LogItem::kWide)
            Extras().wide[LogItem::ROOT_ITEM_IDX] = full;
    }
    m_RootItem.m_Where = LogItem::kRootItem;
    m_RootItem.m_Slot = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    // Every block of items names this report in its header.
    for (unsigned block = 0; block < runjournal::itemblocks::kMaxBlocks &&
                             runjournal::itemblocks::FirstIndex(block) < m_Items.size();
         ++block)
        runjournal::itemblocks::HeaderOf(
            &m_Items[static_cast<std::size_t>(runjournal::itemblocks::FirstIndex(block))], block)
            .report = this;
}

runjournal::itemblocks::ItemExtras& RunJournal::Extras() {
    if (m_pExtras == nullptr)
        m_pExtras = new ItemExtras;
    return *m_pExtras;
}

// Builds copies of the items of `from` in `to`, which is empty, as stored
// items whose blocks name no report yet (AdoptItems does); gives the copy of
// what `from` keeps beside them.
ItemExtras* RunJournal::CopyItems(const RunJournal& from, runjournal::BlockArray<LogItem>& to) {
    std::unique_ptr<ItemExtras> extras;
    if (from.m_pExtras != nullptr)
        extras.reset(new ItemExtras(*from.m_pExtras));
    from.m_Items.VisitFrom(0, [&](const LogItem& item) {
        const std::size_t position = to.size();
        LogItem& copy = to.EmplaceBackWith([&](void* slot) {
            return ::new (slot) LogItem(LogItem::InBlock{}, item, std::string(item.m_Descr));
        });
        copy.m_Where = item.m_Where;
        copy.m_Slot = item.m_Slot;
        if ((position & kGroupMask) == 0)
            runjournal::itemblocks::TimeBaseOf(&copy, copy.m_Where) =
                runjournal::itemblocks::TimeBaseOf(&item, item.m_Where);
        return true;
    });
    return extras.release();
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
    if (idx < LogItem::ROOT_ITEM_IDX || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount(), "GetItemTimes");
    return TimesAt(idx);
}

ItemTimes RunJournal::TimesAt(int position) const {
    if (position == LogItem::ROOT_ITEM_IDX)
        return m_RootTimes;
    const LogItem& item = m_Items[static_cast<std::size_t>(position)];
    if (runjournal::itemblocks::IsEscaped(item.m_Slot))
        return m_pExtras->times.at(position);
    return runjournal::itemblocks::DecodeTimes(
        item.m_Slot, runjournal::itemblocks::TimeBaseOf(&item, item.m_Where));
}

void RunJournal::PutTimes(LogItem& item, int position, ItemTimes times) {
    if (position == LogItem::ROOT_ITEM_IDX) {
        m_RootTimes = times;
        return;
    }
    const bool wasEscaped = runjournal::itemblocks::IsEscaped(item.m_Slot);
    if (runjournal::itemblocks::EncodeTimes(
            times, runjournal::itemblocks::TimeBaseOf(&item, item.m_Where), item.m_Slot)) {
        if (wasEscaped)
            m_pExtras->times.erase(position);
        return;
    }
    Extras().times[position] = times; // first: it may throw
    item.m_Slot = runjournal::itemblocks::kEscapedSlot;
}

int RunJournal::PositionOf(const LogItem* item) const {
    if (item == &m_RootItem)
        return LogItem::ROOT_ITEM_IDX;
    if (item->m_Where >= LogItem::kRootItem ||
        runjournal::itemblocks::HeaderOf(item, item->m_Where).report != this)
        return kNotStored;
    const std::int32_t position = LogItemAccess::Idx(*item);
    return position < GetItemCount() && &m_Items[static_cast<std::size_t>(position)] == item
               ? position
               : kNotStored;
}

void RunJournal::SetItemTimes(int idx, ItemTimes times) {
    if (idx < LogItem::ROOT_ITEM_IDX || idx >= GetItemCount())
        ThrowBadIndex(idx, GetItemCount(), "SetItemTimes");
    PutTimes(idx == LogItem::ROOT_ITEM_IDX ? m_RootItem : m_Items[static_cast<std::size_t>(idx)],
             idx, times);
    if (m_pJournal != nullptr) {
        const ItemTimes now = TimesAt(idx);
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
    MoveCursorOnto(LogItemAccess::Idx(item));
    MakeActive(TimesAt(LogItemAccess::Idx(item)).begin_ns);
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
    const int idx = static_cast<int>(m_Items.size());
    // Counted as the protected constructor counts. The locked addition waits
    // for the stores before it to drain, so it comes before the new item's
    // stores to memory that may be fresh, not after them.
    LogItem::CountBuilt();
    LogItem& added = Append(parentIdx, stamp, [&](void* slot) {
        return ::new (slot) LogItem(LogItem::InBlock{}, std::move(descr), type, status, saved);
    });
    if (added.m_Type == LogItem::kWide || added.m_Status == LogItem::kWide ||
        added.m_Saved == LogItem::kWide)
        NoteWide(idx, {type, status, saved});
    if (m_pJournal != nullptr)
        m_pJournal->ItemAdded(idx, parentIdx, type, status, saved, added.m_Descr,
                              {stamp.begin_ns, stamp.end_ns});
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
        added = &m_Items.EmplaceBackWith(build);
    } catch (...) {
        if (placing == Placing::SIDE_ITEM)
            m_SideItemIdx.pop_back();
        throw;
    }
    // The item lives in block `block`, whose header names this report, and
    // keeps its times against the base of its group.
    const runjournal::blockarray::Place place =
        runjournal::blockarray::PlaceOf<runjournal::itemblocks::kFirstShift>(count);
    const unsigned block = place.block;
    added->m_Where = static_cast<std::uint8_t>(block);
    // The header is written only for the block's first item, before any
    // other item of it exists: the setters of other threads read it, unlocked,
    // to find the lock of the item's report.
    if (place.offset == 0)
        runjournal::itemblocks::HeaderOf(added, block).report = this;
    if ((count & kGroupMask) == 0)
        runjournal::itemblocks::TimeBaseOf(added, block) = times.begin_ns;
    added->m_ParentIdx = parentIdx;
    if (!runjournal::itemblocks::EncodeTimes(
            times, runjournal::itemblocks::TimeBaseOf(added, block), added->m_Slot)) {
        try {
            Extras().times[static_cast<std::int32_t>(count)] = times;
        } catch (...) {
            m_Items.pop_back();
            if (placing == Placing::SIDE_ITEM)
                m_SideItemIdx.pop_back();
            throw;
        }
        added->m_Slot = runjournal::itemblocks::kEscapedSlot;
    }
    if (placing == Placing::IN_ORDER)
        m_LastInOrderIdx = static_cast<int>(count);
    else if (placing == Placing::OUT_OF_ORDER)
        m_DepthFirst = false;
    return *added;
}

// A journal's items come back as they were written, each below an earlier
// item (the reader checks).
void RunJournal::AppendAsItStands(LogItem&& item, ItemTimes times) {
    const WideValues full{item.GetType(), item.GetStatus(), item.GetSaved()};
    const int idx = GetItemCount();
    LogItem& added = Append(item.m_ParentIdx, times, [&](void* slot) {
        return ::new (slot) LogItem(LogItem::InBlock{}, item, std::move(item.m_Descr));
    });
    if (added.m_Type == LogItem::kWide || added.m_Status == LogItem::kWide ||
        added.m_Saved == LogItem::kWide)
        NoteWide(idx, full);
}

void RunJournal::NoteWide(int idx, runjournal::itemblocks::WideValues values) {
    try {
        Extras().wide[idx] = values;
    } catch (...) {
        m_Items.pop_back();
        throw;
    }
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
    LogItem& item = m_Items[static_cast<std::size_t>(closed)];
    m_CurrentItemIdx = item.m_ParentIdx;
    const std::int64_t end = WallClockNow();
    if (!runjournal::itemblocks::CloseInSlot(
            item.m_Slot, runjournal::itemblocks::TimeBaseOf(&item, item.m_Where), end)) {
        ItemTimes times = TimesAt(closed);
        times.end_ns = end;
        PutTimes(item, closed, times);
    }
    if (m_pJournal != nullptr)
        m_pJournal->ItemClosed(closed, end, m_CurrentItemIdx);
    return true;
}

void RunJournal::MoveCursorOnto(int idx) {
    if (m_CurrentItemIdx == idx)
        return; // opened already, on the shortening route
    m_CurrentItemIdx = idx;
    LogItem& item = m_Items[static_cast<std::size_t>(idx)];
    if (!runjournal::itemblocks::OpenInSlot(item.m_Slot)) {
        ItemTimes times = TimesAt(idx);
        times.end_ns = -1;
        PutTimes(item, idx, times);
    }
    if (m_pJournal != nullptr)
        m_pJournal->ItemOpened(idx);
}

void RunJournal::Clear() {
    const ReportLock lock(*this);
    // The blocks stay: a report cleared between jobs logs the next one into
    // memory it has already touched.
    m_Items.ClearKeepingBlocks();
    if (m_pExtras != nullptr) {
        m_pExtras->times.clear();
        // The root's wide values stay with the root.
        for (auto at = m_pExtras->wide.begin(); at != m_pExtras->wide.end();)
            at = at->first == LogItem::ROOT_ITEM_IDX ? std::next(at) : m_pExtras->wide.erase(at);
    }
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
