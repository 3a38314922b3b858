// An example host: runs a typical job against a report, with a journal on
// disk, and prints what the report gives back, each figure with its meaning,
// and what the journal holds. With --job-only it prints only the job's text
// form; --journal PATH names the journal's file.
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fills one report through nested open, message and close calls, then reads that same report back
// in several ways. main either prints the text form alone or brackets the job with StartJournal
// and StopJournal, and afterwards derives the counts, the OM version and the managed records from
// the report in memory. The job ends with a Refresh of the root, so the counts must be read after
// it. The journal check comes last: it needs a stopped journal and the finished report to compare
// with, and the temporary folder can go only after that.
void RunJob(RunJournal& report) {
    report.HookToTesselDll(true);
    // Each OpenItem in this job is paired with one CloseItem, seven of each, so "Grading" further
    // down opens at the top level again and not inside "Import".
    report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);

    report.OpenItem("Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED);
    report.Info("3 pieces read", LogItem::MODEL);
    report.Warning("Seam allowance missing", LogItem::PIECE); // no piece open: one is added
    // The companion library reports from a thread of its own.
    std::thread([] {
        // The join below ends this thread before CloseItem runs, so the warning is raised while
        // "Blouse" is still open.
        TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "Notch outside the piece contour");
    }).join();
    report.CloseItem();

    // Over 20 bytes: shortened, opened, and a warning records both names.
    report.OpenItem("Evening dress with long train", LogItem::MODEL, LogItem::INFO, LogItem::SAVED);
    report.Info("Grading done", LogItem::UNKNOWN);
    report.CloseItem();

    // Both models are closed by now, so "shirt.dat" is the innermost item opened here and not yet
    // closed.
    report.Error("Rule table not found", LogItem::FILE);
    report.CloseItem();
    report.Info("1 file read", LogItem::ACTIVITY);
    report.CloseItem();

    // The same file and model again, spelt in other cases: the OM version
    // merges them with the first ones.
    report.OpenItem("Grading", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.OpenItem("SHIRT.DAT", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.OpenItem("BLOUSE", LogItem::MODEL, LogItem::INFO, LogItem::SAVED);
    report.Info("Graded to 5 sizes", LogItem::MODEL);
    report.CloseItem();
    report.CloseItem();
    report.CloseItem();

    report.HookToTesselDll(false);
    // Index -1 is the root. main reads the root's counts and status without refreshing the report
    // again, so this has to follow the last message.
    report.GetItem(-1).Refresh();
}

std::string TextForm(RunJournal& report, LogItem::Status minStatus) {
    CString text;
    report.GetItem(-1).GetTextForm(text, minStatus, 0);
    // The text is copied into the returned string before the local CString is destroyed.
    return text.GetString();
}

// Folds only A to Z, independent of the locale: 'S' - 'A' + 'a' gives 's', so "SHIRT.DAT" equals
// "shirt.dat". Other bytes must match exactly, so accented letters that differ in case count as
// different.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Each object of the OM version that stands for more than one item of the
// report: the items of the same type whose names differ only in case.
void PrintMerges(RunJournal& report, RunJournal& om) {
    // The merges are worked out again from type and name, not asked of the OM version, by scanning
    // the whole report for each object. The cost grows with the product of the two item counts.
    for (int i = 0; i < om.GetItemCount(); ++i) {
        const LogItem& object = om.GetItem(i);
        if (object.GetType() == LogItem::MESSAGE)
            continue;
        std::vector<std::string> names;
        // Parents are not compared: "Blouse" under "Import" and "BLOUSE" under "Grading" are both
        // collected for the one MODEL object, in report order.
        for (int k = 0; k < report.GetItemCount(); ++k) {
            const LogItem& item = report.GetItem(k);
            if (item.GetType() == object.GetType() &&
                SameIgnoringAsciiCase(item.GetDescr(), object.GetDescr()))
                names.push_back(item.GetDescr());
        }
        // A single match is just the object's own source item, so nothing was merged.
        if (names.size() < 2)
            continue;
        std::printf("  %s %s merges %zu items:", LogItem::GetTypeName(object.GetType()),
                    object.GetDescr().c_str(), names.size());
        for (const std::string& name : names)
            std::printf(" \"%s\"", name.c_str());
        std::printf("\n");
    }
}

void PrintRecords(const _NET_RunJournal& records) {
    std::printf("m_Success %d: %s\n", records.m_Success ? 1 : 0,
                records.m_Success ? "the OM version holds no warning and no error"
                                  : "the OM version holds a warning or an error (its root is not "
                                    "INFO after the roll-up)");
    std::printf("m_ItemCount %d: the root and the OM version's %d items\n", records.m_ItemCount,
                records.m_ItemCount - 1);
    std::printf("%6s %-16s %5s %6s %-9s %-12s %6s %5s  %s\n", "record", "m_Type", "m_Idx", "parent",
                "m_Status", "m_Saved", "errors", "warns", "m_Descr");
    // Record 0 is included. A top-level item has parent -1, and -1 + 1 = 0 leads to the root's
    // record.
    for (int i = 0; i < records.m_ItemCount; ++i) {
        const _NET_LogItem& r = records.m_pItems[i];
        const std::string type = std::to_string(r.m_Type) + " " +
                                 LogItem::GetTypeName(static_cast<LogItem::Type>(r.m_Type));
        const std::string status = std::to_string(r.m_Status) + " " +
                                   LogItem::GetStatusName(static_cast<LogItem::Status>(r.m_Status));
        const std::string saved = std::to_string(r.m_Saved) + " " +
                                  LogItem::GetSavedName(static_cast<LogItem::Saved>(r.m_Saved));
        // The precision given to %.*s stops at the size of m_Descr, so a name that fills the field
        // without a terminating null is not read past its end.
        std::printf("%6d %-16s %5d %6d %-9s %-12s %6d %5d  %.*s\n", i, type.c_str(), r.m_Idx,
                    r.m_ParentIdx, status.c_str(), saved.c_str(), r.m_ErrorCount, r.m_WarningCount,
                    static_cast<int>(strnlen(r.m_Descr, sizeof r.m_Descr)), r.m_Descr);
    }
    std::printf("(record 0 is the root; record k + 1 is OM item k, so a record's parent is "
                "record parent + 1; errors and warnings count the FATAL and WARNING messages "
                "of the item's branch)\n");
}

// The journal of the job: its size, and the report loaded back from it.
void PrintJournal(RunJournal& report, const std::string& path) {
    JournalLoadInfo info;
    // Reads the file anew and fills info on the way, so the comparison below tests what is on disk
    // and not the report in memory.
    RunJournal loaded = RunJournal::LoadJournal(path, &info);
    std::printf("\n--- the journal %s ---\n", path.c_str());
    std::printf("%ju bytes: %ju records, format %u, written by RunJournal %s, %s\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)),
                static_cast<std::uintmax_t>(info.records), info.format_version,
                info.library_version.c_str(),
                info.ended_cleanly ? "ended cleanly" : "not ended (the host died)");
    std::printf("loaded back: %d items, text form %s the report's\n", loaded.GetItemCount(),
                TextForm(loaded, LogItem::INFO) == TextForm(report, LogItem::INFO)
                    ? "equal to"
                    : "NOT equal to");
    std::printf("times of the top-level items, from the journal:\n");
    // The root's begin time is the zero point for the offsets printed below.
    const std::int64_t start = loaded.GetItemTimes(-1).begin_ns;
    for (int i = 0; i < loaded.GetItemCount(); ++i) {
        LogItem& item = loaded.GetItem(i);
        // Compares addresses, not names: an item is top-level when its parent is the root object
        // itself. Nested items are skipped.
        if (item.GetParentItem() != &loaded.GetItem(-1))
            continue;
        const ItemTimes times = loaded.GetItemTimes(i);
        // Times are in nanoseconds and are subtracted as 64-bit integers before the division, so
        // large absolute values lose no precision. A difference of 2,500,000 ns prints as 2500.0
        // µs.
        std::printf("  %-8s %-10s began %8.1f µs after the report, took %8.1f µs\n",
                    LogItem::GetTypeName(item.GetType()), item.GetDescr().c_str(),
                    (times.begin_ns - start) / 1e3, (times.end_ns - times.begin_ns) / 1e3);
    }
}

} // namespace

int main(int argc, char** argv) {
    RunJournal report("Night batch");
    // This branch returns before a journal or a folder is created, so it has nothing to clean up.
    if (argc > 1 && std::strcmp(argv[1], "--job-only") == 0) {
        RunJob(report);
        std::printf("%s", TextForm(report, LogItem::INFO).c_str());
        return 0;
    }
    // The job writes a journal, at --journal PATH or in a folder of its own:
    // every call is in the file when it returns.
    std::string journal;
    std::filesystem::path folder; // made here, and removed at the end
    // A --journal without a path fails the argc test and falls through to the temporary folder, as
    // do unknown arguments.
    if (argc > 2 && std::strcmp(argv[1], "--journal") == 0) {
        journal = argv[2];
    } else {
        for (auto n = std::chrono::steady_clock::now().time_since_epoch().count();; ++n) {
            folder = std::filesystem::temp_directory_path() / ("rj-demo-" + std::to_string(n));
            // create_directory returns false if the folder already exists, and the loop then tries
            // the next number. The folder is therefore new, and removing it at the end cannot
            // delete someone else's files.
            if (std::filesystem::create_directory(folder))
                break;
        }
        journal = (folder / "night-batch.rjl").string();
    }
    report.StartJournal(journal);
    RunJob(report);
    // Ends the journal before PrintJournal measures and loads it. The report itself stays usable
    // for everything printed below.
    report.StopJournal();

    std::printf("RunJournal %s: a night batch logged through the report, then read back.\n\n",
                RunJournal::GetLibraryVersion());
    for (LogItem::Status status : {LogItem::INFO, LogItem::WARNING, LogItem::FATAL})
        std::printf("--- text form, minimum status %s: branches with nothing at or above %s "
                    "are left out ---\n%s\n",
                    LogItem::GetStatusName(status), LogItem::GetStatusName(status),
                    TextForm(report, status).c_str());

    LogItem& root = report.GetItem(-1);
    std::printf("--- counts after Refresh ---\n");
    std::printf("items %d (the root not counted)\n", report.GetItemCount());
    std::printf("errors %d (FATAL messages), warnings %d (WARNING messages)\n",
                root.GetErrorCount(), root.GetWarningCount());
    std::printf("root status %d %s (the worst status in the report)\n\n", root.GetStatus(),
                LogItem::GetStatusName(root.GetStatus()));

    RunJournal om;
    report.CreateOMVersion(om);
    // The OM version is a separate report, so the Refresh at the end of the job did not cover it.
    om.GetItem(-1).Refresh();
    std::printf("--- OM version: objects nest by level (FILE, MARKER, MODEL, PIECE, DIGITIZE_DATA, "
                "RULE_TABLE, SIZE); activities dissolve ---\n%s",
                TextForm(om, LogItem::INFO).c_str());
    std::printf("%d report items became %d OM items; repeated objects merged (same type, name "
                "equal ignoring case), keeping the worst status and the strongest saved state:\n",
                report.GetItemCount(), om.GetItemCount());
    PrintMerges(report, om);
    std::printf("\n--- records for managed callers (_NET_RunJournal of the report) ---\n");
    // The temporary records object lives until PrintRecords returns, which is as long as the
    // reference to it is used.
    PrintRecords(_NET_RunJournal(report));
    PrintJournal(report, journal);
    // folder is still empty when the path came from --journal, so a journal the user named is
    // kept.
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    return 0;
}
