/* A C host with Windows-style names of its own that the C header must leave
   alone. */
#define TRUE 2
/* Both values are nonzero, so FALSE counts as true in a plain condition; compare with it
   explicitly. */
#define FALSE 3
typedef unsigned char BOOL;
typedef unsigned long long UINT;

#include "capi/runjournal.h"

#include <stdio.h>

int main(void) {
    rj_report* report;
    rj_export* exp;
    char text[256];
    size_t size;
    const BOOL verbose = TRUE != FALSE;
    UINT count;
    if (rj_report_create("C host", &report) != RJ_OK)
        return 1;
    rj_report_open_item(report, "shirt.dat", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_SAVED, NULL);
    rj_report_error(report, "no companion here", RJ_TYPE_UNKNOWN);
    /* The || stops at the first failure, so the export is built only after the text form
       succeeded, and exp is read below only once rj_export_build has returned RJ_OK. */
    if (rj_report_text_form(report, RJ_ROOT_INDEX, RJ_ITEM_INFO, 0, text, sizeof text, &size) !=
            RJ_OK ||
        rj_export_build(report, &exp) != RJ_OK)
        return 1;
    count = (UINT)exp->m_ItemCount;
    /* The records are read before the export is released; UINT is unsigned long long here, as %llu
       requires. */
    if (verbose)
        printf("%srecords %llu, %s\n", text, count, rj_type_name(exp->m_pItems[1].m_Type));
    rj_export_release(exp);
    rj_report_destroy(report);
    return 0;
}
