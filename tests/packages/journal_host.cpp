// A C++ host whose journal the packages' tests read back: it logs a small
// night batch into a journal and prints the report's text form, a line
// "--- times ---", and the index, begin and end of every item, one line each,
// so that the reader can compare.
//
// Usage: journal_host PATH [--crash]
//   --crash: dies by SIGKILL after the last call instead of stopping the
//            journal, as a crashing host does.
#include "report/RunJournal.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--crash") != 0)) {
        std::fprintf(stderr, "usage: journal_host PATH [--crash]\n");
        return 2;
    }
    try {
        RunJournal report("Night batch");
        report.StartJournal(argv[1]);
        report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
        report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
        report.Warning("Seam allowance missing", LogItem::FILE);
        report.CloseItem();
        report.Info("caf\xe9 r\xe9sum\xe9 (Latin-1 bytes)", LogItem::ACTIVITY);
        report.CloseItem();
        report.OpenItem("Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED);
        report.AddItem("NT-3", LogItem::NOTCH_TABLE, LogItem::INFO, LogItem::NONE);
        report.Error("Rule table not found", LogItem::MODEL);
        report.GetItem(-1).Refresh();

        CString text;
        report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
        std::fputs(text.GetString(), stdout);
        std::puts("--- times ---");
        for (int i = -1; i < report.GetItemCount(); ++i) {
            const ItemTimes times = report.GetItemTimes(i);
            std::printf("%d %" PRId64 " %" PRId64 "\n", i, times.begin_ns, times.end_ns);
        }
        std::fflush(stdout);
        if (argc == 3)
            std::raise(SIGKILL); // the Blouse stays open, the journal unended
        report.StopJournal();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "journal_host: %s\n", e.what());
        return 1;
    }
    return 0;
}
