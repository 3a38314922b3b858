// The report store: construction, copying, the active report, look-up, the
// open-item cursor, Clear, AddItem and OpenItem.
#include "report/RunJournal.h"

#include "report/BlockArrayImpl.h"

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

} // namespace

RunJournal::RunJournal(const std::string& descr)
    : m_RootItem(nullptr, descr, LogItem::ROOT, LogItem::INFO, LogItem::NONE),
      m_CurrentItemIdx(LogItem::ROOT_ITEM_IDX), m_DepthFirst(true),
      m_LastInOrderIdx(LogItem::ROOT_ITEM_IDX), m_pHookReport(nullptr) {
    m_RootItem.m_Idx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_pReport = this;
    MakeActive();
}

RunJournal::RunJournal(const RunJournal& other)
    : m_RootItem(other.m_RootItem), m_Items(other.m_Items),
      m_CurrentItemIdx(other.m_CurrentItemIdx), m_DepthFirst(other.m_DepthFirst),
      m_LastInOrderIdx(other.m_LastInOrderIdx), m_SideItemIdx(other.m_SideItemIdx),
      m_pHookReport(nullptr) {
    AdoptItems();
}

RunJournal& RunJournal::operator=(const RunJournal& other) {
    if (this == &other)
        return *this;
    runjournal::BlockArray<LogItem> items(other.m_Items); // may throw; nothing changed yet
    std::vector<std::int32_t> sideItems(other.m_SideItemIdx);
    LogItem root(other.m_RootItem);
    HookToTesselDll(false);
    // The root stays this report's root; it takes the other root's values.
    m_RootItem = std::move(root);
    m_Items.swap(items);
    m_CurrentItemIdx = other.m_CurrentItemIdx;
    m_DepthFirst = other.m_DepthFirst;
    m_LastInOrderIdx = other.m_LastInOrderIdx;
    m_SideItemIdx.swap(sideItems);
    AdoptItems();
    return *this;
}

RunJournal::~RunJournal() {
    HookToTesselDll(false);
    if (m_ActiveRunJournal == this)
        m_ActiveRunJournal = nullptr;
}

void RunJournal::AdoptItems() {
    m_RootItem.m_pReport = this;
    m_Items.VisitFrom(0, [this](LogItem& item) {
        item.m_pReport = this;
        return true;
    });
}

RunJournal& RunJournal::GetActive() {
    if (m_ActiveRunJournal == nullptr)
        throw std::logic_error("RunJournal::GetActive: no active report is alive");
    return *m_ActiveRunJournal;
}

namespace {

[[noreturn]] void ThrowBadIndex(int idx, int count) {
    throw std::out_of_range("RunJournal::GetItem: index " + std::to_string(idx) +
                            " is outside -1 .. count - 1 (count " + std::to_string(count) + ")");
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

LogItem& RunJournal::GetCurrentItem() {
    return GetItem(m_CurrentItemIdx);
}

const LogItem& RunJournal::GetCurrentItem() const {
    return GetItem(m_CurrentItemIdx);
}

// Every adding member takes its own copy of the texts it is given before it
// adds anything, so that a text read from one of this report's items stays
// what it was.
LogItem& RunJournal::AddItem(int parentIdx, const std::string& descr, LogItem::Type type,
                             LogItem::Status status, LogItem::Saved saved) {
    return PlaceItem(parentIdx, std::string(descr), type, status, saved);
}

LogItem& RunJournal::AddItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                             LogItem::Saved saved) {
    return PlaceItem(m_CurrentItemIdx, std::string(descr), type, status, saved);
}

LogItem& RunJournal::OpenItem(const std::string& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
    return OpenPlacedItem(std::string(descr), type, status, saved);
}

LogItem& RunJournal::OpenItem(const CString& descr, LogItem::Type type, LogItem::Status status,
                              LogItem::Saved saved) {
    return OpenPlacedItem(std::string(descr.GetString()), type, status, saved);
}

LogItem& RunJournal::PlaceItem(int parentIdx, std::string&& descr, LogItem::Type type,
                               LogItem::Status status, LogItem::Saved saved) {
    if (IsShorteningType(type) && descr.size() > kMaxNameLength)
        return PlaceShortenedItem(descr.substr(0, kMaxNameLength), std::move(descr), type, status,
                                  saved);
    if (parentIdx < LogItem::ROOT_ITEM_IDX || parentIdx >= GetItemCount())
        throw std::out_of_range("RunJournal::AddItem: parent index " + std::to_string(parentIdx) +
                                " is outside -1 .. count - 1 (count " +
                                std::to_string(GetItemCount()) + ")");
    return AppendItem(parentIdx, std::move(descr), type, status, saved);
}

LogItem& RunJournal::OpenPlacedItem(std::string&& descr, LogItem::Type type, LogItem::Status status,
                                    LogItem::Saved saved) {
    LogItem& item = PlaceItem(m_CurrentItemIdx, std::move(descr), type, status, saved);
    m_CurrentItemIdx = item.m_Idx;
    MakeActive();
    return item;
}

LogItem& RunJournal::AppendItem(int parentIdx, std::string&& descr, LogItem::Type type,
                                LogItem::Status status, LogItem::Saved saved) {
    const std::size_t count = m_Items.size();
    if (count >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error(
            "RunJournal::AddItem: the report holds the most items an index can name");
    const Placing placing = PlacingBelow(parentIdx);
    if (placing == Placing::SIDE_ITEM)
        m_SideItemIdx.push_back(static_cast<std::int32_t>(count)); // may throw; nothing changed
    LogItem* added;
    try {
        added = &m_Items.EmplaceBackWith([&](void* slot) {
            return ::new (slot)
                LogItem(LogItem::TakingDescr{}, this, std::move(descr), type, status, saved);
        });
    } catch (...) {
        if (placing == Placing::SIDE_ITEM)
            m_SideItemIdx.pop_back();
        throw;
    }
    added->m_Idx = static_cast<int>(count);
    added->m_ParentIdx = parentIdx;
    if (placing == Placing::IN_ORDER)
        m_LastInOrderIdx = added->m_Idx;
    else if (placing == Placing::OUT_OF_ORDER)
        m_DepthFirst = false;
    return *added;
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
    while (idx > parentIdx)
        idx = m_Items[static_cast<std::size_t>(idx)].m_ParentIdx;
    if (idx != parentIdx)
        return Placing::OUT_OF_ORDER;
    return parentIdx > openIdx ? Placing::IN_ORDER : Placing::SIDE_ITEM;
}

bool RunJournal::CloseItem() {
    if (m_CurrentItemIdx == LogItem::ROOT_ITEM_IDX)
        return false;
    m_CurrentItemIdx = GetCurrentItem().m_ParentIdx;
    return true;
}

void RunJournal::Clear() {
    m_Items.clear();
    std::vector<std::int32_t>().swap(m_SideItemIdx);
    m_CurrentItemIdx = LogItem::ROOT_ITEM_IDX;
    m_DepthFirst = true;
    m_LastInOrderIdx = LogItem::ROOT_ITEM_IDX;
    m_RootItem.m_ErrorCount = 0;
    m_RootItem.m_WarningCount = 0;
    MakeActive();
}
