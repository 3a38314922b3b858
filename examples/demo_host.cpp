// An example host: runs a typical job against a report and prints what the
// report gives back. With --job-only it prints only the job's text form.
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

void RunJob(RunJournal& report) {
    report.HookToTesselDll(true);
    report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);

    report.OpenItem("Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED);
    report.Info("3 pieces read", LogItem::MODEL);
    report.Warning("Seam allowance missing", LogItem::PIECE); // no piece open: one is added
    // The companion library reports from a thread of its own.
    std::thread([] {
        TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "Notch outside the piece contour");
    }).join();
    report.CloseItem();

    // Over 20 bytes: shortened, opened, and a warning records both names.
    report.OpenItem("Evening dress with long train", LogItem::MODEL, LogItem::INFO, LogItem::SAVED);
    report.Info("Grading done", LogItem::UNKNOWN);
    report.CloseItem();

    report.Error("Rule table not found", LogItem::FILE);
    report.CloseItem();
    report.Info("1 file read", LogItem::ACTIVITY);
    report.CloseItem();
    report.HookToTesselDll(false);
    report.GetItem(-1).Refresh();
}

std::string TextForm(RunJournal& report, LogItem::Status minStatus) {
    CString text;
    report.GetItem(-1).GetTextForm(text, minStatus, 0);
    return text.GetString();
}

void PrintRecords(const _NET_RunJournal& records) {
    std::printf("m_Success %d, m_ItemCount %d\n", records.m_Success ? 1 : 0, records.m_ItemCount);
    std::printf("%6s %5s %6s %6s %6s %5s %6s %6s  %s\n", "record", "type", "idx", "parent",
                "status", "saved", "errors", "warns", "descr");
    for (int i = 0; i < records.m_ItemCount; ++i) {
        const _NET_LogItem& r = records.m_pItems[i];
        std::printf("%6d %5d %6d %6d %6d %5d %6d %6d  %.*s\n", i, r.m_Type, r.m_Idx, r.m_ParentIdx,
                    r.m_Status, r.m_Saved, r.m_ErrorCount, r.m_WarningCount,
                    static_cast<int>(strnlen(r.m_Descr, sizeof r.m_Descr)), r.m_Descr);
    }
}

} // namespace

int main(int argc, char** argv) {
    RunJournal report("Night batch");
    RunJob(report);
    if (argc > 1 && std::strcmp(argv[1], "--job-only") == 0) {
        std::printf("%s", TextForm(report, LogItem::INFO).c_str());
        return 0;
    }

    const struct {
        LogItem::Status status;
        const char* name;
    } filters[] = {
        {LogItem::INFO, "INFO"}, {LogItem::WARNING, "WARNING"}, {LogItem::FATAL, "FATAL"}};
    for (const auto& filter : filters)
        std::printf("--- text form, minimum status %s ---\n%s\n", filter.name,
                    TextForm(report, filter.status).c_str());

    LogItem& root = report.GetItem(-1);
    std::printf("--- counts ---\nitems %d, errors %d, warnings %d, root status %d\n\n",
                report.GetItemCount(), root.GetErrorCount(), root.GetWarningCount(),
                root.GetStatus());

    RunJournal om;
    report.CreateOMVersion(om);
    om.GetItem(-1).Refresh();
    std::printf("--- OM version ---\n%s\n", TextForm(om, LogItem::INFO).c_str());

    std::printf("--- records for managed callers ---\n");
    PrintRecords(_NET_RunJournal(report));
    return 0;
}
