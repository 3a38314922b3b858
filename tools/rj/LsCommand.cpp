// rj ls [DIR] [--local]: the journals in a folder (*.rjl), newest first,
// with their start, duration, item counts, status and how they ended.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"
#include "views/detail/Timeline.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

struct LsOptions {
    std::string folder = ".";
    TimeZone zone = TimeZone::UTC;
};

// One row of the table. `cells` must hold kColumns entries in the order of kHeadings, for
// unreadable files too, because the width and print loops index it without a check. `start` counts
// only when `readable` is true.
struct Listed {
    std::string name;
    bool readable = false;
    std::int64_t start = 0;
    std::vector<std::string> cells; // START .. END
};

// FILE is not among them: the name is printed last and unpadded, so a long one widens no column.
const char* const kHeadings[] = {"START",    "DURATION", "ITEMS", "ERRORS",
                                 "WARNINGS", "STATUS",   "END"};
// Seven at present. The cell list in Examine and the range in RightAligned follow the order of the
// headings and have to change with them.
constexpr std::size_t kColumns = sizeof kHeadings / sizeof kHeadings[0];
// Columns of numbers, aligned on the right.
bool RightAligned(std::size_t column) {
    // Counted from zero: DURATION, ITEMS, ERRORS and WARNINGS.
    return column >= 1 && column <= 4;
}

// Turns one file into a row. A format error leads to a second read with the flag set, and success
// there marks the row "damaged". If the second read throws as well, or the first fails in another
// way, the outer handler returns dashes with "unreadable" at the end, so the listing goes on with
// the next file.
Listed Examine(const std::filesystem::path& file, TimeZone zone) {
    Listed listed;
    listed.name = file.filename().string();
    LoadedJournal loaded;
    std::string end;
    try {
        try {
            loaded = ReadJournalFile(file.string());
            end = loaded.info.ended_cleanly ? "clean" : "cut short";
        } catch (const JournalFormatError&) {
            loaded = ReadJournalFile(file.string(), true);
            end = "damaged";
        }
    } catch (const std::exception&) { // not a journal, or not readable: said already
        listed.cells.assign(kColumns, "-");
        listed.cells.back() = "unreadable";
        return listed;
    }
    RunJournal& report = loaded.report;
    // Item -1 is the root, whose counts and status fill the row; the refresh comes before they are
    // read.
    report.GetItem(-1).Refresh();
    const LogItem& root = report.GetItem(-1);
    const runjournal::Timeline timeline(report);
    listed.readable = true;
    listed.start = timeline.Start();
    listed.cells = {FormatTime(timeline.Start(), zone),
                    FormatDuration(runjournal::ElapsedNs(timeline.Start(), timeline.Latest())),
                    std::to_string(report.GetItemCount()),
                    std::to_string(root.GetErrorCount()),
                    std::to_string(root.GetWarningCount()),
                    LogItem::GetStatusName(root.GetStatus()),
                    end};
    return listed;
}

void RunLs(const LsOptions& options) {
    std::error_code error;
    // The error_code form reports a folder that cannot be opened through `error`, so that Fail can
    // name it with the system's reason.
    std::filesystem::directory_iterator entries(options.folder, error);
    if (error)
        Fail(options.folder, error.message(), EXIT_UNREADABLE);
    Progress progress;
    std::vector<Listed> rows;
    for (const auto& entry : entries) {
        // The extension is compared with its case, so "a.RJL" is passed over, as is a folder
        // called "a.rjl".
        if (entry.path().extension() != ".rjl" || !entry.is_regular_file(error))
            continue;
        progress.Phase("reading " + entry.path().string());
        try {
            rows.push_back(Examine(entry.path(), options.zone));
        } catch (const CLI::RuntimeError&) { // said on standard error
            Listed unreadable;
            unreadable.name = entry.path().filename().string();
            unreadable.cells.assign(kColumns, "-");
            unreadable.cells.back() = "unreadable";
            rows.push_back(unreadable);
        }
    }
    progress.Done();
    // Newest first; the unreadable last, by name.
    std::sort(rows.begin(), rows.end(), [](const Listed& a, const Listed& b) {
        // Starts of 300 and 500 and one unreadable file come out as 500, 300, unreadable. The name
        // settles equal starts, which keeps the order the same from run to run.
        if (a.readable != b.readable)
            return a.readable;
        if (a.readable && a.start != b.start)
            return a.start > b.start;
        return a.name < b.name;
    });
    // A column is as wide as its heading or its widest cell: DURATION takes 8, so cells of 5 and
    // 11 columns make it 11.
    std::size_t widths[kColumns];
    for (std::size_t c = 0; c < kColumns; ++c) {
        widths[c] = DisplayWidth(kHeadings[c]);
        for (const Listed& row : rows)
            widths[c] = std::max(widths[c], DisplayWidth(row.cells[c]));
    }
    const auto line = [&](const std::vector<std::string>& cells, const std::string& name) {
        std::string text;
        for (std::size_t c = 0; c < kColumns; ++c)
            text +=
                (RightAligned(c) ? PadLeft(cells[c], widths[c]) : PadRight(cells[c], widths[c])) +
                "  ";
        PutLine(text + name);
    };
    line(std::vector<std::string>(std::begin(kHeadings), std::end(kHeadings)), "FILE");
    // Names are escaped only here; the sort above compares them raw.
    for (const Listed& row : rows)
        line(row.cells, Printable(row.name));
    FlushOutput();
}

} // namespace

void AddLsCommand(CLI::App& app) {
    // Shared with the callback, since parsing fills the options after this function has returned.
    auto options = std::make_shared<LsOptions>();
    CLI::App* command = app.add_subcommand(
        "ls", "List the journals (*.rjl) in a folder, newest first: start, duration, item "
              "counts, status, and whether each ended cleanly");
    command->add_option("DIR", options->folder, "The folder (default: the current one)")
        ->type_name("DIR")
        ->default_str(".");
    AddTimeZoneOption(*command, options->zone);
    command->callback([options] { RunLs(*options); });
}
