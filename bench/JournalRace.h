// The journal in the paired rounds of runjournal_race: the typical job
// logged with a journal attached (beside the same job without one and
// spdlog's ring buffer, in the same rounds), loading a journal against
// reading its bytes once, the journal's size, and the clock that stamps the
// items against clock_gettime.
#pragma once

#include "bench/JobScript.h"
#include "bench/PairedRuns.h"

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
    // "journal_bytes": the last journal's size, "text_bytes": its texts.
    std::string SizeJson() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// Prints one JSON object: LoadJournal of a journal of the typical job of
// `items` items against reading its bytes once, and the two clocks.
void RaceJournal(int items, int rounds);
