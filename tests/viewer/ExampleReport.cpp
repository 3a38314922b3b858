/*
 * Fills an empty report with seven items whose parents are named by index in order of adding, so
 * reordering the calls would rehang items: the seam message names parent 1, which is shirt.dat,
 * added second.
 */
#include "ExampleReport.h"

void BuildExampleReport(RunJournal& report) {
    report.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.AddItem(0, "shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    report.AddItem(-1, "Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED);
    report.AddItem(1, "Seam allowance missing", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
    report.AddItem(0, "2 files read", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);
    report.AddItem(2, "NT-3", LogItem::NOTCH_TABLE, LogItem::INFO, LogItem::NONE);
    report.AddItem(2, "Rule table not found", LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE);
    report.GetItem(-1).Refresh();
}
