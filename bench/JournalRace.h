// The journal in the paired rounds of runjournal_race: the typical job
// logged with a journal attached (beside the same job without one and
// spdlog's ring buffer, in the same rounds), loading a journal against
// reading its bytes once, the journal's size, and the clock that stamps the
// items against clock_gettime.
#pragma once

#include "bench/JobScript.h"
#include "bench/PairedRuns.h"

namespace spdlog {
class logger;
}

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The contender "RunJournal with a journal": the script replayed into a
// report whose journal is started before (untimed) and stopped after
// (untimed) each run. Its journal's size is kept for SizeJson().
class JournaledLogging {
public:
    JournaledLogging(const std::vector<JobStep>& script, int messages);
    ~JournaledLogging();
    Contender Make();
    // "spdlog file sink": the same texts logged by spdlog into a file through
    // its buffered file sink (no flush per message: what is buffered is lost
    // at a crash). `log` logs the script into the logger it is given.
    Contender MakeFileSink(std::function<void(spdlog::logger&)> log);
    // "journal_bytes": the last journal's size, "text_bytes": its texts.
    std::string SizeJson() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// Prints one JSON object: LoadJournal of a journal of the typical job of
// `items` items against reading its bytes once and against a parse floor
// (the records walked into a reserved vector of structs holding a
// std::string), and the two clocks.
void RaceJournal(int items, int rounds);

// Prints one JSON object: a setter (SetStatus) on an item of a journaled
// report against the same on a report without a journal, `calls` calls.
void RaceSetter(int calls, int rounds);

// Prints one JSON object: the typical job of `messages` messages logged
// into one journaled report on one thread, and into eight journaled
// reports on eight threads at once (each the whole job).
void RaceThreads(int messages, int rounds);
