// The indented text form: one line per item, depth-first, sub-items in
// ascending index order, an item below the minimum status hidden with its
// whole branch. The walk keeps its own stack, so depth costs no call stack.
//
// The text is measured first, in 64-bit arithmetic where no depth can wrap,
// from the items alone; the caller's text then grows once, and each line is
// written into it directly.
#include "report/detail/BranchWalk.h"
#include "report/detail/ReportLock.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

struct Name {
    const char* text;
    std::size_t length;
};

// The names a line prints, with their lengths, for every value of an
// enumeration; values outside it print an empty name.
template <typename Value, int kCount> class NameTable {
public:
    explicit NameTable(const char* (*nameOf)(Value)) {
        for (int v = 0; v < kCount; ++v) {
            const char* name = nameOf(static_cast<Value>(v));
            m_Names[v] = {name, std::strlen(name)};
        }
    }
    Name operator[](Value value) const {
        return value >= 0 && value < kCount ? m_Names[value] : Name{"", 0};
    }

private:
    Name m_Names[kCount];
};

const NameTable<LogItem::Type, 13>& TypeNames() {
    static const NameTable<LogItem::Type, 13> names(&LogItem::GetTextFormTypeName);
    return names;
}
const NameTable<LogItem::Status, 3>& StatusNames() {
    static const NameTable<LogItem::Status, 3> names(&LogItem::GetStatusName);
    return names;
}
const NameTable<LogItem::Saved, 3>& SavedNames() {
    static const NameTable<LogItem::Saved, 3> names(&LogItem::GetSavedName);
    return names;
}

const Name kRegistered{"\n", 1};
const Name kNotRegistered{" <Not registered Log Item>\n", 27};

// The parts of one item's line: the indentation, "PREFIX: ", the
// description up to its first NUL, " ", "(SAVED) " and the line's end.
struct Line {
    std::uint64_t indent;
    bool hasPrefix;
    Name prefix;
    const std::string* descr;
    bool hasSaved;
    Name saved;
    Name end;

    Line(const LogItem& item, long long depth)
        : indent(depth > 0 ? static_cast<std::uint64_t>(depth) * 4 : 0), descr(&item.GetDescr()),
          end(LogItemAccess::Report(item) == nullptr ? kNotRegistered : kRegistered) {
        const LogItem::Type type = item.GetType();
        hasPrefix = type != LogItem::UNKNOWN && type != LogItem::ROOT;
        prefix = type == LogItem::MESSAGE ? StatusNames()[item.GetStatus()] : TypeNames()[type];
        hasSaved = item.GetSaved() != LogItem::NONE;
        saved = SavedNames()[item.GetSaved()];
    }
    // The length with the whole description, or with the description up
    // to its first NUL (which reads the description itself).
    std::uint64_t Length(bool exact) const {
        const std::size_t descrLength = exact ? std::strlen(descr->c_str()) : descr->size();
        return indent + (hasPrefix ? prefix.length + 2 : 0) + descrLength + 1 +
               (hasSaved ? saved.length + 3 : 0) + end.length;
    }
};

// Writes lines into a text that has room for them.
class LineWriter {
public:
    explicit LineWriter(CString& out) : m_Out(out) {}

    void Write(const Line& line) {
        const char* descr = line.descr->c_str();
        const std::size_t descrLength = std::strlen(descr);
        // A line of usual length is put together here and appended at once.
        const std::uint64_t length = line.Length(false);
        if (length > sizeof m_Buffer) {
            WriteInParts(line, descr, descrLength);
            return;
        }
        char* p = m_Buffer;
        std::memset(p, ' ', static_cast<std::size_t>(line.indent));
        p += line.indent;
        if (line.hasPrefix) {
            p = Put(p, line.prefix.text, line.prefix.length);
            p = Put(p, ": ", 2);
        }
        p = Put(p, descr, descrLength);
        *p++ = ' ';
        if (line.hasSaved) {
            *p++ = '(';
            p = Put(p, line.saved.text, line.saved.length);
            p = Put(p, ") ", 2);
        }
        p = Put(p, line.end.text, line.end.length);
        m_Out.Append(m_Buffer, static_cast<std::size_t>(p - m_Buffer));
    }

private:
    static char* Put(char* p, const char* text, std::size_t length) {
        std::memcpy(p, text, length);
        return p + length;
    }

    void WriteInParts(const Line& line, const char* descr, std::size_t descrLength) {
        std::memset(m_Buffer, ' ', sizeof m_Buffer);
        for (std::uint64_t left = line.indent; left > 0;) {
            const std::size_t part =
                left < sizeof m_Buffer ? static_cast<std::size_t>(left) : sizeof m_Buffer;
            m_Out.Append(m_Buffer, part);
            left -= part;
        }
        if (line.hasPrefix) {
            m_Out.Append(line.prefix.text, line.prefix.length);
            m_Out.Append(": ", 2);
        }
        m_Out.Append(descr, descrLength);
        m_Out.Append(" ", 1);
        if (line.hasSaved) {
            m_Out.Append("(", 1);
            m_Out.Append(line.saved.text, line.saved.length);
            m_Out.Append(") ", 2);
        }
        m_Out.Append(line.end.text, line.end.length);
    }

    CString& m_Out;
    char m_Buffer[512];
};

} // namespace

void LogItem::GetTextForm(CString& out, Status minStatus, int depth) {
    static_cast<const LogItem&>(*this).GetTextForm(out, minStatus, depth);
}

void LogItem::GetTextForm(CString& out, Status minStatus, int depth) const {
    const ReportLock lock(LogItemAccess::Report(*this));
    if (GetStatus() < minStatus)
        return;
    // Visits this item and then its branch, each item with its depth.
    auto visitLines = [&](auto&& each) {
        each(*this, static_cast<long long>(depth));
        if (LogItemAccess::Report(*this) == nullptr)
            return;
        VisitBranch(*LogItemAccess::Report(*this), LogItemAccess::Idx(*this), depth + 1LL,
                    [&](const LogItem& sub, long long& subDepth) {
                        if (sub.GetStatus() < minStatus)
                            return false;
                        each(sub, subDepth);
                        ++subDepth; // the depth of its own sub-items
                        return true;
                    });
    };
    const std::uint64_t room =
        static_cast<std::uint64_t>(INT_MAX) - static_cast<std::uint64_t>(out.GetLength());
    // Measured with whole descriptions: at least as long as the text. Only
    // when that is too long are descriptions read up to their first NUL.
    std::uint64_t length = 0;
    visitLines([&](const LogItem& item, long long d) { length += Line(item, d).Length(false); });
    if (length > room) {
        length = 0;
        visitLines([&](const LogItem& item, long long d) { length += Line(item, d).Length(true); });
        if (length > room)
            throw std::length_error("text form: longer than a CString can hold");
    }
    // On any failure the caller's text is left as it was.
    const int before = out.GetLength();
    try {
        out.Preallocate(before + static_cast<int>(length));
        LineWriter writer(out);
        visitLines([&](const LogItem& item, long long d) { writer.Write(Line(item, d)); });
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
