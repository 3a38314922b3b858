// Writes the journals of a made-up fleet, for the run archive's demo, tests
// and benchmark: several hosts and jobs over several days, objects that
// recur from run to run (spelt in varying case), a model that starts failing
// half-way through, a step that gets slower, and warnings that come and go.
//
//   fleet_journals DIR RUNS ITEMS [DAYS] [SEED]
//       writes RUNS journals of about ITEMS items each to DIR/HOST/JOB-N.rjl
//       (HOST is host-a, host-b, ...: push each folder with --host HOST)
//   fleet_journals --live PATH ITEMS MILLISECONDS
//       writes one journal as a host does, an item at a time, taking about
//       MILLISECONDS in all, and ends it
//
// The runs' times are set, not taken from the clock, through the library's
// internal item-times access (as its JSON import sets them), so that a run
// can lie on any day; the same arguments give the same reports.
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

const char* const kHosts[] = {"host-a", "host-b", "host-c", "host-d", "host-e"};
const char* const kJobs[] = {"Night batch", "Grading", "Marker making"};
const char* const kActivities[] = {"Import", "Grading", "Nesting", "Export"};
const char* const kWarnings[] = {"Seam allowance missing",  "Notch outside the piece",
                                 "Grain line not parallel", "Size table incomplete",
                                 "Rule table unused",       "Marker longer than planned"};
const std::int64_t kDay = 86400LL * 1000000000LL;
const std::int64_t kFirstDay = 20440LL * kDay; // 2025-12-17

struct RunWriter {
    RunJournal report;
    std::mt19937_64 random;
    std::int64_t now;
    int target;
    double day; // 0 .. 1 across the fleet's days

    int Add(int parent, const std::string& name, LogItem::Type type, LogItem::Status status,
            std::int64_t ns) {
        const ItemTimes times{now, now + ns};
        now += ns + 1000;
        LogItemAccess::AddItemWithTimes(report, parent, name, type, status, LogItem::NONE, &times);
        return report.GetItemCount() - 1;
    }
    int Chance(int percent) { return static_cast<int>(random() % 100) < percent; }
    std::string Spelt(std::string name) {
        // Runs spell some names in capitals; the archive matches them as one object.
        if (Chance(10))
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    void Write() {
        while (report.GetItemCount() < target) {
            const int a = static_cast<int>(random() % 4);
            // "Grading" gets slower in the second half of the fleet's days.
            const std::int64_t activityNs = (a == 1 && day > 0.5 ? 4 : 1) * 20000000LL;
            const int activity = Add(-1, kActivities[a], LogItem::ACTIVITY, LogItem::INFO,
                                     activityNs + static_cast<std::int64_t>(random() % 1000000));
            for (int f = 0; f < 3 && report.GetItemCount() < target; ++f) {
                char name[32];
                std::snprintf(name, sizeof name, "file-%03d.dat", static_cast<int>(random() % 40));
                const int file = Add(activity, Spelt(name), LogItem::FILE, LogItem::INFO,
                                     5000000 + static_cast<std::int64_t>(random() % 5000000));
                // Fields of every kind, for the archive's item_fields.
                report.GetItem(file)
                    .SetField("points", file)
                    // A scale that read nothing (NaN) now and then.
                    .SetField("scale", file % 13 == 0 ? std::nan("") : 0.5 * f)
                    .SetField("checked", f % 2 == 0)
                    .SetField("cutter", kActivities[a]);
                for (int m = 0; m < 4 && report.GetItemCount() < target; ++m) {
                    const int which = static_cast<int>(random() % 60);
                    std::snprintf(name, sizeof name, "Model-%03d", which);
                    // Model-007 fails from the middle of the fleet's days on.
                    const bool failing = which == 7 && day > 0.5;
                    const int model = Add(file, Spelt(name), LogItem::MODEL, LogItem::INFO,
                                          1000000 + static_cast<std::int64_t>(random() % 3000000));
                    if (failing)
                        Add(model, "Outline not closed", LogItem::MESSAGE, LogItem::FATAL, 0);
                    for (int p = 0; p < 5 && report.GetItemCount() < target; ++p) {
                        std::snprintf(name, sizeof name, "Piece %d", p + 1);
                        const int piece =
                            Add(model, name, LogItem::PIECE, LogItem::INFO,
                                100000 + static_cast<std::int64_t>(random() % 400000));
                        // One warning comes and goes (days 0.2 .. 0.6); the others are flaky.
                        if (Chance(day > 0.2 && day < 0.6 ? 30 : 3))
                            Add(piece, kWarnings[0], LogItem::MESSAGE, LogItem::WARNING, 0);
                        if (Chance(8))
                            Add(piece, kWarnings[1 + random() % 5], LogItem::MESSAGE,
                                LogItem::WARNING, 0);
                        if (Chance(20))
                            Add(piece, "Piece read", LogItem::MESSAGE, LogItem::INFO, 0);
                    }
                }
            }
        }
        report.GetItem(-1).Refresh();
    }
};

int WriteFleet(const std::string& dir, int runs, int items, int days, unsigned seed) {
    for (int r = 0; r < runs; ++r) {
        const int hostIndex = r % 5;
        const int job = (r / 5) % 3;
        const int day = static_cast<int>(static_cast<long long>(r) * days / runs);
        RunWriter writer{RunJournal(kJobs[job]), std::mt19937_64(seed * 1000003ULL + r),
                         kFirstDay + day * kDay + 3600LL * 1000000000LL * (1 + hostIndex) +
                             static_cast<std::int64_t>(r) * 1000,
                         items, static_cast<double>(day) / std::max(1, days - 1)};
        LogItemAccess::SetTimes(writer.report, -1, ItemTimes{writer.now, -1});
        writer.Write();
        const std::filesystem::path folder = std::filesystem::path(dir) / kHosts[hostIndex];
        std::filesystem::create_directories(folder);
        char file[64];
        std::snprintf(file, sizeof file, "job%d-%05d.rjl", job, r);
        const std::filesystem::path path = folder / file;
        std::filesystem::remove(path);
        writer.report.StartJournal(path.string());
        writer.report.StopJournal();
    }
    return 0;
}

// A journal as a live host writes it: opened, an item at a time, ended.
int WriteLive(const std::string& path, int items, int milliseconds) {
    RunJournal report("Live batch");
    report.StartJournal(path);
    const auto pause = std::chrono::microseconds(1000LL * milliseconds / std::max(1, items));
    for (int i = 0; i < items; ++i) {
        if (i % 50 == 0) {
            if (i)
                report.CloseItem();
            report
                .OpenItem("file-" + std::to_string(i / 50) + ".dat", LogItem::FILE, LogItem::INFO,
                          LogItem::NONE)
                .SetField("first_piece", i);
        } else if (i % 7 == 0) {
            report.Warning("Seam allowance missing", LogItem::FILE);
        } else {
            report.AddItem("Piece " + std::to_string(i), LogItem::PIECE, LogItem::INFO,
                           LogItem::NONE);
        }
        std::this_thread::sleep_for(pause);
    }
    report.StopJournal();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 5 && std::string(argv[1]) == "--live")
            return WriteLive(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        if (argc >= 4 && argc <= 6)
            return WriteFleet(argv[1], std::atoi(argv[2]), std::atoi(argv[3]),
                              argc > 4 ? std::atoi(argv[4]) : 14,
                              argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fleet_journals: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: fleet_journals DIR RUNS ITEMS [DAYS] [SEED]\n"
                         "       fleet_journals --live PATH ITEMS MILLISECONDS\n");
    return 64;
}
