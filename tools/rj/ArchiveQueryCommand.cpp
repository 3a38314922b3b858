// rj archive runs|failing|warnings|slow|trend|fields: the fleet queries, as a
// table or as JSON.
#include "tools/rj/ArchiveCommands.h"

#include <iostream>
#include <memory>

namespace {

// What one query subcommand was given on the command line. CLI11 writes into these fields while it
// parses, and the subcommand's callback reads them afterwards. The since text is turned into part
// of the filter only then.
struct QueryOptions {
    std::string address;
    std::string since;
    runjournal::archive::FleetFilter filter;
    bool json = false;
};

struct QuerySpec {
    runjournal::archive::FleetQuery query;
    const char* help;
    std::int64_t limit;
};

// One subcommand per row, added in this order. The last number is the default for --limit, so
// trend shows up to 31 days and runs up to 50 rows.
const QuerySpec kQueries[] = {
    {runjournal::archive::FleetQuery::Runs, "The archived runs, newest first", 50},
    {runjournal::archive::FleetQuery::Failing,
     "The objects that failed (a FATAL item or message) in most runs", 20},
    {runjournal::archive::FleetQuery::Warnings,
     "The WARNING messages seen in most runs, with when they were first and last seen", 20},
    {runjournal::archive::FleetQuery::Slow,
     "The objects that took longest on average (the items of one object in one run summed)", 20},
    {runjournal::archive::FleetQuery::Trend,
     "Per day (UTC): runs, failed and warned runs, messages, items, time", 31},
    {runjournal::archive::FleetQuery::Fields,
     "Per object, in path order: a numeric field's values on its items and messages across runs "
     "(runs, values, min, max, mean)",
     50},
};

} // namespace

void AddArchiveQueryCommands(CLI::App& archive) {
    for (const QuerySpec& spec : kQueries) {
        // A fresh object for each subcommand. The options bind to its fields by reference, and the
        // callback's copy of the pointer keeps it alive after this function returns.
        auto options = std::make_shared<QueryOptions>();
        // Set before --limit is added, since capture_default_str takes the value as it stands then
        // for --help.
        options->filter.limit = spec.limit;
        CLI::App* command =
            archive.add_subcommand(runjournal::archive::QueryName(spec.query), spec.help);
        // A positional argument that only the fields query has; the other queries leave the
        // filter's key as it was constructed.
        if (spec.query == runjournal::archive::FleetQuery::Fields)
            command->add_option("key", options->filter.key, "the field's key")->required();
        AddArchiveOption(*command, options->address);
        AddFilterOptions(*command, options->since, options->filter);
        // PositiveNumber refuses 0 and below, so no value here means "no limit".
        command->add_option("--limit", options->filter.limit, "rows at most")
            ->capture_default_str()
            ->check(CLI::PositiveNumber);
        command->add_flag("--json", options->json, "a JSON array of objects, one per row");
        const runjournal::archive::FleetQuery query = spec.query;
        command->callback([options, query] {
            ParseSince(options->since, options->filter);
            auto store =
                OpenArchiveForCommand(options->address, runjournal::archive::Missing::Fail);
            WithArchiveErrors([&] {
                // The whole table is fetched before either writer starts, so a query that throws
                // leaves no half-written output.
                const runjournal::archive::ResultTable table = store->Query(query, options->filter);
                if (options->json)
                    runjournal::archive::WriteTableJson(std::cout, table);
                else
                    runjournal::archive::WriteTableText(std::cout, table);
            });
        });
    }
}
