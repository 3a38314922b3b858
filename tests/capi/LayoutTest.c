/*
 * The C interface used from C99: the layout of the records, and the export
 * of the "Nightly run" report decoded from raw bytes at the fixed offsets,
 * compared line by line with the table of expected records. The same
 * program runs in the 64-bit and in the 32-bit build, against one table.
 *
 * Usage: capi_layout_test EXPECTED_RECORDS
 * Prints every record; exits 0 when everything matches.
 */
#include "capi/runjournal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Failed checks are counted rather than ending the run, so one run shows every mismatch. main
   turns a count above zero into a failing exit code. */
static int failures = 0;

/* The condition is evaluated exactly once, so a call with side effects, such as ReadExpectedLine,
   can stand inside it. The do/while wrapper makes the macro a single statement that is safe in an
   if without braces. Unlike assert, it also works with NDEBUG defined. */
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);          \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

#define CHECK_OK(call) CHECK((call) == RJ_OK)

/* Compares sizes and offsets with literal numbers rather than with other declarations, so a
   changed field type, order or packing shows up here. */
static void CheckLayout(void) {
    /* Seven 32-bit integers take 7 * 4 = 28 bytes and the description 256 more: 28 + 256 = 284.
       CheckExport uses the same 284 as the distance from one record to the next. */
    CHECK(sizeof(rj_record) == 284);
    CHECK(offsetof(rj_record, m_Type) == 0);
    CHECK(offsetof(rj_record, m_Idx) == 4);
    CHECK(offsetof(rj_record, m_ParentIdx) == 8);
    CHECK(offsetof(rj_record, m_Status) == 12);
    CHECK(offsetof(rj_record, m_Saved) == 16);
    CHECK(offsetof(rj_record, m_ErrorCount) == 20);
    CHECK(offsetof(rj_record, m_WarningCount) == 24);
    CHECK(offsetof(rj_record, m_Descr) == 28);

    CHECK(sizeof(void*) == 4 || sizeof(void*) == 8);
    CHECK(offsetof(rj_export, m_Success) == 0);
    /* With 4-byte pointers the fields stand at 0, 4 and 8 and end at 12. With 8-byte pointers the
       item pointer moves to 8 and the count to 16; the count ends at 20, and alignment pads the
       structure to 24. */
    if (sizeof(void*) == 4) {
        CHECK(sizeof(rj_export) == 12);
        CHECK(offsetof(rj_export, m_pItems) == 4);
        CHECK(offsetof(rj_export, m_ItemCount) == 8);
    } else {
        CHECK(sizeof(rj_export) == 24);
        CHECK(offsetof(rj_export, m_pItems) == 8);
        CHECK(offsetof(rj_export, m_ItemCount) == 16);
    }

    /* The journal's load information: the same on every build. */
    CHECK(sizeof(rj_journal_load_info) == 80);
    /* These offsets stand outside the pointer-size branch on purpose: a field whose width followed
       the pointer would shift the ones after it in one of the two builds. */
    CHECK(offsetof(rj_journal_load_info, damaged_offset) == 16);
    CHECK(offsetof(rj_journal_load_info, start_ns) == 24);
    CHECK(offsetof(rj_journal_load_info, salvage) == 32);
    CHECK(offsetof(rj_journal_load_info, format_version) == 40);
    CHECK(offsetof(rj_journal_load_info, library_version) == 48);
}

/* A signed 32-bit little-endian integer at `offset`. */
static int32_t Int32At(const unsigned char* bytes, size_t offset) {
    /* Each byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted by
       24 as a plain int would overflow. The result doesn't depend on the machine's byte order: FF
       FF FF FF gives 0xFFFFFFFF, which is -1 once read as signed. */
    const uint32_t value = (uint32_t)bytes[offset] | (uint32_t)bytes[offset + 1] << 8 |
                           (uint32_t)bytes[offset + 2] << 16 | (uint32_t)bytes[offset + 3] << 24;
    int32_t result;
    /* Copying the bits avoids the conversion of an out-of-range unsigned value to a signed type,
       which C leaves to the implementation. */
    memcpy(&result, &value, sizeof result);
    return result;
}

/* One record, read by offset, as a line of the expected table. */
static void FormatRecord(const unsigned char* record, char* line, size_t size) {
    /* The 256 bytes of the field plus one for the NUL added below. */
    char descr[257];
    size_t length = 0;
    /* The length is tested before the byte, so a description that fills the field without a NUL
       stops at 256 and the byte at 28 + 256 = 284, already past the record, isn't read. */
    while (length < 256 && record[28 + length] != 0)
        ++length;
    memcpy(descr, record + 28, length);
    descr[length] = '\0';
    /* The line holds at most seven numbers of 11 characters, seven tabs and 256 bytes of text, 340
       in all, so the caller's 512 bytes don't cut it. The casts to long match %ld whatever type
       int32_t stands for. */
    snprintf(line, size, "%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%s", (long)Int32At(record, 0),
             (long)Int32At(record, 4), (long)Int32At(record, 8), (long)Int32At(record, 12),
             (long)Int32At(record, 16), (long)Int32At(record, 20), (long)Int32At(record, 24),
             descr);
}

struct Row {
    /* The position of an earlier row in the table, or -1 for the root. "Sleeve" is row 4 and names
       3, the row of "Front". */
    int32_t parent;
    int32_t type;
    int32_t status;
    int32_t saved;
    const char* descr;
};

/* The items of "Nightly run", in the order of adding. */
static const struct Row kNightlyRun[] = {
    {-1, RJ_TYPE_ACTIVITY, RJ_ITEM_INFO, RJ_SAVED_NONE, "Import"},
    {0, RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, "batch1"},
    {1, RJ_TYPE_STYLE, RJ_ITEM_INFO, RJ_SAVED_NONE, "Jacket"},
    {2, RJ_TYPE_MODEL, RJ_ITEM_INFO, RJ_SAVED_NONE, "Front"},
    {3, RJ_TYPE_PIECE, RJ_ITEM_INFO, RJ_SAVED_NONE, "Sleeve"},
    {4, RJ_TYPE_MESSAGE, RJ_ITEM_WARNING, RJ_SAVED_NONE, "Rule not found"},
    {3, RJ_TYPE_PIECE, RJ_ITEM_INFO, RJ_SAVED_NONE, "Collar"},
    {2, RJ_TYPE_MODEL, RJ_ITEM_INFO, RJ_SAVED_NOT_SAVED, "FRONT"},
    {7, RJ_TYPE_PIECE, RJ_ITEM_WARNING, RJ_SAVED_NONE, "sleeve"},
    {1, RJ_TYPE_PIECE, RJ_ITEM_INFO, RJ_SAVED_NONE, "Pocket"},
    {1, RJ_TYPE_MESSAGE, RJ_ITEM_INFO, RJ_SAVED_NONE, "Done"},
    {0, RJ_TYPE_MESSAGE, RJ_ITEM_INFO, RJ_SAVED_NONE, "Import finished"},
    {-1, RJ_TYPE_ACTIVITY, RJ_ITEM_INFO, RJ_SAVED_NONE, "Check"},
    {12, RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_SAVED, "batch1"},
    {13, RJ_TYPE_MODEL, RJ_ITEM_INFO, RJ_SAVED_NONE, "Back"},
    {14, RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, "extra"},
    {15, RJ_TYPE_MESSAGE, RJ_ITEM_FATAL, RJ_SAVED_NONE, "Lost"},
    {13, RJ_TYPE_MESSAGE, RJ_ITEM_WARNING, RJ_SAVED_NONE, "Done"},
};

/* The next line of the table that is not a comment, without its line feed;
 * 0 at the end of the file. */
static int ReadExpectedLine(FILE* table, char* line, size_t size) {
    /* The buffer must hold a whole line with its line end; fgets would hand out a longer one in
       several pieces. */
    while (fgets(line, (int)size, table) != NULL) {
        /* Cuts at a carriage return too, so a table with CRLF line ends compares equal. Without
           any line end strcspn gives the full length, and the last line stays whole. */
        line[strcspn(line, "\r\n")] = '\0';
        /* An empty line is not a comment: it is returned and counts as an expected record. */
        if (line[0] != '#')
            return 1;
    }
    return 0;
}

/* Builds the report from kNightlyRun, exports it, and then reads the export as a C# or other
   foreign caller would, by offset alone, one table line for each record. */
static void CheckExport(const char* tablePath) {
    rj_report* report = NULL;
    rj_export* exp = NULL;
    size_t i;
    int32_t idx = 0;
    /* Opened before the report exists, so the early return below has nothing to release. */
    FILE* table = fopen(tablePath, "r");
    char expected[512];
    char got[512];
    int32_t records = 0;

    CHECK(table != NULL);
    if (table == NULL)
        return;
    CHECK_OK(rj_report_create("Nightly run", &report));
    for (i = 0; i < sizeof kNightlyRun / sizeof kNightlyRun[0]; ++i) {
        const struct Row* row = &kNightlyRun[i];
        CHECK_OK(rj_report_add_item(report, row->parent, row->descr, row->type, row->status,
                                    row->saved, &idx));
        /* Items are numbered from 0 in the order of adding. The parent numbers in kNightlyRun rely
           on this. */
        CHECK(idx == (int32_t)i);
    }
    CHECK_OK(rj_export_build(report, &exp));
    /* The report goes before the export is read, so the records must not depend on the report's
       memory. */
    CHECK_OK(rj_report_destroy(report));
    if (exp == NULL) {
        fclose(table);
        return;
    }

    {
        /* The export's fields, read by offset. */
        const unsigned char* bytes = (const unsigned char*)exp;
        const unsigned char* items;
        /* The pointer follows the first field at offset 4 or 8, which equals the pointer size in
           both builds. memcpy reads it without treating the bytes as another type. */
        memcpy(&items, bytes + sizeof(void*), sizeof items);
        CHECK(bytes[0] == 0);
        CHECK(items == (const unsigned char*)exp->m_pItems);
        /* 2 * 4 = 8 or 2 * 8 = 16, the two offsets of m_ItemCount that CheckLayout expects. */
        records = Int32At(bytes, 2 * sizeof(void*));
        /* Eighteen items went in and ten records come out, so a record's number is not the index
           of a row in kNightlyRun. */
        CHECK(records == 10);
        printf("m_Success %d, %ld records\n", bytes[0], (long)records);
        for (idx = 0; idx < records; ++idx) {
            FormatRecord(items + 284 * (size_t)idx, got, sizeof got);
            printf("%s\n", got);
            CHECK(ReadExpectedLine(table, expected, sizeof expected));
            /* Compared outside CHECK so that the expected line can be printed; the actual one is
               already on standard output. */
            if (strcmp(expected, got) != 0) {
                fprintf(stderr, "record %ld: expected \"%s\"\n", (long)idx, expected);
                ++failures;
            }
        }
        /* The table must be used up as well, otherwise an export with too few records would pass. */
        CHECK(!ReadExpectedLine(table, expected, sizeof expected));
    }
    CHECK_OK(rj_export_release(exp));
    fclose(table);
}

int main(int argc, char** argv) {
    /* Exit code 2 keeps a wrong call apart from failed checks. */
    if (argc != 2) {
        fprintf(stderr, "usage: %s EXPECTED_RECORDS\n", argv[0]);
        return 2;
    }
    printf("%u-bit build: rj_record %u bytes, rj_export %u bytes\n", (unsigned)(8 * sizeof(void*)),
           (unsigned)sizeof(rj_record), (unsigned)sizeof(rj_export));
    CheckLayout();
    CheckExport(argv[1]);
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
