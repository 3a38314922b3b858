// rj archive: every run of a fleet in one place, a SQLite file or a
// ClickHouse cluster, and the questions asked across runs.
#include "tools/rj/ArchiveCommands.h"
#include "tools/rj/Commands.h"

#include <chrono>
#include <ctime>

// Builds the archive command with its subcommands, and holds what they can share: the option for
// the archive's address, the run filters, the reading of a start time and the opening of a store.
// The option functions only bind variables of the caller, which must outlive parsing. The start
// time is bound as text and has to be converted into the filter afterwards, by a separate call.
void AddArchiveOption(CLI::App& command, std::string& address) {
    address = "runs.db";
    command
        .add_option("--archive", address,
                    "the archive: a SQLite file, or clickhouse://HOST:PORT/DB (one server's "
                    "HTTP port), or clickhouse://H1:P1,H2:P2,.../DB (every shard's, in the "
                    "cluster's order)")
        ->capture_default_str();
}

void AddFilterOptions(CLI::App& command, std::string& since,
                      runjournal::archive::FleetFilter& filter) {
    command.add_option("--since", since,
                       "only runs started then or later: YYYY-MM-DD, \"YYYY-MM-DD HH:MM:SS\" "
                       "(UTC), Nd or Nh (days or hours ago)");
    command.add_option("--host", filter.host, "only runs of this host");
    command.add_option("--job", filter.job, "only runs of this job");
}

// Turns the text into nanoseconds since 1970, trying a relative age first and then a UTC date;
// empty text leaves the filter as it was.
void ParseSince(const std::string& since, runjournal::archive::FleetFilter& filter) {
    if (since.empty())
        return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char unit = 0;
    long long count = 0;
    int used = 0;
    // %n is not counted in the result, hence 2, and its position must equal the length so that
    // nothing trails: "7d" gives 7, 'd' and 2. "2024-03-05" also scans as 2024 and '-', but stops
    // at 5 of 10 characters and goes on to the date form.
    if (std::sscanf(since.c_str(), "%lld%c%n", &count, &unit, &used) == 2 &&
        used == static_cast<int>(since.size()) && count >= 0 && (unit == 'd' || unit == 'h')) {
        filter.since_ns = now - count * (unit == 'd' ? 86400LL : 3600LL) * 1000000000LL;
        return;
    }
    std::tm parts{};
    // The first scan may have left a position here.
    used = 0;
    // The first %n records the end of a bare date, 10, and the second overwrites it with 19 when a
    // time follows. A bare date leaves the time fields zero, which is midnight.
    const int fields =
        std::sscanf(since.c_str(), "%4d-%2d-%2d%n %2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &used, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &used);
    // A partial time such as "2024-03-05 12:30" yields 5 fields and is refused.
    if ((fields != 3 && fields != 6) || used != static_cast<int>(since.size()) ||
        parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31)
        throw CLI::ValidationError("--since", "not a time: " + since +
                                                  " (YYYY-MM-DD, \"YYYY-MM-DD HH:MM:SS\", Nd, Nh)");
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm takes the fields as UTC, where mktime would apply the local zone.
    filter.since_ns = static_cast<std::int64_t>(timegm(&parts)) * 1000000000LL;
}

std::unique_ptr<runjournal::archive::ArchiveStore>
OpenArchiveForCommand(const std::string& address, runjournal::archive::Missing missing) {
    std::unique_ptr<runjournal::archive::ArchiveStore> store;
    WithArchiveErrors([&] { store = runjournal::archive::OpenArchive(address, missing); });
    return store;
}

void AddArchiveCommand(CLI::App& app) {
    CLI::App* archive = app.add_subcommand(
        "archive", "Keep the runs of many hosts in one archive (a SQLite file or a ClickHouse "
                   "cluster) and ask across them: failing objects, warnings, slow steps, trends");
    // Exactly one subcommand must be given; a bare "rj archive" is a usage error.
    archive->require_subcommand(1);
    AddArchiveAddCommand(*archive);
    AddArchiveWatchCommand(*archive);
    AddArchiveQueryCommands(*archive);
    AddArchiveSchemaCommand(*archive);
    AddArchiveReportCommand(*archive);
}
