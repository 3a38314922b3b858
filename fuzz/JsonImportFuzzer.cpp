// Fuzz target: any bytes as a report in JSON form. The reader must not
// crash, hang or allocate without bound: it either refuses the document
// with JsonImportError or gives a report. A report it gives is written
// again and read back, which must give the same bytes; every other writer
// and the difference against an empty report must take it too.
#include "FuzzCheck.h"
#include "diff/RunDiff.h"
#include "formats/Exports.h"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        JournalLoadInfo journal;
        const RunJournal report = runjournal::ReadJson(in, &journal);
        const JournalLoadInfo* origin = journal.format_version == 0 ? nullptr : &journal;
        std::ostringstream json;
        runjournal::WriteJson(json, report, origin);
        std::istringstream again(json.str());
        JournalLoadInfo journalAgain;
        const RunJournal back = runjournal::ReadJson(again, &journalAgain);
        std::ostringstream jsonAgain;
        runjournal::WriteJson(jsonAgain, back, origin == nullptr ? nullptr : &journalAgain);
        FUZZ_CHECK(json.str() == jsonAgain.str());
        std::ostringstream sink;
        runjournal::WriteJUnit(sink, report);
        runjournal::WriteOtlp(sink, report, origin);
        runjournal::WriteTraceEvents(sink, report);
        runjournal::DiffOptions options;
        options.slower_percent = 10;
        runjournal::WriteDiffJson(sink, runjournal::DiffRuns(RunJournal(), report, options), false);
    } catch (const runjournal::JsonImportError& e) {
        FUZZ_CHECK(e.Offset() <= size);
    }
    return 0;
}
