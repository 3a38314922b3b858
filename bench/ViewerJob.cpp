// Writes the journal of a typical job for the viewer's benchmark:
//   runjournal_viewer_job ITEMS OUT.rjl [unique]
// With "unique" every text is made distinct (a number appended), so that the
// page cannot share texts between items. Prints, as one JSON line, the item
// count and the bytes of the items' descriptions.
#include "bench/JobScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "unique") != 0)) {
        std::fprintf(stderr, "usage: runjournal_viewer_job ITEMS OUT.rjl [unique]\n");
        return 64;
    }
    const int items = std::atoi(argv[1]);
    std::vector<JobStep> script = MakeJobScript(items, TextLength::TYPICAL);
    if (argc == 4) {
        int n = 0;
        for (JobStep& step : script)
            if (step.kind != JobStep::CLOSE)
                step.text += " #" + std::to_string(n++);
    }
    RunJournal report("Viewer benchmark job");
    report.StartJournal(argv[2]);
    Replay(script, report);
    report.StopJournal();
    if (report.JournalError()) {
        std::fprintf(stderr, "runjournal_viewer_job: %s: %s\n", argv[2],
                     report.JournalError().message().c_str());
        return 1;
    }
    unsigned long long textBytes = 0;
    for (int i = 0; i < report.GetItemCount(); ++i)
        textBytes += report.GetItem(i).GetDescr().size();
    std::printf("{\"items\": %d, \"textBytes\": %llu}\n", report.GetItemCount(), textBytes);
    return 0;
}
