// The OM version: a normalised tree of the report's objects, ranked by OM
// level, with repeated objects and messages merged.
#include "report/detail/LogItemAccess.h"
#include "report/detail/OMVersionBuild.h"
#include "report/detail/ReportLock.h"

#include <stdexcept>

namespace {

// Set once, as the library loads (views/OMBuilder.cpp).
const runjournal::OMVersionBuilder* g_pOMVersionBuilder = nullptr;

const runjournal::OMVersionBuilder& Builder() {
    if (g_pOMVersionBuilder == nullptr)
        throw std::logic_error("RunJournal: no OM builder is installed");
    return *g_pOMVersionBuilder;
}

} // namespace

void runjournal::InstallOMVersionBuilder(const OMVersionBuilder& builder) {
    g_pOMVersionBuilder = &builder;
}

const LogItem::Type LogItem::SortedOMTypes[8] = {ROOT,  FILE,          MARKER,     MODEL,
                                                 PIECE, DIGITIZE_DATA, RULE_TABLE, SIZE};

int LogItem::GetOMLevel(Type type) {
    for (int level = 0; level < 8; ++level) {
        if (SortedOMTypes[level] == type)
            return level;
    }
    return -1;
}

LogItem::Type LogItem::GetTypeToOMLevel(int level) {
    // No type stands at a level outside 0 .. 7.
    return level >= 0 && level < 8 ? SortedOMTypes[level] : UNKNOWN;
}

LogItem& LogItem::AddOMItem(LogItem& item) {
    const ReportLock lock(LogItemAccess::Report(*this));
    if (LogItemAccess::Report(*this) == nullptr)
        throw std::logic_error("LogItem::AddOMItem: the candidate parent belongs to no report");
    RunJournal& out = *LogItemAccess::Report(*this);
    return out.GetItem(Builder().Place(out, *this, item));
}

bool LogItem::EnrichOM(RunJournal& out, int omParentIdx, int omLevel) {
    const ReportLock lock(LogItemAccess::Report(*this), out);
    // The walk reads the source while `out` grows: they must differ.
    if (LogItemAccess::Report(*this) == &out)
        return false;
    const RunJournal* source = LogItemAccess::Report(*this);
    Builder().Enrich(out, source != nullptr ? source->GetItemCount() : 0, *this, omParentIdx,
                     omLevel);
    return true;
}

bool RunJournal::CreateOMVersion(RunJournal& out) {
    return static_cast<const RunJournal&>(*this).CreateOMVersion(out);
}

bool RunJournal::CreateOMVersion(RunJournal& out) const {
    const ReportLock lock(this, out);
    if (&out == this)
        return false;
    // Each item of this report adds at most one item to `out`, but for a
    // shortened name.
    out.GetItem(LogItem::ROOT_ITEM_IDX).SetDescr(m_RootItem.GetDescr());
    Builder().Enrich(out, static_cast<std::size_t>(GetItemCount()), m_RootItem,
                     LogItem::ROOT_ITEM_IDX, LogItem::GetOMLevel(LogItem::ROOT));
    return true;
}
