// The indented text form: one line per item, depth-first, sub-items in
// ascending index order, an item below the minimum status hidden with its
// whole branch. The walk keeps its own stack, so depth costs no call stack.
#include "report/SubItemIndex.h"

#include <cstring>
#include <vector>

namespace {

// Builds one item's line in `line` (cleared first).
void BuildLine(std::string& line, const LogItem& item, long long depth) {
    line.clear();
    if (depth > 0)
        line.append(static_cast<std::size_t>(depth) * 4, ' ');
    const LogItem::Type type = item.GetType();
    if (type == LogItem::MESSAGE) {
        line += LogItem::GetStatusName(item.GetStatus());
        line += ": ";
    } else if (type != LogItem::UNKNOWN && type != LogItem::ROOT) {
        line += LogItem::GetTextFormTypeName(type);
        line += ": ";
    }
    const std::string& descr = item.GetDescr();
    line.append(descr.c_str(), std::strlen(descr.c_str())); // up to a NUL
    line += ' ';
    if (item.GetSaved() != LogItem::NONE) {
        line += '(';
        line += LogItem::GetSavedName(item.GetSaved());
        line += ") ";
    }
    line += LogItemAccess::Report(item) == nullptr ? " <Not registered Log Item>\n" : "\n";
}

} // namespace

void LogItem::GetTextForm(CString& out, Status minStatus, int depth) {
    static_cast<const LogItem&>(*this).GetTextForm(out, minStatus, depth);
}

void LogItem::GetTextForm(CString& out, Status minStatus, int depth) const {
    if (m_Status < minStatus)
        return;
    std::string line;
    BuildLine(line, *this, depth);
    out.Append(line.data(), line.size());
    if (m_pReport == nullptr)
        return;

    const SubItemIndex index(*m_pReport);
    index.VisitBranch(LogItemAccess::Items(*m_pReport), m_Idx, depth + 1LL,
                      [&](const LogItem& sub, long long& subDepth) {
                          if (sub.m_Status < minStatus)
                              return false;
                          BuildLine(line, sub, subDepth);
                          out.Append(line.data(), line.size());
                          ++subDepth; // the depth of its own sub-items
                          return true;
                      });
}

void RunJournal::Dump() {
    CString text;
    m_RootItem.GetTextForm(text, LogItem::INFO, 0);
}
