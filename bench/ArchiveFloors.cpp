// The run archive's query times inside one process, beside what a query
// cannot go below: for each fleet query, opening the archive and asking it,
// in SQLite and on a ClickHouse cluster, in interleaved rounds; and the HTTP
// round trip of a query that reads nothing, to one server and through a
// Distributed table (each on a new connection, as a command makes it, and
// on one kept open). bench/archive_bench.py prints the medians beside the
// whole commands' times.
//
//   runjournal_archive_floors ROUNDS SQLITE_FILE HOST PORT DB
//
// Prints one JSON object: {"sqlite": {QUERY: {"open_s": [...], "query_s":
// [...]}}, "clickhouse": {...}, "http": {NAME: [...]}}, seconds per round.
#include "archive/detail/ArchiveStore.h"
#include "archive/detail/ClickHouseHttp.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace runjournal::archive;

namespace {

template <typename Work> double Seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const FleetQuery kQueries[] = {FleetQuery::Runs, FleetQuery::Failing, FleetQuery::Warnings,
                               FleetQuery::Slow, FleetQuery::Trend};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: runjournal_archive_floors ROUNDS SQLITE_FILE HOST PORT DB\n");
        return 64;
    }
    const int rounds = std::atoi(argv[1]);
    const std::string host = argv[3], db = argv[5];
    const int port = std::atoi(argv[4]);
    const std::pair<const char*, std::string> engines[] = {
        {"sqlite", argv[2]},
        {"clickhouse", "clickhouse://" + host + ":" + std::to_string(port) + "/" + db}};
    // The queries of the bench's commands: every run, 50 rows.
    FleetFilter filter;
    filter.limit = 50;
    const std::pair<const char*, std::string> trips[] = {
        {"select_1", "SELECT 1"},
        {"distributed", "SELECT count() FROM " + db + ".runs WHERE run = 0"}};
    nlohmann::ordered_json out;
    try {
        for (int round = 0; round < rounds; ++round) {
            for (FleetQuery query : kQueries)
                for (const auto& [engine, address] : engines) {
                    std::unique_ptr<ArchiveStore> store;
                    nlohmann::ordered_json& times = out[engine][QueryName(query)];
                    times["open_s"].push_back(
                        Seconds([&] { store = OpenArchive(address, Missing::Fail); }));
                    times["query_s"].push_back(Seconds([&] { store->Query(query, filter); }));
                }
            for (const auto& [name, sql] : trips) {
                ClickHouseHttp http(host, port);
                out["http"][std::string(name) + "_new_connection"].push_back(
                    Seconds([&] { http.Query(sql); }));
                out["http"][std::string(name) + "_kept_connection"].push_back(
                    Seconds([&] { http.Query(sql); }));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runjournal_archive_floors: %s\n", e.what());
        return 2;
    }
    std::cout << out.dump(1) << '\n';
    return 0;
}
