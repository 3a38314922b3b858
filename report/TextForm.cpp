// The indented text form: one line per item, depth-first, sub-items in
// ascending index order, an item below the minimum status hidden with its
// whole branch. The walk keeps its own stack, so depth costs no call stack.
#include "report/BranchWalk.h"
#include "report/ReportLock.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// How many more bytes `out` can take.
std::uint64_t RoomIn(const CString& out) {
    return static_cast<std::uint64_t>(INT_MAX) - static_cast<std::uint64_t>(out.GetLength());
}

const char kRegistered[] = "\n";
const char kNotRegistered[] = " <Not registered Log Item>\n";

// Builds one item's line in `line` (cleared first). Throws std::length_error,
// before it allocates, when the line would be longer than `room` bytes: its
// length is worked out first in 64-bit arithmetic, where a depth of INT_MAX
// (about 8 GiB of indentation) cannot wrap, not even in a 32-bit build.
void BuildLine(std::string& line, const LogItem& item, long long depth, std::uint64_t room) {
    const LogItem::Type type = item.GetType();
    const char* prefix = nullptr;
    if (type == LogItem::MESSAGE)
        prefix = LogItem::GetStatusName(item.GetStatus());
    else if (type != LogItem::UNKNOWN && type != LogItem::ROOT)
        prefix = LogItem::GetTextFormTypeName(type);
    const char* const descr = item.GetDescr().c_str(); // up to a NUL
    const std::size_t descrLength = std::strlen(descr);
    const char* const saved =
        item.GetSaved() != LogItem::NONE ? LogItem::GetSavedName(item.GetSaved()) : nullptr;
    const char* const marker =
        LogItemAccess::Report(item) == nullptr ? kNotRegistered : kRegistered;

    const std::uint64_t indent = depth > 0 ? static_cast<std::uint64_t>(depth) * 4 : 0;
    const std::uint64_t length = indent + (prefix != nullptr ? std::strlen(prefix) + 2 : 0) +
                                 descrLength + 1 + (saved != nullptr ? std::strlen(saved) + 3 : 0) +
                                 std::strlen(marker);
    if (length > room)
        throw std::length_error("text form: longer than a CString can hold");

    line.clear();
    line.reserve(static_cast<std::size_t>(length));
    line.append(static_cast<std::size_t>(indent), ' ');
    if (prefix != nullptr) {
        line += prefix;
        line += ": ";
    }
    line.append(descr, descrLength);
    line += ' ';
    if (saved != nullptr) {
        line += '(';
        line += saved;
        line += ") ";
    }
    line += marker;
}

} // namespace

void LogItem::GetTextForm(CString& out, Status minStatus, int depth) {
    static_cast<const LogItem&>(*this).GetTextForm(out, minStatus, depth);
}

void LogItem::GetTextForm(CString& out, Status minStatus, int depth) const {
    const ReportLock lock(m_pReport);
    if (m_Status < minStatus)
        return;
    // On any failure the caller's text is left as it was.
    const int before = out.GetLength();
    try {
        std::string line;
        BuildLine(line, *this, depth, RoomIn(out));
        out.Append(line.data(), line.size());
        if (m_pReport == nullptr)
            return;

        VisitBranch(*m_pReport, m_Idx, depth + 1LL, [&](const LogItem& sub, long long& subDepth) {
            if (sub.m_Status < minStatus)
                return false;
            BuildLine(line, sub, subDepth, RoomIn(out));
            out.Append(line.data(), line.size());
            ++subDepth; // the depth of its own sub-items
            return true;
        });
    } catch (...) {
        out.Truncate(before);
        throw;
    }
}

void RunJournal::Dump() {
    const ReportLock lock(*this);
    CString text;
    m_RootItem.GetTextForm(text, LogItem::INFO, 0);
}
