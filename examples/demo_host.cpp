// An example host: runs a typical job against a report and prints what the
// report gives back.
#include "report/RunJournal.h"

#include <cstdio>
#include <thread>

namespace {

void PrintTextForm(RunJournal& report, LogItem::Status minStatus, const char* title) {
    CString text;
    report.GetItem(-1).GetTextForm(text, minStatus, 0);
    std::printf("--- text form, minimum status %s ---\n%s", title, text.GetString());
}

} // namespace

int main() {
    RunJournal report("Night batch");
    report.HookToTesselDll(true);

    report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    report.OpenItem("Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED);
    report.Info("3 pieces read", LogItem::MODEL);
    report.Warning("Seam allowance missing", LogItem::PIECE);
    // The companion library reports from a thread of its own.
    std::thread([] {
        TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "Notch outside the piece contour");
    }).join();
    report.CloseItem();
    report.Error("Rule table not found", LogItem::FILE);
    report.CloseItem();
    report.Info("1 file read", LogItem::ACTIVITY);
    report.CloseItem();
    report.HookToTesselDll(false);

    report.GetItem(-1).Refresh();
    PrintTextForm(report, LogItem::INFO, "INFO");
    PrintTextForm(report, LogItem::WARNING, "WARNING");
    PrintTextForm(report, LogItem::FATAL, "FATAL");
    LogItem& root = report.GetItem(-1);
    std::printf("--- counts ---\nerrors %d, warnings %d, items %d\n", root.GetErrorCount(),
                root.GetWarningCount(), report.GetItemCount());
    return 0;
}
