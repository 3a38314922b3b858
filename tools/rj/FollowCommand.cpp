// rj follow FILE [-n N] [--from-start] [--min S] [-o text|json]: like
// journalctl -f. Prints the last lines of the journal (10 by default; all
// of it with --from-start), then each item as a running host adds it, until
// the journal's end mark (exit 0), Ctrl-C, or its writer is gone without one
// (exit 1). Waits for a journal that does not exist yet, and says when the
// report was cleared or replaced.
#include "formats/Exports.h"
#include "report/detail/LogItemAccess.h"
#include "tools/rj/Commands.h"
#include "tools/rj/ItemSelection.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"
#include "tools/rj/WriterProbe.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The first journal format whose writers lock the file while they write it.
constexpr std::uint32_t kFirstLockedFormat = 2;

struct FollowOptions {
    std::string path;
    SelectionOptions selection;
    bool fromStart = false;
    int intervalMs = 200;
};

// What identifies an item across two looks: an item once added keeps its
// parent and, unless the host sets it with SetItemTimes, its begin time.
struct Mark {
    std::int32_t parent = 0;
    std::int64_t begin = 0;
    bool operator!=(const Mark& other) const {
        return parent != other.parent || begin != other.begin;
    }
};
Mark MarkOf(const RunJournal& report, int idx) {
    return {LogItemAccess::ParentIdx(report.GetItem(idx)), report.GetItemTimes(idx).begin_ns};
}

// What was printed of the report so far: the depth of every item seen, and
// what tells one report from the next.
struct Seen {
    std::vector<int> depths;
    std::int64_t rootBegin = 0;
    Mark first, last; // of the first and the last item seen, when there are any
    bool any = false;
    void Remember(const RunJournal& report) {
        rootBegin = report.GetItemTimes(-1).begin_ns;
        if (!depths.empty()) {
            first = MarkOf(report, 0);
            last = MarkOf(report, static_cast<int>(depths.size()) - 1);
        }
        any = true;
    }
};

void PrintItem(const RunJournal& report, int idx, int depth, ItemFormat format) {
    if (format == ItemFormat::JSON) {
        if (idx >= 0)
            runjournal::WriteJsonItemLine(std::cout, report, idx);
        return;
    }
    // The text form's line, with every control byte made visible.
    std::string line = Printable(TextFormLine(report.GetItem(idx), depth));
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

// The first look: the last rows of the tree order that pass the selection.
void PrintStart(const RunJournal& report, const Selection& selection, bool fromStart, Seen& seen) {
    Selection first = selection;
    if (fromStart)
        first.last = -1;
    for (const TreeRow& row : SelectRows(report, first))
        PrintItem(report, row.idx, row.depth, selection.format);
    seen.depths.clear();
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const std::int32_t parent = LogItemAccess::ParentIdx(report.GetItem(i));
        seen.depths.push_back(parent >= 0 && parent < i ? seen.depths[parent] + 1 : 1);
    }
}

// Items added since the last look, one line each as it is made.
void PrintNew(const RunJournal& report, const Selection& selection, Seen& seen) {
    for (int i = static_cast<int>(seen.depths.size()); i < report.GetItemCount(); ++i) {
        // A parent's index is below its item's, so its depth is known already.
        const LogItem& item = report.GetItem(i);
        const std::int32_t parent = LogItemAccess::ParentIdx(item);
        seen.depths.push_back(parent >= 0 && parent < i ? seen.depths[parent] + 1 : 1);
        // The branches of a live report are not known yet: each item is judged alone.
        if (item.GetStatus() >= selection.minStatus && selection.InTime(report.GetItemTimes(i)))
            PrintItem(report, i, seen.depths.back(), selection.format);
    }
}

// A report that is not the one printed so far: another construction time
// of the root (an assignment), or items seen that are gone or are other
// items now (Clear, even when as many were added again since).
const char* Replaced(const RunJournal& report, const Seen& seen) {
    if (!seen.any)
        return nullptr;
    if (report.GetItemTimes(-1).begin_ns != seen.rootBegin)
        return "the report was replaced";
    const std::size_t count = seen.depths.size();
    if (static_cast<std::size_t>(report.GetItemCount()) < count ||
        (count > 0 && (MarkOf(report, 0) != seen.first ||
                       MarkOf(report, static_cast<int>(count) - 1) != seen.last)))
        return "the report was cleared";
    return nullptr;
}

// Waits until `path` exists, saying so once.
void WaitForFile(const std::string& path, int intervalMs) {
    bool said = false;
    std::error_code error;
    while (!std::filesystem::exists(path, error)) {
        if (!said) {
            std::fprintf(stderr, "rj: %s: waiting for the journal to appear\n", path.c_str());
            said = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}

void RunFollow(const FollowOptions& options) {
    const Selection selection = ResolveSelection(options.selection);
    WaitForFile(options.path, options.intervalMs);
    CheckInputFile(options.path);
    if (IsJsonReport(options.path)) {
        // A report in JSON form does not grow: it is shown as it is, rolled up.
        Progress progress;
        const LoadedJournal loaded = LoadReportForCommand(options.path, progress);
        Seen seen;
        PrintStart(loaded.report, selection, options.fromStart, seen);
        FlushOutput();
        return;
    }
    Seen seen;
    bool replaced = false;
    // A writer known to hold the file's lock and found without it, twice in
    // a row, is gone. Every writer of format 2 and later holds it from
    // before the file appears under its name until it stops, so such a file
    // that no one holds was left by a writer that is gone, even one that died
    // before follow started. A file of format 1 may be of a library that
    // takes no lock: there only a lock seen held and then released tells,
    // and until then follow waits, as for a host that is only quiet.
    bool writerLocks = false;
    int gone = 0;
    for (;;) {
        // The file is read whole each time: a host writes it through a shared
        // mapping, whose writes need not change its size or modification time.
        const Clock::time_point started = Clock::now();
        // Whether a writer holds the journal, asked before it is read: a
        // writer that ends after this look leaves its end mark for the next.
        const JournalWriterState writer = ProbeWriter(options.path);
        LoadedJournal loaded;
        try {
            loaded = ReadJournalFile(options.path);
        } catch (const JournalFormatError& e) {
            Fail(options.path, e.what(), EXIT_UNREADABLE);
        }
        const RunJournal& report = loaded.report;
        if (const char* change = Replaced(report, seen)) {
            std::fflush(stdout);
            std::fprintf(stderr, "rj: %s: %s; what follows is the new report\n",
                         options.path.c_str(), change);
            seen = Seen();
            replaced = true;
        }
        if (!seen.any) {
            // A new report is printed whole: none of it was seen.
            PrintStart(report, selection, options.fromStart || replaced, seen);
        } else {
            PrintNew(report, selection, seen);
        }
        seen.Remember(report);
        FlushOutput();
        if (loaded.info.ended_cleanly)
            return;
        writerLocks = writerLocks || writer == JournalWriterState::ALIVE ||
                      loaded.info.format_version >= kFirstLockedFormat;
        gone = writerLocks && writer == JournalWriterState::GONE ? gone + 1 : 0;
        if (gone == 2) {
            std::fprintf(stderr,
                         "rj: %s: the writer is gone: the journal has no end mark and no process "
                         "writes it any more (the host stopped without closing it)\n",
                         options.path.c_str());
            throw CLI::RuntimeError(EXIT_CUT_SHORT);
        }
        // A large journal takes a while to read: never spend most of the time reading.
        std::this_thread::sleep_for(std::max<Clock::duration>(
            std::chrono::milliseconds(options.intervalMs), 2 * (Clock::now() - started)));
    }
}

} // namespace

void AddFollowCommand(CLI::App& app) {
    auto options = std::make_shared<FollowOptions>();
    CLI::App* command = app.add_subcommand(
        "follow", "Print the last lines of a journal, then each item as a running host adds it, "
                  "until the journal's end mark (or Ctrl-C)");
    command->add_option("FILE", options->path, "The journal (waited for if it does not exist yet)")
        ->required()
        ->type_name("FILE");
    options->selection.last = 10;
    AddSelectionOptions(*command, options->selection, "10");
    command->add_flag("--from-start", options->fromStart,
                      "Print the whole journal first, not only its last lines");
    command
        ->add_option("--interval", options->intervalMs,
                     "How often to look at the file, in milliseconds")
        ->check(CLI::Range(10, 60000))
        ->default_str("200");
    command->callback([options] { RunFollow(*options); });
}
