#include "views/detail/OMBuilder.h"

#include "report/detail/OMVersionBuild.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Raises `target` to `by`'s status and saved state where they are larger.
void RaiseBy(LogItem& target, const LogItem& by) {
    if (target.GetStatus() < by.GetStatus())
        target.SetStatus(by.GetStatus());
    if (target.GetSaved() < by.GetSaved())
        target.SetSaved(by.GetSaved());
}

// Levels whose items descend into containers: ROOT to DIGITIZE_DATA.
bool Descends(int level) {
    return level >= 0 && level <= 5;
}

} // namespace

OMBuilder::OMBuilder(RunJournal& out, std::size_t expectedItems) : m_Out(out), m_Group(out) {
    const std::size_t entries = static_cast<std::size_t>(out.GetItemCount()) + expectedItems;
    m_Equal.Reserve(entries);
    m_NewestAtLevel.reserve(entries + 1);
    m_NewestAtLevel.emplace_back();
    m_NewestAtLevel.back().fill(-1);
    IndexNewItems(-1);
}

void OMBuilder::IndexNewItems(std::int32_t insertedIdx) {
    const ItemArray& items = LogItemAccess::Items(m_Out);
    for (; m_Indexed < m_Out.GetItemCount(); ++m_Indexed) {
        const LogItem& item = items[static_cast<std::size_t>(m_Indexed)];
        const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
        if (m_Indexed != insertedIdx)
            m_Equal.Insert(items, m_Indexed);
        const int level = LogItemAccess::OMLevel(item.GetType());
        if (level >= 0 && level < kContainerLevels)
            m_NewestAtLevel[static_cast<std::size_t>(parentIdx) + 1][level] = m_Indexed;
        m_NewestAtLevel.emplace_back();
        m_NewestAtLevel.back().fill(-1);
    }
}

std::int32_t OMBuilder::NewestContainer(std::int32_t parentIdx, int level) const {
    const auto& newest = m_NewestAtLevel[static_cast<std::size_t>(parentIdx) + 1];
    const int below = level < kContainerLevels ? level : kContainerLevels;
    return below <= 0 ? -1 : *std::max_element(newest.begin(), newest.begin() + below);
}

void OMBuilder::MergeTimes(std::int32_t idx, const ItemTimes* times) {
    if (times == nullptr || idx < 0 || idx >= m_Out.GetItemCount())
        return; // the root keeps its report's own times
    ItemTimes merged = m_Out.GetItemTimes(idx);
    merged.begin_ns = std::min(merged.begin_ns, times->begin_ns);
    // An item still open (-1) ends later than any that ended.
    if (merged.end_ns != -1)
        merged.end_ns = times->end_ns == -1 ? -1 : std::max(merged.end_ns, times->end_ns);
    LogItemAccess::SetTimes(m_Out, idx, merged);
}

std::int32_t OMBuilder::Place(LogItem& parent, const LogItem& item, const ItemTimes* times,
                              const std::uint64_t* knownTextHash) {
    const int level = LogItemAccess::OMLevel(item.GetType());
    if (parent.GetType() == item.GetType()) {
        if (SubItemKeyTable::EqualIgnoringCase(parent.GetDescr().c_str(),
                                               item.GetDescr().c_str())) {
            RaiseBy(parent, item);
            MergeTimes(LogItemAccess::PositionOf(m_Out, parent), times);
        }
        return LogItemAccess::Idx(parent);
    }
    std::int32_t parentIdx = LogItemAccess::Idx(parent);
    const char* descr = item.GetDescr().c_str();
    SubItemKeyTable::Spot spot{0, -1};
    std::uint32_t hash = 0;
    bool looked = false;
    if (parentIdx >= -1 && parentIdx < m_Out.GetItemCount()) {
        const std::uint64_t textHash =
            knownTextHash != nullptr ? *knownTextHash : SubItemKeyTable::TextHash(descr);
        for (;;) {
            hash = SubItemKeyTable::Hash(parentIdx, item.GetType(), textHash);
            spot =
                m_Equal.Find(LogItemAccess::Items(m_Out), parentIdx, item.GetType(), descr, hash);
            looked = true;
            const std::int32_t equalIdx = spot.idx;
            const std::int32_t containerIdx =
                Descends(level) ? NewestContainer(parentIdx, level) : -1;
            if (equalIdx < 0 && containerIdx < 0)
                break;
            if (equalIdx > containerIdx) {
                RaiseBy(m_Out.GetItem(equalIdx), item);
                MergeTimes(equalIdx, times);
                return equalIdx;
            }
            parentIdx = containerIdx; // the newest container: look among its sub-items
        }
    }
    const LogItem& placed =
        LogItemAccess::AddItemWithTimes(m_Out, parentIdx, item.GetDescr(), item.GetType(),
                                        item.GetStatus(), item.GetSaved(), times);
    const std::int32_t added = LogItemAccess::Idx(placed);
    // On the plain path one item was added, with `times`, below `parentIdx`;
    // on the shortening route the item and its warning came from `item` too.
    const bool plain = added == m_Out.GetItemCount() - 1;
    if (times != nullptr && !plain) {
        for (std::int32_t idx = added; idx < m_Out.GetItemCount(); ++idx)
            LogItemAccess::SetTimes(m_Out, idx, *times);
    }
    // The new item has the key just looked up: it goes where that look-up
    // stopped.
    if (plain && looked)
        m_Equal.InsertAt(spot, added, hash);
    IndexNewItems(plain && looked ? added : -1);
    return added;
}

void OMBuilder::Enrich(const LogItem& source, std::int32_t omParentIdx, int omLevel) {
    RunJournal* sourceReport = LogItemAccess::Report(source);
    if (sourceReport == nullptr)
        return;
    struct OMParent {
        std::int32_t idx; // in `out`
        int level;
    };
    // Each look-up of the key table misses the cache at its first slot. The
    // walk mostly visits items in index order, so the slot where the next
    // item's look-up begins is loaded ahead: while this item is placed when
    // the next one is its sibling (the same parent in `out`), right after
    // when it is its sub-item (below the item this one became). The next
    // placement takes the text hash computed for that.
    const ItemArray& sourceItems = LogItemAccess::Items(*sourceReport);
    const std::int32_t sourceCount = sourceReport->GetItemCount();
    std::int32_t hashedIdx = -1;
    std::uint64_t hashedText = 0;
    auto placeBelow = [&](std::int32_t omParent, const LogItem& sub, const ItemTimes& times) {
        const std::int32_t idx = LogItemAccess::Idx(sub);
        const std::uint64_t textHash =
            hashedIdx == idx ? hashedText : SubItemKeyTable::TextHash(sub.GetDescr().c_str());
        const LogItem* next = idx + 1 < sourceCount
                                  ? &sourceItems[static_cast<std::size_t>(idx) + 1]
                                  : nullptr;
        if (next != nullptr) {
            hashedIdx = idx + 1;
            hashedText = SubItemKeyTable::TextHash(next->GetDescr().c_str());
            if (LogItemAccess::ParentIdx(*next) == LogItemAccess::ParentIdx(sub))
                m_Equal.Prefetch(SubItemKeyTable::Hash(omParent, next->GetType(), hashedText));
        }
        const std::int32_t placed = Place(m_Out.GetItem(omParent), sub, &times, &textHash);
        if (next != nullptr && LogItemAccess::ParentIdx(*next) == idx)
            m_Equal.Prefetch(SubItemKeyTable::Hash(placed, next->GetType(), hashedText));
        return placed;
    };
    VisitBranch(*sourceReport, LogItemAccess::Idx(source), OMParent{omParentIdx, omLevel},
                [&](const LogItem& sub, OMParent& parent) {
                    const int level = LogItemAccess::OMLevel(sub.GetType());
                    // The walk visits the source's own items, each at its index.
                    const ItemTimes times = sourceReport->GetItemTimes(LogItemAccess::Idx(sub));
                    if (level >= parent.level) {
                        parent = {placeBelow(parent.idx, sub, times), level};
                        return true;
                    }
                    if (level == -1 && sub.GetType() == LogItem::MESSAGE) {
                        placeBelow(parent.idx, sub, times); // its own sub-items are dropped
                        return false;
                    }
                    // Dissolved: its sub-items are placed as if they hung where it does.
                    // Otherwise it ranks above its OM parent: left out with its branch.
                    return level == -1;
                });
}

namespace runjournal {

std::int32_t PlaceOMItem(RunJournal& out, LogItem& parent, const LogItem& item) {
    OMBuilder builder(out);
    // `item` may be a copy whose report is gone, so its report is not asked
    // for times: the placed item keeps those of its addition to `out`.
    return builder.Place(parent, item, nullptr);
}

void EnrichOMVersion(RunJournal& out, std::size_t expectedItems, const LogItem& source,
                     std::int32_t omParentIdx, int omLevel) {
    OMBuilder builder(out, expectedItems);
    builder.Enrich(source, omParentIdx, omLevel);
}

} // namespace runjournal
