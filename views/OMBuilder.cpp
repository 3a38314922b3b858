#include "views/OMBuilder.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

std::string Folded(const std::string& descr) {
    std::string folded(descr.c_str(), std::strlen(descr.c_str()));
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return Folded(a) == Folded(b);
}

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

std::size_t OMBuilder::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>()(key.folded);
    h ^= (static_cast<std::size_t>(static_cast<std::uint32_t>(key.parentIdx)) << 1) *
         0x9e3779b97f4a7c15ull;
    h ^= static_cast<std::size_t>(static_cast<std::uint32_t>(key.type)) * 0xff51afd7ed558ccdull;
    return h;
}

OMBuilder::OMBuilder(RunJournal& out) : m_Out(out) {
    m_NewestAtLevel.reserve(static_cast<std::size_t>(out.GetItemCount()) + 1);
    m_NewestAtLevel.emplace_back();
    m_NewestAtLevel.back().fill(-1);
    IndexNewItems();
}

void OMBuilder::IndexNewItems() {
    const LogItem* items = LogItemAccess::Items(m_Out);
    for (; m_Indexed < m_Out.GetItemCount(); ++m_Indexed) {
        const LogItem& item = items[m_Indexed];
        const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
        m_NewestEqual[Key{parentIdx, item.GetType(), Folded(item.GetDescr())}] = m_Indexed;
        const int level = LogItemAccess::OMLevel(item.GetType());
        if (level >= 0)
            m_NewestAtLevel[static_cast<std::size_t>(parentIdx) + 1][level] = m_Indexed;
        m_NewestAtLevel.emplace_back();
        m_NewestAtLevel.back().fill(-1);
    }
}

std::int32_t OMBuilder::NewestContainer(std::int32_t parentIdx, int level) const {
    const auto& newest = m_NewestAtLevel[static_cast<std::size_t>(parentIdx) + 1];
    return level <= 0 ? -1 : *std::max_element(newest.begin(), newest.begin() + level);
}

std::int32_t OMBuilder::Place(LogItem& parent, const LogItem& item) {
    const int level = LogItemAccess::OMLevel(item.GetType());
    if (parent.GetType() == item.GetType()) {
        if (EqualIgnoringCase(parent.GetDescr(), item.GetDescr()))
            RaiseBy(parent, item);
        return LogItemAccess::Idx(parent);
    }
    std::int32_t parentIdx = LogItemAccess::Idx(parent);
    if (parentIdx >= -1 && parentIdx < m_Out.GetItemCount()) {
        const std::string folded = Folded(item.GetDescr());
        for (;;) {
            auto equal = m_NewestEqual.find(Key{parentIdx, item.GetType(), folded});
            const std::int32_t equalIdx = equal == m_NewestEqual.end() ? -1 : equal->second;
            const std::int32_t containerIdx =
                Descends(level) ? NewestContainer(parentIdx, level) : -1;
            if (equalIdx < 0 && containerIdx < 0)
                break;
            if (equalIdx > containerIdx) {
                RaiseBy(m_Out.GetItem(equalIdx), item);
                return equalIdx;
            }
            parentIdx = containerIdx; // the newest container: look among its sub-items
        }
    }
    const std::int32_t added = LogItemAccess::Idx(m_Out.AddItem(
        parentIdx, item.GetDescr(), item.GetType(), item.GetStatus(), item.GetSaved()));
    IndexNewItems();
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
    const SubItemIndex subItems(*sourceReport);
    subItems.VisitBranch(LogItemAccess::Items(*sourceReport), LogItemAccess::Idx(source),
                         OMParent{omParentIdx, omLevel}, [&](const LogItem& sub, OMParent& parent) {
                             const int level = LogItemAccess::OMLevel(sub.GetType());
                             if (level >= parent.level) {
                                 parent = {Place(m_Out.GetItem(parent.idx), sub), level};
                                 return true;
                             }
                             if (level == -1 && sub.GetType() == LogItem::MESSAGE) {
                                 Place(m_Out.GetItem(parent.idx),
                                       sub); // its own sub-items are dropped
                                 return false;
                             }
                             // Dissolved: its sub-items are placed as if they hung where it does.
                             // Otherwise it ranks above its OM parent: left out with its branch.
                             return level == -1;
                         });
}
