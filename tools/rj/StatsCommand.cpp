// rj stats FILE: items by type and status, totals, the run's duration, the
// slowest items of each type, and whether the journal ended cleanly.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kSlowest = 3;

struct TypeStats {
    std::array<std::uint64_t, 4> byStatus{}; // INFO, WARNING, FATAL, any other value
    std::uint64_t open = 0;
    std::vector<std::pair<std::int64_t, int>> slowest; // duration, index; longest first
};

std::string TypeLabel(std::int32_t type) {
    const char* name = LogItem::GetTypeName(static_cast<LogItem::Type>(type));
    return *name != '\0' ? name : "type " + std::to_string(type);
}

void RunStats(const std::string& path) {
    Progress progress;
    LoadedJournal loaded = LoadForCommand(path, progress);
    RunJournal& report = loaded.report;
    const JournalLoadInfo& info = loaded.info;
    progress.Phase("counting");
    report.GetItem(-1).Refresh();

    std::map<std::int32_t, TypeStats> types;
    const std::int64_t start = report.GetItemTimes(-1).begin_ns;
    std::int64_t runEnd = start;
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const LogItem& item = report.GetItem(i);
        TypeStats& stats = types[item.GetType()];
        const std::int32_t status = item.GetStatus();
        ++stats.byStatus[status >= 0 && status <= LogItem::FATAL ? status : 3];
        const ItemTimes times = report.GetItemTimes(i);
        runEnd = std::max({runEnd, times.begin_ns, times.end_ns});
        if (times.end_ns < 0) {
            ++stats.open;
            continue;
        }
        // Keep the few longest, longest first.
        auto& slowest = stats.slowest;
        const std::pair<std::int64_t, int> entry{times.end_ns - times.begin_ns, i};
        if (slowest.size() < kSlowest || entry.first > slowest.back().first) {
            slowest.insert(
                std::upper_bound(slowest.begin(), slowest.end(), entry,
                                 [](const auto& a, const auto& b) { return a.first > b.first; }),
                entry);
            if (slowest.size() > kSlowest)
                slowest.pop_back();
        }
    }
    progress.Done();

    const LogItem& root = report.GetItem(-1);
    std::printf("Journal   %s\n", path.c_str());
    if (info.ended_cleanly)
        std::printf("          ended cleanly");
    else
        std::printf("          CUT SHORT: no end mark (the host stopped before closing it, or is "
                    "still writing)");
    if (info.torn_bytes > 0)
        std::printf("; %llu bytes of a torn last record dropped",
                    static_cast<unsigned long long>(info.torn_bytes));
    std::printf("\n          %llu records, format %u, written by library %s, started %s\n",
                static_cast<unsigned long long>(info.records), info.format_version,
                info.library_version.c_str(), FormatTime(info.start_ns).c_str());
    std::printf("Report    %s\n", root.GetDescr().c_str());
    std::printf("Run       %s to %s, %s\n", FormatTime(start).c_str(), FormatTime(runEnd).c_str(),
                FormatDuration(runEnd - start).c_str());
    std::printf("Totals    %d items, %d errors, %d warnings, status %s\n", report.GetItemCount(),
                root.GetErrorCount(), root.GetWarningCount(),
                LogItem::GetStatusName(root.GetStatus()));

    std::printf("\nItems by type and status (after the roll-up)\n");
    std::printf("  %-14s %10s %10s %10s %10s %10s %8s\n", "type",
                LogItem::GetStatusName(LogItem::INFO), LogItem::GetStatusName(LogItem::WARNING),
                LogItem::GetStatusName(LogItem::FATAL), "other", "total", "open");
    std::array<std::uint64_t, 4> total{};
    std::uint64_t totalOpen = 0;
    for (const auto& [type, stats] : types) {
        std::uint64_t sum = 0;
        for (std::size_t s = 0; s < 4; ++s) {
            sum += stats.byStatus[s];
            total[s] += stats.byStatus[s];
        }
        totalOpen += stats.open;
        std::printf("  %-14s %10llu %10llu %10llu %10llu %10llu %8llu\n", TypeLabel(type).c_str(),
                    static_cast<unsigned long long>(stats.byStatus[0]),
                    static_cast<unsigned long long>(stats.byStatus[1]),
                    static_cast<unsigned long long>(stats.byStatus[2]),
                    static_cast<unsigned long long>(stats.byStatus[3]),
                    static_cast<unsigned long long>(sum),
                    static_cast<unsigned long long>(stats.open));
    }
    std::printf(
        "  %-14s %10llu %10llu %10llu %10llu %10llu %8llu\n", "all",
        static_cast<unsigned long long>(total[0]), static_cast<unsigned long long>(total[1]),
        static_cast<unsigned long long>(total[2]), static_cast<unsigned long long>(total[3]),
        static_cast<unsigned long long>(total[0] + total[1] + total[2] + total[3]),
        static_cast<unsigned long long>(totalOpen));

    std::printf("\nSlowest items of each type\n");
    for (const auto& [type, stats] : types) {
        if (type == LogItem::MESSAGE)
            continue; // a message begins and ends at once
        for (const auto& [duration, idx] : stats.slowest)
            std::printf("  %-14s %12s  %s\n", TypeLabel(type).c_str(),
                        FormatDuration(duration).c_str(), report.GetItem(idx).GetDescr().c_str());
    }
    if (std::fflush(stdout) != 0)
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

} // namespace

void AddStatsCommand(CLI::App& app) {
    auto path = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand(
        "stats", "Items by type and status, totals, the run's duration, the slowest items of each "
                 "type, and whether the journal ended cleanly");
    AddJournalArgument(*command, *path);
    command->callback([path] { RunStats(*path); });
}
