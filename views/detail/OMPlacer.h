// OMPlacer: carries the items of a source report into an OM version (the
// target) without scanning the target's sub-items from the start for every
// placement.
//
// The target is an OM version as a report holds it (views/OMBuilder.cpp)
// or as the export holds it before it writes its records
// (views/NetRecords.cpp). It offers:
//   kKeepsTimes                      whether its items take the source's times
//   Count()                          its items
//   Type(idx), Descr(idx), ParentOf(idx)   of an item (-1: its root)
//   Raise(idx, by, times)            raises the item by the source item `by`
//   Add(parentIdx, item, times)      appends an item made from the source item;
//                                    its index (on the report's shortening route,
//                                    more than one item arrives, placed by it)
//
// The placer links the sub-items of every item of the target newest first:
// the backward scan over a candidate parent's sub-items stops at the newest
// sub-item that is equal to the placed item or a container of it, and the
// sub-items of one parent are the few items placed beside one another, so
// the scan runs over what the walk has just touched. A parent with many
// sub-items is looked up instead: its sub-items go into one key table (the
// newest equal one) and it keeps its newest sub-item at each container
// level; the later of the two is where the scan would have stopped. Every
// item that reaches the target, shortened items and their warnings
// included, is linked as it arrives. Not installed.
#pragma once

#include "report/detail/BranchWalk.h"
#include "views/detail/SubItemKeyTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace omplacer {

// Levels whose items descend into containers: ROOT to DIGITIZE_DATA.
inline bool Descends(int level) {
    return level >= 0 && level <= 5;
}

// Levels that can hold items of a larger level and be descended into:
// ROOT to PIECE.
const int kContainerLevels = 5;

// Sub-items a parent's scan runs over before the parent is looked up in the
// key table instead.
const std::uint16_t kScannedSubItems = 16;

} // namespace omplacer

template <typename Target> class OMPlacer {
public:
    // Links the items `target` holds already, with room for about
    // `expectedItems` more.
    OMPlacer(Target& target, std::size_t expectedItems) : m_Target(target) {
        m_Nodes.reserve(static_cast<std::size_t>(target.Count()) + expectedItems + 1);
        m_Nodes.push_back(Node{-1, -1, 0, 0, false, 0});
        LinkNewItems(-1, 0);
    }

    // Finds or creates the item of the target that stands for the source
    // item `item`, below the target item `parentIdx` (whose type differs
    // from item's, or whose description does); its index. `textHash` is
    // SubItemKeyTable::TextHash of item's description.
    std::int32_t PlaceBelow(std::int32_t parentIdx, const LogItem& item, const ItemTimes* times,
                            std::uint64_t textHash) {
        const LogItem::Type type = item.GetType();
        const int level = LogItemAccess::OMLevel(type);
        const bool descends = omplacer::Descends(level);
        const char* descr = item.GetDescr().c_str();
        const std::uint32_t siblingHash = SubItemKeyTable::SiblingHash(type, textHash);
        auto isEqual = [&](std::int32_t idx) {
            return m_Target.Type(idx) == type &&
                   SubItemKeyTable::EqualIgnoringCase(m_Target.Descr(idx), descr);
        };
        std::int32_t parent = parentIdx;
        if (parent >= -1 && parent < m_Target.Count()) {
            for (;;) {
                const Node& node = m_Nodes[static_cast<std::size_t>(parent) + 1];
                std::int32_t equalIdx = -1;
                std::int32_t containerIdx = -1;
                if (!node.manySubItems) {
                    for (std::int32_t k = node.newestSub; k >= 0;
                         k = m_Nodes[static_cast<std::size_t>(k) + 1].olderSibling) {
                        const Node& sub = m_Nodes[static_cast<std::size_t>(k) + 1];
                        if (sub.siblingHash == siblingHash && isEqual(k)) {
                            equalIdx = k;
                            break;
                        }
                        if (descends && sub.level >= 0 && sub.level < level) {
                            containerIdx = k;
                            break;
                        }
                    }
                } else {
                    const std::int32_t p = parent;
                    equalIdx = m_Keys
                                   .Find(SubItemKeyTable::Hash(p, type, textHash),
                                         [&](std::int32_t idx) {
                                             return m_Target.ParentOf(idx) == p && isEqual(idx);
                                         })
                                   .idx;
                    if (descends)
                        containerIdx = NewestContainer(parent, level);
                }
                if (equalIdx < 0 && containerIdx < 0)
                    break;
                if (equalIdx > containerIdx) {
                    m_Target.Raise(equalIdx, item, times);
                    return equalIdx;
                }
                parent = containerIdx; // the newest container: look among its sub-items
            }
        }
        const std::int32_t added = m_Target.Add(parent, item, times);
        // On the plain path the one item added has item's description; on
        // the report's shortening route it has a shortened one.
        LinkNewItems(added == m_Target.Count() - 1 ? added : -1, textHash);
        return added;
    }

    // Places the source item `item` where the walk reached the target item
    // `parentIdx`: an item of the parent's own type merges into it when
    // equal and is otherwise dropped, any other goes below it.
    std::int32_t Place(std::int32_t parentIdx, const LogItem& item, const ItemTimes* times,
                       std::uint64_t textHash) {
        if (m_Target.Type(parentIdx) != item.GetType())
            return PlaceBelow(parentIdx, item, times, textHash);
        if (SubItemKeyTable::EqualIgnoringCase(m_Target.Descr(parentIdx), item.GetDescr().c_str()))
            m_Target.Raise(parentIdx, item, times);
        return parentIdx;
    }

    // Carries the sub-items of the source item `source` (not the item
    // itself), an item of `sourceReport`, into the target below its item
    // `omParentIdx`, whose OM level is `omLevel`.
    void Enrich(const RunJournal& sourceReport, const LogItem& source, std::int32_t omParentIdx,
                int omLevel) {
        struct OMParent {
            std::int32_t idx; // in the target
            int level;
        };
        // A look-up of the key table misses the cache at its first slot. The
        // walk mostly visits items in index order: where the next item is a
        // sibling below a parent that is looked up, its slot is loaded while
        // this item is placed, and its text hash kept for its placement.
        const ItemArray& sourceItems = LogItemAccess::Items(sourceReport);
        const std::int32_t sourceCount = sourceReport.GetItemCount();
        std::int32_t hashedIdx = -1;
        std::uint64_t hashedText = 0;
        auto placeBelow = [&](std::int32_t omParent, const LogItem& sub) {
            const std::int32_t idx = LogItemAccess::Idx(sub);
            const std::uint64_t textHash =
                hashedIdx == idx ? hashedText : SubItemKeyTable::TextHash(sub.GetDescr().c_str());
            if (idx + 1 < sourceCount &&
                m_Nodes[static_cast<std::size_t>(omParent) + 1].manySubItems) {
                const LogItem& next = sourceItems[static_cast<std::size_t>(idx) + 1];
                if (LogItemAccess::ParentIdx(next) == LogItemAccess::ParentIdx(sub)) {
                    hashedIdx = idx + 1;
                    hashedText = SubItemKeyTable::TextHash(next.GetDescr().c_str());
                    m_Keys.Prefetch(SubItemKeyTable::Hash(omParent, next.GetType(), hashedText));
                }
            }
            ItemTimes times{};
            if (Target::kKeepsTimes)
                times = sourceReport.GetItemTimes(idx); // the walk visits the source's own items
            return Place(omParent, sub, Target::kKeepsTimes ? &times : nullptr, textHash);
        };
        VisitBranch(sourceReport, LogItemAccess::Idx(source), OMParent{omParentIdx, omLevel},
                    [&](const LogItem& sub, OMParent& parent) {
                        const int level = LogItemAccess::OMLevel(sub.GetType());
                        if (level >= parent.level) {
                            parent = {placeBelow(parent.idx, sub), level};
                            return true;
                        }
                        if (level == -1 && sub.GetType() == LogItem::MESSAGE) {
                            placeBelow(parent.idx, sub); // its own sub-items are dropped
                            return false;
                        }
                        // Dissolved: its sub-items are placed as if they hung where it
                        // does. Otherwise it ranks above its OM parent: left out with
                        // its branch.
                        return level == -1;
                    });
    }

private:
    // What the placer knows of an item of the target (of its root at 0, of
    // the item with index idx at idx + 1).
    struct Node {
        std::int32_t newestSub;    // its newest sub-item, or -1
        std::int32_t olderSibling; // the sub-item of its parent before it, or -1
        std::uint32_t siblingHash; // SiblingHash of its type and description
        std::int8_t level;         // the OM level of its type
        bool manySubItems;         // its sub-items are in the key table
        std::uint16_t subItems;    // how many it has, up to kScannedSubItems
    };

    // Links the items added to the target since the last call; the one with
    // index `knownIdx` has a description whose TextHash is `knownTextHash`.
    void LinkNewItems(std::int32_t knownIdx, std::uint64_t knownTextHash) {
        for (std::int32_t idx = static_cast<std::int32_t>(m_Nodes.size()) - 1;
             idx < m_Target.Count(); ++idx) {
            const LogItem::Type type = m_Target.Type(idx);
            const std::uint64_t textHash =
                idx == knownIdx ? knownTextHash : SubItemKeyTable::TextHash(m_Target.Descr(idx));
            m_Nodes.push_back(Node{-1, -1, SubItemKeyTable::SiblingHash(type, textHash),
                                   static_cast<std::int8_t>(LogItemAccess::OMLevel(type)), false,
                                   0});
            const std::int32_t parent = m_Target.ParentOf(idx);
            if (parent < -1 || parent >= idx)
                continue; // not a sub-item of an earlier item: never looked for
            Node& parentNode = m_Nodes[static_cast<std::size_t>(parent) + 1];
            m_Nodes.back().olderSibling = parentNode.newestSub;
            parentNode.newestSub = idx;
            if (parentNode.manySubItems)
                AddToKeys(parent, idx, textHash);
            else if (++parentNode.subItems == omplacer::kScannedSubItems)
                LookUpFromNowOn(parent);
        }
    }

    // From now on the sub-items of `parent` are looked up, not scanned.
    void LookUpFromNowOn(std::int32_t parent) {
        Node& node = m_Nodes[static_cast<std::size_t>(parent) + 1];
        node.manySubItems = true;
        m_NewestAtLevel[parent].fill(-1);
        std::vector<std::int32_t> subItems;
        for (std::int32_t k = node.newestSub; k >= 0;
             k = m_Nodes[static_cast<std::size_t>(k) + 1].olderSibling)
            subItems.push_back(k);
        // Oldest first, so that the newest of equal ones is the one kept.
        for (auto k = subItems.rbegin(); k != subItems.rend(); ++k)
            AddToKeys(parent, *k, SubItemKeyTable::TextHash(m_Target.Descr(*k)));
    }

    void AddToKeys(std::int32_t parent, std::int32_t idx, std::uint64_t textHash) {
        const LogItem::Type type = m_Target.Type(idx);
        const char* descr = m_Target.Descr(idx);
        const std::uint32_t hash = SubItemKeyTable::Hash(parent, type, textHash);
        const SubItemKeyTable::Spot spot = m_Keys.Find(hash, [&](std::int32_t k) {
            return m_Target.ParentOf(k) == parent && m_Target.Type(k) == type &&
                   SubItemKeyTable::EqualIgnoringCase(m_Target.Descr(k), descr);
        });
        m_Keys.InsertAt(spot, idx, hash);
        const int level = m_Nodes[static_cast<std::size_t>(idx) + 1].level;
        if (level >= 0 && level < omplacer::kContainerLevels)
            m_NewestAtLevel[parent][static_cast<std::size_t>(level)] = idx;
    }

    // The newest sub-item of `parent` (whose sub-items are looked up) at a
    // level smaller than `level`, or -1.
    std::int32_t NewestContainer(std::int32_t parent, int level) const {
        const auto& newest = m_NewestAtLevel.at(parent);
        const int below = std::min(level, omplacer::kContainerLevels);
        return below <= 0 ? -1 : *std::max_element(newest.begin(), newest.begin() + below);
    }

    Target& m_Target;
    std::vector<Node> m_Nodes;
    SubItemKeyTable m_Keys; // the sub-items of the parents with many
    std::unordered_map<std::int32_t, std::array<std::int32_t, omplacer::kContainerLevels>>
        m_NewestAtLevel; // of the parents with many sub-items
};
