/*
 * Copies a live report into plain values, so that a test can edit, compare and print states
 * without touching the report. StateOf takes the copy, Append and OwnedBy turn it into the state
 * an operation should leave, and FirstDifference compares that with a later copy. BrokenInvariant
 * reads the live report instead and judges its indexes, parent links and cursor on their own. Both
 * checks collect their answer in a stream, which stays empty when they find nothing.
 */
#include "ReportState.h"

#include "report/detail/LogItemAccess.h"

#include <sstream>
#include <tuple>

bool ItemState::operator==(const ItemState& other) const {
    // The owner is compared by address, so copies of two reports with the same content differ
    // until OwnedBy names one owner for both.
    return std::tie(report, parentIdx, idx, type, status, saved, errorCount, warningCount, descr) ==
           std::tie(other.report, other.parentIdx, other.idx, other.type, other.status, other.saved,
                    other.errorCount, other.warningCount, other.descr);
}

bool ReportState::operator==(const ReportState& other) const {
    return root == other.root && items == other.items && cursor == other.cursor;
}

int ReportState::Append(int parentIdx, const std::string& descr, LogItem::Type type,
                        LogItem::Status status, LogItem::Saved saved) {
    // Taken before push_back, so the index equals the new item's position: with 3 items present it
    // is 3.
    const int idx = static_cast<int>(items.size());
    // Both counts start at 0, and neither the parent's counts nor the cursor change; a caller that
    // expects other values must set them.
    items.push_back({root.report, parentIdx, idx, type, status, saved, 0, 0, descr});
    return idx;
}

void ReportState::OwnedBy(const RunJournal* report) {
    root.report = report;
    for (ItemState& item : items)
        item.report = report;
}

std::string Describe(const ItemState& item) {
    std::ostringstream os;
    // The size covers the whole string while c_str() ends at its first zero byte, so a longer size
    // than the text shown reveals hidden bytes.
    os << "{report " << static_cast<const void*>(item.report) << ", parent " << item.parentIdx
       << ", idx " << item.idx << ", type " << item.type << ", status " << item.status << ", saved "
       << item.saved << ", counts " << item.errorCount << "/" << item.warningCount << ", descr ("
       << item.descr.size() << " bytes) \"" << item.descr.c_str() << "\"}";
    return os.str();
}

ItemState StateOf(const LogItem& item) {
    return {LogItemAccess::Report(item),
            LogItemAccess::ParentIdx(item),
            LogItemAccess::Idx(item),
            item.GetType(),
            item.GetStatus(),
            item.GetSaved(),
            item.GetErrorCount(),
            item.GetWarningCount(),
            item.GetDescr()};
}

ReportState StateOf(RunJournal& report) {
    ReportState state{StateOf(report.GetItem(-1)), {}, report.GetCurrentItemIndex()};
    state.items.reserve(static_cast<std::size_t>(report.GetItemCount()));
    for (int i = 0; i < report.GetItemCount(); ++i)
        state.items.push_back(StateOf(report.GetItem(i)));
    return state;
}

std::string FirstDifference(const ReportState& expected, const ReportState& actual) {
    std::ostringstream os;
    // Cursor, root and item count are each reported when they differ; only the item loop stops at
    // its first mismatch.
    if (expected.cursor != actual.cursor)
        os << "cursor: expected " << expected.cursor << ", actual " << actual.cursor << "\n";
    if (expected.root != actual.root)
        os << "root: expected " << Describe(expected.root) << "\n  actual " << Describe(actual.root)
           << "\n";
    if (expected.items.size() != actual.items.size())
        os << "item count: expected " << expected.items.size() << ", actual " << actual.items.size()
           << "\n";
    // Bounded by the shorter list: 3 items against 5 compares positions 0 to 2.
    for (std::size_t i = 0; i < expected.items.size() && i < actual.items.size(); ++i) {
        if (expected.items[i] != actual.items[i]) {
            os << "item " << i << ": expected " << Describe(expected.items[i]) << "\n  actual "
               << Describe(actual.items[i]) << "\n";
            break;
        }
    }
    return os.str();
}

std::string BrokenInvariant(RunJournal& report) {
    std::ostringstream os;
    const LogItem& root = report.GetItem(-1);
    if (LogItemAccess::Report(root) != &report || LogItemAccess::Idx(root) != -1 ||
        LogItemAccess::ParentIdx(root) != -1)
        os << "root " << Describe(StateOf(root)) << " is not the report's root\n";
    const int count = report.GetItemCount();
    for (int i = 0; i < count; ++i) {
        const LogItem& item = report.GetItem(i);
        // A parent below i also rules out cycles, since each step upwards lowers the index until
        // it reaches -1.
        if (LogItemAccess::Idx(item) != i || LogItemAccess::Report(item) != &report ||
            LogItemAccess::ParentIdx(item) < -1 || LogItemAccess::ParentIdx(item) >= i) {
            os << "item " << i << " " << Describe(StateOf(item)) << " of report "
               << static_cast<const void*>(&report) << " is misplaced\n";
            break;
        }
    }
    const int cursor = report.GetCurrentItemIndex();
    // With no items the count is 0, so only -1 passes.
    if (cursor < -1 || cursor >= count)
        os << "cursor " << cursor << " names no item (count " << count << ")\n";
    return os.str();
}
