/*
 * Compares two reports in stages, from the stored state to the forms derived from it, and returns
 * the first difference as text, or an empty string. State, cursor and times come first, then the
 * fields of each item; a report that breaks an invariant goes no further, since the text form, the
 * OM version and the export records are made by walking the tree. The OM versions go through the
 * same state comparison as the reports themselves.
 */
#include "JournalCheck.h"

#include "ReportState.h"
#include "report/detail/LogItemAccess.h"
#include "views/NetRecords.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

std::string TextForm(RunJournal& report) {
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// Runs only once the states agree. An end_ns of -1 marks an open item: without exact, 5..-1 and
// 9..-1 agree, while 5..-1 and 9..12 differ.
std::string TimesDifference(const RunJournal& expected, const RunJournal& loaded, int first,
                            bool exact) {
    for (int i = first; i < expected.GetItemCount() && i < loaded.GetItemCount(); ++i) {
        const ItemTimes a = expected.GetItemTimes(i), b = loaded.GetItemTimes(i);
        if (exact ? a != b : (a.end_ns == -1) != (b.end_ns == -1)) {
            std::ostringstream os;
            os << "times of item " << i << ": expected " << a.begin_ns << ".." << a.end_ns
               << ", loaded " << b.begin_ns << ".." << b.end_ns;
            return os.str();
        }
    }
    return {};
}

// The fields, the cursor and the times; the text form only where the items
// keep the invariants the walks rely on.
std::string StateDifference(RunJournal& expected, RunJournal& loaded, int firstTimed,
                            bool exactTimes) {
    ReportState want = StateOf(expected);
    // Changes only the copy in want. A pointer that is null stays null, so an item without a
    // report still differs from one that has one.
    auto renamed = [&](ItemState& item) {
        if (item.report != nullptr)
            item.report = &loaded;
    };
    renamed(want.root);
    for (ItemState& item : want.items)
        renamed(item);
    std::string difference = FirstDifference(want, StateOf(loaded));
    if (difference.empty())
        difference = TimesDifference(expected, loaded, firstTimed, exactTimes);
    return difference;
}

// The records are compared as raw bytes, with the success flag in front, so that a failed export
// never equals a successful one with the same items.
std::string RecordBytes(const _NET_RunJournal& records) {
    std::string bytes(records.m_Success ? "success " : "failure ");
    bytes.append(reinterpret_cast<const char*>(records.m_pItems),
                 sizeof(_NET_LogItem) * static_cast<std::size_t>(records.m_ItemCount));
    return bytes;
}

} // namespace

std::string JournalDifference(RunJournal& expected, RunJournal& loaded, bool exactTimes) {
    std::string difference = StateDifference(expected, loaded, -1, exactTimes);
    if (difference.empty()) {
        // Starts at -1 so that the root's own fields are compared too.
        for (int position = -1; position < expected.GetItemCount(); ++position) {
            if (expected.GetItemFields(position) != loaded.GetItemFields(position))
                return "the fields of item " + std::to_string(position) + " differ";
        }
    }
    if (!difference.empty() || !BrokenInvariant(expected).empty())
        return difference; // the views walk only reports that keep the invariants
    if (TextForm(expected) != TextForm(loaded))
        return "text form: expected\n" + TextForm(expected) + "loaded\n" + TextForm(loaded);
    RunJournal expectedOM, loadedOM;
    expected.CreateOMVersion(expectedOM);
    loaded.CreateOMVersion(loadedOM);
    // Each OM root has its own construction time; the items have their sources'.
    difference = StateDifference(expectedOM, loadedOM, 0, exactTimes);
    if (!difference.empty())
        return "OM version: " + difference;
    if (RecordBytes(_NET_RunJournal(expected)) != RecordBytes(_NET_RunJournal(loaded)))
        return "export records differ";
    return {};
}
