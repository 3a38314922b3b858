// The OM version built into a report (`out`): the OM members of RunJournal
// and LogItem (report/OMVersion.cpp) call it through the interface of
// report/detail/OMVersionBuild.h.
#include "report/detail/OMVersionBuild.h"

#include "report/detail/ChangeGroup.h"
#include "views/detail/OMPlacer.h"

#include <algorithm>

namespace {

// Raises `target` to `by`'s status and saved state where they are larger.
void RaiseBy(LogItem& target, const LogItem& by) {
    if (target.GetStatus() < by.GetStatus())
        target.SetStatus(by.GetStatus());
    if (target.GetSaved() < by.GetSaved())
        target.SetSaved(by.GetSaved());
}

// The OM version as a report holds it: every item added through the
// report's AddItem, so that a long name takes the shortening route; each
// item takes the times of the source items it stands for.
class ReportTarget {
public:
    static const bool kKeepsTimes = true;

    explicit ReportTarget(RunJournal& out)
        : m_Out(out), m_Items(LogItemAccess::Items(out)), m_Root(out.GetItem(-1)), m_Group(out) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(m_Items.size()); }
    LogItem::Type Type(std::int32_t idx) const { return Item(idx).GetType(); }
    const char* Descr(std::int32_t idx) const { return Item(idx).GetDescr().c_str(); }
    std::int32_t ParentOf(std::int32_t idx) const { return LogItemAccess::ParentIdx(Item(idx)); }

    void Raise(std::int32_t idx, const LogItem& by, const ItemTimes* times) {
        RaiseBy(Item(idx), by);
        MergeTimes(idx, times);
    }

    std::int32_t Add(std::int32_t parentIdx, const LogItem& item, const ItemTimes* times) {
        const LogItem& placed =
            LogItemAccess::AddItemWithTimes(m_Out, parentIdx, item.GetDescr(), item.GetType(),
                                            item.GetStatus(), item.GetSaved(), times);
        const std::int32_t added = LogItemAccess::Idx(placed);
        // On the shortening route the item and its warning came from `item`.
        if (times != nullptr && added != Count() - 1) {
            for (std::int32_t idx = added; idx < Count(); ++idx)
                LogItemAccess::SetTimes(m_Out, idx, *times);
        }
        return added;
    }

    // A merged item: the earliest begin and the latest end (null: no times
    // known).
    void MergeTimes(std::int32_t idx, const ItemTimes* times) {
        if (times == nullptr || idx < 0 || idx >= Count())
            return; // the root keeps its report's own times
        ItemTimes merged = m_Out.GetItemTimes(idx);
        merged.begin_ns = std::min(merged.begin_ns, times->begin_ns);
        // An item still open (-1) ends later than any that ended.
        if (merged.end_ns != -1)
            merged.end_ns = times->end_ns == -1 ? -1 : std::max(merged.end_ns, times->end_ns);
        LogItemAccess::SetTimes(m_Out, idx, merged);
    }

private:
    LogItem& Item(std::int32_t idx) const {
        return idx < 0 ? m_Root : m_Items[static_cast<std::size_t>(idx)];
    }

    RunJournal& m_Out;
    ItemArray& m_Items;
    LogItem& m_Root;
    ChangeGroup m_Group; // what one placement or enrichment adds to `out` is recorded as one
};

// The builder the report's OM members call, installed as the library loads.
class ReportOMBuilder final : public runjournal::OMVersionBuilder {
public:
    std::int32_t Place(RunJournal& out, LogItem& parent, const LogItem& item) const override {
        ReportTarget target(out);
        // `item` may be a copy whose report is gone, so its report is not
        // asked for times: the placed item keeps those of its addition to
        // `out`. `parent` may be a copy as well: an item of its own type
        // raises it.
        if (parent.GetType() == item.GetType()) {
            if (SubItemKeyTable::EqualIgnoringCase(parent.GetDescr().c_str(),
                                                   item.GetDescr().c_str()))
                RaiseBy(parent, item);
            return LogItemAccess::Idx(parent);
        }
        OMPlacer<ReportTarget> placer(target, 0);
        return placer.PlaceBelow(LogItemAccess::Idx(parent), item, nullptr,
                                 SubItemKeyTable::TextHash(item.GetDescr().c_str()));
    }

    void Enrich(RunJournal& out, std::size_t expectedItems, const LogItem& source,
                std::int32_t omParentIdx, int omLevel) const override {
        ReportTarget target(out);
        const RunJournal* sourceReport = LogItemAccess::Report(source);
        if (sourceReport == nullptr)
            return;
        OMPlacer<ReportTarget> placer(target, expectedItems);
        placer.Enrich(*sourceReport, source, omParentIdx, omLevel);
    }
};

const ReportOMBuilder kBuilder;

struct Installer {
    Installer() { runjournal::InstallOMVersionBuilder(kBuilder); }
} const kInstaller;

} // namespace
