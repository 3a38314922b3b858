// The archive's report page: one self-contained HTML file in the viewer's
// style with the daily trend as a chart, the failing objects, the top
// warnings, the slowest steps and the runs they name.
#pragma once

#include "archive/detail/FleetQueries.h"

#include <iosfwd>
#include <string>

struct FleetAnswers {
    std::string archive; // the archive's address, for the title
    std::string engine;
    runjournal::archive::ResultTable runs, failing, warnings, slow, trend;
};

// Every run a row of the other tables names gets a row in the runs table
// (with an anchor "run-ID" that those rows link to), and so do the latest
// `latestRuns`.
void WriteFleetPage(std::ostream& out, const FleetAnswers& answers, std::size_t latestRuns);
