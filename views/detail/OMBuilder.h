// OMBuilder: places source items into an OM version (`out`) without scanning
// out's children for every placement.
//
// For every item of `out` it keeps, by type and description (ignoring ASCII
// case), its newest sub-item with that key, and by OM level, its newest
// sub-item at that level. The backward scan over a candidate parent's sub-items stops at the
// newest sub-item that is either equal to the placed item or a container of
// it, so the index finds that sub-item directly: the later of the newest
// equal one and the newest container. Every item that reaches `out`,
// shortened items and their warnings included, is indexed as it arrives.
// Not installed.
#pragma once

#include "report/detail/BranchWalk.h"
#include "report/detail/ChangeGroup.h"
#include "views/detail/SubItemKeyTable.h"

#include <array>
#include <cstdint>
#include <vector>

class OMBuilder {
public:
    // Indexes the items `out` holds already, with room for about
    // `expectedItems` more.
    explicit OMBuilder(RunJournal& out, std::size_t expectedItems = 0);

    // Finds or creates the item of `out` that stands for the source item
    // `item`, starting at the candidate parent `parent` (an item of `out`).
    // Returns its index in `out`. The item of `out` takes `times`, the
    // source item's times (null: none known): a new one as they are, a
    // merged one the earliest begin and the latest end.
    // `textHash`, when given, is SubItemKeyTable::TextHash of item's description.
    std::int32_t Place(LogItem& parent, const LogItem& item, const ItemTimes* times,
                       const std::uint64_t* textHash = nullptr);
    // Carries the sub-items of the source item `source` (not the item
    // itself) into `out`, below the item with index `omParentIdx`, whose OM
    // level is `omLevel`.
    void Enrich(const LogItem& source, std::int32_t omParentIdx, int omLevel);

private:
    // Levels that can hold items of a larger level and be descended into:
    // ROOT to PIECE (an item descends for levels 0 to 5, into smaller ones).
    static const int kContainerLevels = 5;

    // Indexes the items added to `out` since the last call; the one with
    // index `insertedIdx` is in the key table already.
    void IndexNewItems(std::int32_t insertedIdx);
    std::int32_t NewestContainer(std::int32_t parentIdx, int level) const;
    void MergeTimes(std::int32_t idx, const ItemTimes* times);

    RunJournal& m_Out;
    ChangeGroup m_Group;        // what one placement or enrichment adds to `out` is recorded as one
    std::int32_t m_Indexed = 0; // items of `out` indexed so far
    SubItemKeyTable m_Equal;
    // Slot parentIdx + 1: the newest sub-item at each container level, or -1.
    std::vector<std::array<std::int32_t, kContainerLevels>> m_NewestAtLevel;
};
