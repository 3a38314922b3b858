// A minimal host: logs a short job and prints its text form.
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <cstdio>

int main() {
    RunJournal report("consumer");
    report.HookToTesselDll(true);
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "from the companion");
    report.CloseItem();
    report.GetItem(-1).Refresh();
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    _NET_RunJournal records(report);
    std::printf("%srecords %d\n", text.GetString(), records.m_ItemCount);
    return 0;
}
