// A C++20 host that never names the companion library, with Windows-style
// names of its own that the library's headers must leave alone.
#define TRUE 2
#define FALSE 3
typedef unsigned char BOOL;
typedef unsigned long long UINT;
struct DWORD {
    int high, low;
};
enum HINSTANCE { NO_INSTANCE };

#include "capi/runjournal.h"
#include "report/LogItem.h"
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <cstdio>

static_assert(__cplusplus >= 202002L, "built as C++20");
// Checked after the includes, so a header that redefined either macro with another value would
// stop the build.
static_assert(TRUE == 2 && FALSE == 3, "the host's own TRUE and FALSE");
static_assert(sizeof(BOOL) == 1 && sizeof(UINT) == 8, "the host's own BOOL and UINT");

int main() {
    const BOOL verbose = TRUE != FALSE;
    // Fills the host's own struct in member order, high = 1 and low = 2, so the words.low == 2
    // test below holds.
    const DWORD words = {1, 2};
    RunJournal report("plain host");
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    report.Warning("no companion here", LogItem::UNKNOWN);
    report.CloseItem();
    report.GetItem(-1).Refresh();
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    // Built once the report is complete, since the count printed below comes from these records.
    _NET_RunJournal records(report);
    const UINT count = static_cast<UINT>(records.m_ItemCount);
    // NO_INSTANCE is the first enumerator and so 0; with verbose 1 from 2 != 3, the line is
    // printed.
    if (verbose && words.low == 2 && NO_INSTANCE == 0)
        std::printf("%srecords %llu, version %s\n", text.GetString(), count, rj_version());
    return 0;
}
