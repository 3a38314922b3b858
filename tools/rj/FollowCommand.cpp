// rj follow FILE [--interval MS]: like tail -f, prints the text form line of
// every item as a running host adds it, until the journal's end mark (or
// Ctrl-C). Each line is indented by the item's depth.
#include "report/detail/LogItemAccess.h"
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct FollowOptions {
    std::string path;
    int intervalMs = 200;
};

// Prints the items not printed yet; `depths` holds the depth of each item
// printed so far.
void PrintNew(const RunJournal& report, std::vector<int>& depths) {
    std::string lines;
    for (int i = static_cast<int>(depths.size()); i < report.GetItemCount(); ++i) {
        // A parent's index is below its item's, so its depth is known already.
        const std::int32_t parent = LogItemAccess::ParentIdx(report.GetItem(i));
        depths.push_back(parent >= 0 && parent < i ? depths[static_cast<std::size_t>(parent)] + 1
                                                   : 1);
        lines += TextFormLine(report.GetItem(i), depths.back());
        lines += '\n';
    }
    if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size())
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

void RunFollow(const FollowOptions& options) {
    using Clock = std::chrono::steady_clock;
    std::vector<int> depths;
    bool rootPrinted = false;
    for (;;) {
        // The file is read whole each time: a host writes it through a shared
        // mapping, whose writes need not change its size or modification time.
        const Clock::time_point started = Clock::now();
        JournalLoadInfo info;
        RunJournal report;
        try {
            report = RunJournal::LoadJournal(options.path, &info);
        } catch (const std::exception& e) {
            Fail(options.path, e.what(), EXIT_UNREADABLE);
        }
        if (!rootPrinted) {
            const std::string root = TextFormLine(report.GetItem(-1), 0) + '\n';
            std::fputs(root.c_str(), stdout);
            rootPrinted = true;
        }
        if (static_cast<std::size_t>(report.GetItemCount()) < depths.size()) {
            std::fprintf(stderr, "rj: %s: the report was cleared\n", options.path.c_str());
            depths.clear();
        }
        PrintNew(report, depths);
        if (std::fflush(stdout) != 0)
            Fail("standard output", "cannot write", EXIT_UNREADABLE);
        if (info.ended_cleanly)
            return;
        // A large journal takes a while to read: never spend most of the time reading.
        std::this_thread::sleep_for(std::max<Clock::duration>(
            std::chrono::milliseconds(options.intervalMs), 2 * (Clock::now() - started)));
    }
}

} // namespace

void AddFollowCommand(CLI::App& app) {
    auto options = std::make_shared<FollowOptions>();
    CLI::App* command = app.add_subcommand(
        "follow", "Print the text form lines of new items as a running host writes them, until the "
                  "journal's end mark (or Ctrl-C)");
    AddJournalArgument(*command, options->path);
    command
        ->add_option("--interval", options->intervalMs,
                     "How often to look at the file, in milliseconds")
        ->check(CLI::Range(10, 60000))
        ->default_str("200");
    command->callback([options] { RunFollow(*options); });
}
