// The logging path and the whole-tree walks against what they are measured
// by, in paired rounds (bench/PairedRuns.h), in one process.
//
// Logging: the typical job script (bench/JobScript.h, texts of 13 to 38
// bytes) recorded by a report through OpenItem, Info, Warning, Error and
// CloseItem, and once more by a hooked report, which takes its lock on every
// step; the same texts logged once each by spdlog into a ring buffer
// large enough to keep them all (built before the timed part, and once more
// with building it timed), into its null sink, and pushed as small structs
// into a reserved std::vector, the floor of keeping them at all.
//
// Walks: Refresh, the text form, the OM version and the export of the
// report of that job, each against its floor measured in the same rounds:
// one read of what the walk reads (the items, and for all but Refresh their
// descriptions) plus, for a walk that writes output, one write of as many
// fresh bytes as it writes.
//
// Prints the seconds of every run as one JSON object; bench/summary.py
// turns them into tables.
#include "bench/FieldsRace.h"
#include "bench/JobScript.h"
#include "bench/JournalRace.h"
#include "bench/PairedRuns.h"

#include "report/detail/LogItemAccess.h"
#include "views/NetRecords.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

spdlog::level::level_enum LevelOf(LogItem::Status status) {
    switch (status) {
    case LogItem::FATAL:
        return spdlog::level::err;
    case LogItem::WARNING:
        return spdlog::level::warn;
    default:
        return spdlog::level::info;
    }
}

// Logs the text of every step that records an item: as many messages as
// the report records items.
void LogScript(const std::vector<JobStep>& script, spdlog::logger& logger) {
    for (const JobStep& step : script) {
        if (step.kind == JobStep::OPEN)
            logger.info(step.text);
        else if (step.kind == JobStep::MESSAGE)
            logger.log(LevelOf(step.status), step.text);
    }
}

void Fail(const char* what) {
    std::fprintf(stderr, "race: %s\n", what);
    std::exit(1);
}

void RaceLogging(int messages, int rounds) {
    const std::vector<JobStep> script = MakeJobScript(messages, TextLength::TYPICAL);
    std::optional<RunJournal> report;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_st> ring;
    std::shared_ptr<spdlog::sinks::null_sink_st> null;
    std::optional<spdlog::logger> logger;
    struct Entry {
        LogItem::Type type;
        LogItem::Status status;
        std::string text;
    };
    std::vector<Entry> kept;
    JournaledLogging journaled(script, messages);
    auto makeRing = [&] {
        ring =
            std::make_shared<spdlog::sinks::ringbuffer_sink_st>(static_cast<std::size_t>(messages));
        logger.emplace("job", ring);
    };
    auto dropLogger = [&] {
        logger.reset();
        ring.reset();
        null.reset();
    };
    const std::vector<Contender> contenders = {
        {"RunJournal", [&] { report.emplace("Nightly job"); }, [&] { Replay(script, *report); },
         [&] {
             if (report->GetItemCount() != messages)
                 Fail("the report recorded another number of items");
             report.reset();
         }},
        // Hooked to a companion library that stays silent: every operation
        // takes the report's lock, uncontended.
        {"RunJournal hooked",
         [&] {
             report.emplace("Nightly job");
             report->HookToTesselDll(true);
         },
         [&] { Replay(script, *report); },
         [&] {
             if (report->GetItemCount() != messages)
                 Fail("the hooked report recorded another number of items");
             report.reset();
         }},
        journaled.Make(),
        journaled.MakeFileSink([&](spdlog::logger& fileLogger) { LogScript(script, fileLogger); }),
        {"ring buffer", makeRing, [&] { LogScript(script, *logger); }, dropLogger},
        {"ring buffer incl. allocation", nullptr,
         [&] {
             makeRing();
             LogScript(script, *logger);
         },
         dropLogger},
        {"null sink",
         [&] {
             null = std::make_shared<spdlog::sinks::null_sink_st>();
             logger.emplace("job", null);
         },
         [&] { LogScript(script, *logger); }, dropLogger},
        {"reserved vector", [&] { kept.reserve(static_cast<std::size_t>(messages)); },
         [&] {
             for (const JobStep& step : script) {
                 if (step.kind != JobStep::CLOSE)
                     kept.push_back({step.type, step.status, step.text});
             }
         },
         [&] { std::vector<Entry>().swap(kept); }},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("{\"messages\": %d, %s, ", messages, journaled.SizeJson().c_str());
    PrintTimes(times);
    std::printf("}");
}

// One read of the items: what Refresh reads of each.
long long ReadItems(const RunJournal& report) {
    long long sum = 0;
    LogItemAccess::Items(report).VisitFrom(0, [&](const LogItem& item) {
        sum += item.GetStatus() + item.GetType() + LogItemAccess::ParentIdx(item);
        return true;
    });
    return sum;
}

// One read of the items and of their descriptions.
long long ReadItemsAndTexts(const RunJournal& report) {
    long long sum = 0;
    LogItemAccess::Items(report).VisitFrom(0, [&](const LogItem& item) {
        sum += item.GetStatus() + item.GetType() + LogItemAccess::ParentIdx(item) + item.GetSaved();
        for (const char c : item.GetDescr())
            sum += c;
        return true;
    });
    return sum;
}

// Bytes of output of an OM version: its items, their times and the
// descriptions too long for a string's own buffer.
std::size_t OMBytes(const RunJournal& out) {
    std::size_t bytes =
        static_cast<std::size_t>(out.GetItemCount()) * (sizeof(LogItem) + sizeof(ItemTimes));
    for (int i = 0; i < out.GetItemCount(); ++i) {
        const std::size_t length = out.GetItem(i).GetDescr().size();
        if (length > 15)
            bytes += length + 1;
    }
    return bytes;
}

void RaceWalks(int items, int rounds) {
    RunJournal report("Nightly job");
    Replay(MakeJobScript(items, TextLength::TYPICAL), report);
    LogItem& root = report.GetItem(-1);
    root.Refresh();

    // The sizes of the outputs, for the floors.
    CString sample;
    root.GetTextForm(sample, LogItem::INFO, 0);
    const std::size_t textBytes = static_cast<std::size_t>(sample.GetLength());
    sample = CString();
    RunJournal om;
    report.CreateOMVersion(om);
    const std::size_t omBytes = OMBytes(om);
    const int omItems = om.GetItemCount();
    om.Clear();
    const std::size_t recordBytes = (static_cast<std::size_t>(omItems) + 1) * sizeof(_NET_LogItem);

    volatile long long sink = 0;
    std::unique_ptr<char[]> written;
    auto writeFresh = [&](std::size_t bytes) {
        written.reset(new char[bytes]);
        std::memset(written.get(), 'x', bytes);
    };
    auto dropWritten = [&] { written.reset(); };
    std::optional<CString> text;
    std::optional<RunJournal> out;
    std::optional<_NET_RunJournal> exported;
    const std::vector<Contender> contenders = {
        {"read items", nullptr, [&] { sink = sink + ReadItems(report); }, nullptr},
        {"Refresh", nullptr, [&] { root.Refresh(); }, nullptr},
        {"floor text form", nullptr,
         [&] {
             sink = sink + ReadItemsAndTexts(report);
             writeFresh(textBytes);
         },
         dropWritten},
        {"text form", [&] { text.emplace(); }, [&] { root.GetTextForm(*text, LogItem::INFO, 0); },
         [&] {
             if (static_cast<std::size_t>(text->GetLength()) != textBytes)
                 Fail("the text form changed its length");
             text.reset();
         }},
        {"floor OM version", nullptr,
         [&] {
             sink = sink + ReadItemsAndTexts(report);
             writeFresh(omBytes);
         },
         dropWritten},
        {"OM version", [&] { out.emplace(); }, [&] { report.CreateOMVersion(*out); },
         [&] {
             if (out->GetItemCount() != omItems)
                 Fail("the OM version changed its size");
             out.reset();
         }},
        {"floor export", nullptr,
         [&] {
             sink = sink + ReadItemsAndTexts(report);
             writeFresh(recordBytes);
         },
         dropWritten},
        {"export", nullptr, [&] { exported.emplace(report); },
         [&] {
             if (exported->m_ItemCount != omItems + 1)
                 Fail("the export changed its size");
             exported.reset();
         }},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("{\"items\": %d, \"text_bytes\": %zu, \"om_items\": %d, \"om_bytes\": %zu, "
                "\"record_bytes\": %zu, ",
                items, textBytes, omItems, omBytes, recordBytes);
    PrintTimes(times);
    std::printf("}");
}

} // namespace

// Arguments: the largest size to run (default 10,000,000), then "logging",
// "walks", "journal", "setter", "threads" or "fields" to run only those.
int main(int argc, char** argv) {
    const long largest = argc > 1 ? std::atol(argv[1]) : 10000000;
    const std::string only = argc > 2 ? argv[2] : "";
    struct Size {
        int n, rounds;
    };
    std::printf("{\"logging\": [");
    const char* comma = "";
    for (const Size size :
         {Size{10000, 31}, Size{100000, 15}, Size{1000000, 7}, Size{10000000, 5}}) {
        if (size.n > largest || (!only.empty() && only != "logging"))
            continue;
        std::fprintf(stderr, "logging %d messages ", size.n);
        std::printf("%s", comma);
        RaceLogging(size.n, size.rounds);
        comma = ", ";
    }
    std::printf("], \"walks\": [");
    comma = "";
    for (const Size size : {Size{1000000, 7}, Size{10000000, 5}}) {
        if (size.n > largest || (!only.empty() && only != "walks"))
            continue;
        std::fprintf(stderr, "walks over %d items ", size.n);
        std::printf("%s", comma);
        RaceWalks(size.n, size.rounds);
        comma = ", ";
    }
    std::printf("], \"journal\": [");
    comma = "";
    for (const Size size : {Size{10000000, 5}}) {
        if (size.n > largest || (!only.empty() && only != "journal"))
            continue;
        std::fprintf(stderr, "the journal of %d items ", size.n);
        std::printf("%s", comma);
        RaceJournal(size.n, size.rounds);
        comma = ", ";
    }
    std::printf("], \"setter\": [");
    comma = "";
    for (const Size size : {Size{10000000, 7}}) {
        if (size.n > largest || (!only.empty() && only != "setter"))
            continue;
        std::fprintf(stderr, "%d setter calls ", size.n);
        std::printf("%s", comma);
        RaceSetter(size.n, size.rounds);
        comma = ", ";
    }
    std::printf("], \"threads\": [");
    comma = "";
    for (const Size size : {Size{1000000, 7}}) {
        if (size.n > largest || (!only.empty() && only != "threads"))
            continue;
        std::fprintf(stderr, "%d messages on 1 and 8 threads ", size.n);
        std::printf("%s", comma);
        RaceThreads(size.n, size.rounds);
        comma = ", ";
    }
    std::printf("], \"fields\": [");
    comma = "";
    for (const Size size : {Size{1000000, 9}}) {
        if (size.n > largest || (!only.empty() && only != "fields"))
            continue;
        std::fprintf(stderr, "fields on %d items ", size.n);
        std::printf("%s", comma);
        RaceFields(size.n, size.rounds);
        comma = ", ";
    }
    std::printf("]}\n");
    return 0;
}
