/*
 * Checks the export of a report into an array of fixed-size records. The export first builds the
 * report's OM version, then writes the root as record 0 and the items after it, so the success
 * flag, counts and statuses describe that version and not the source. The tests follow one worked
 * report through, then take the description field at its limits, the effect on the active report,
 * cleaning and copying. ExpectRecord compares field by field, while SameBytes and DescrBytes look
 * at raw bytes.
 */
#include "views/NetRecords.h"
#include "OMFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using L = LogItem;

struct Record {
    int type, idx, parent, status, saved, errors, warnings;
    std::string descr;
};

void ExpectRecord(const Record& want, const _NET_LogItem& got, int position) {
    EXPECT_EQ(want.type, got.m_Type) << "record " << position;
    EXPECT_EQ(want.idx, got.m_Idx) << "record " << position;
    EXPECT_EQ(want.parent, got.m_ParentIdx) << "record " << position;
    EXPECT_EQ(want.status, got.m_Status) << "record " << position;
    EXPECT_EQ(want.saved, got.m_Saved) << "record " << position;
    EXPECT_EQ(want.errors, got.m_ErrorCount) << "record " << position;
    EXPECT_EQ(want.warnings, got.m_WarningCount) << "record " << position;
    // A description of 256 bytes or more fills the field and leaves no terminator, so the length
    // is bounded by the field size.
    EXPECT_EQ(want.descr, std::string(got.m_Descr, strnlen(got.m_Descr, sizeof got.m_Descr)))
        << "record " << position;
}

bool SameBytes(const _NET_RunJournal& a, const _NET_RunJournal& b) {
    // The counts are compared first, so memcmp runs only when both arrays have the same length.
    return a.m_Success == b.m_Success && a.m_ItemCount == b.m_ItemCount &&
           std::memcmp(a.m_pItems, b.m_pItems, sizeof(_NET_LogItem) * a.m_ItemCount) == 0;
}

std::string DescrBytes(const _NET_LogItem& record) {
    // Keeps the bytes behind the first zero too, which ExpectRecord does not see.
    return std::string(record.m_Descr, sizeof record.m_Descr);
}

} // namespace

TEST(NetRecords, WorkedExample) {
    RunJournal source("Nightly run");
    BuildNightlyRun(source);
    const std::vector<ItemRow> before = RowsOf(source);
    _NET_RunJournal records(source);
    EXPECT_FALSE(records.m_Success);
    ASSERT_EQ(10, records.m_ItemCount);
    // Record i holds item i - 1, as the root comes first. Warnings are counted from messages:
    // Sleeve has status 1 itself but count 1, from "Rule not found" alone, and the root's 2 adds
    // "Done". Front was INFO in the source and gets status 1 from what lies below it. The FATAL
    // "Lost" is left out of the OM version, so no record counts an error.
    const Record expected[] = {
        {1, -1, -1, 1, 0, 0, 2, "Nightly run"},
        {3, 0, -1, 1, 2, 0, 2, "batch1"},
        {4, 1, 0, 1, 1, 0, 1, "Front"},
        {6, 2, 1, 1, 0, 0, 1, "Sleeve"},
        {9, 3, 2, 1, 0, 0, 1, "Rule not found"},
        {6, 4, 1, 0, 0, 0, 0, "Collar"},
        {6, 5, 1, 0, 0, 0, 0, "Pocket"},
        {9, 6, 0, 1, 0, 0, 1, "Done"},
        {9, 7, -1, 0, 0, 0, 0, "Import finished"},
        {4, 8, 0, 0, 0, 0, 0, "Back"},
    };
    for (int i = 0; i < 10; ++i)
        ExpectRecord(expected[i], records.m_pItems[i], i);
    EXPECT_EQ(before, RowsOf(source));

    // A second export must repeat every byte, so no record may hold leftover memory.
    _NET_RunJournal again(source);
    EXPECT_TRUE(SameBytes(records, again));
}

TEST(NetRecords, SuccessLooksAtTheOMVersionOnly) {
    // The root's own FATAL is not carried over, and a file below a model is left out together with
    // its message, so both cases succeed. One carried warning is enough to fail; its activity
    // dissolves, which leaves 2 records.
    struct Case {
        const char* name;
        std::vector<ItemRow> rows;
        L::Status rootStatus;
        bool success;
        int count;
    } cases[] = {
        {"empty report", {}, L::INFO, true, 1},
        {"a root that alone is FATAL", {}, L::FATAL, true, 1},
        {"a FATAL message below a left-out object",
         {{-1, L::MODEL, L::INFO, L::NONE, "M"},
          {0, L::FILE, L::INFO, L::NONE, "F"},
          {1, L::MESSAGE, L::FATAL, L::NONE, "lost"}},
         L::INFO,
         true,
         2},
        {"a warning that is carried",
         {{-1, L::ACTIVITY, L::INFO, L::NONE, "A"}, {0, L::MESSAGE, L::WARNING, L::NONE, "w"}},
         L::INFO,
         false,
         2},
    };
    for (const Case& c : cases) {
        RunJournal source("S");
        AddRows(source, c.rows);
        source.GetItem(-1).SetStatus(c.rootStatus);
        _NET_RunJournal records(source);
        EXPECT_EQ(c.success, records.m_Success) << c.name;
        ASSERT_EQ(c.count, records.m_ItemCount) << c.name;
        // The single carried warning shows up in the root as status 1 and warning count 1.
        ExpectRecord({1, -1, -1, c.success ? 0 : 1, 0, 0, c.success ? 0 : 1, "S"},
                     records.m_pItems[0], 0);
    }
}

TEST(NetRecords, DescriptionField) {
    // 255 bytes leave room for one zero, 256 fill the field, and 300 are cut to the first 256. A
    // zero byte ends the copy, so "cd" is lost and the rest of the field is zeros.
    struct Case {
        std::string descr;
        std::string field; // all 256 bytes
    } cases[] = {
        {std::string(255, 'a'), std::string(255, 'a') + std::string(1, '\0')},
        {std::string(256, 'b'), std::string(256, 'b')},
        {std::string(300, 'c'), std::string(300, 'c').substr(0, 256)},
        {std::string("ab\0cd", 5), std::string("ab") + std::string(254, '\0')},
        {"", std::string(256, '\0')},
    };
    for (const Case& c : cases) {
        RunJournal source("S");
        // A file, because an over-long model name would bring a warning item along and make the
        // count 3.
        source.AddItem(-1, c.descr, L::FILE, L::INFO, L::NONE);
        _NET_RunJournal records(source);
        ASSERT_EQ(2, records.m_ItemCount);
        EXPECT_EQ(c.field, DescrBytes(records.m_pItems[1])) << c.descr.size();
    }
}

TEST(NetRecords, ExportKeepsTheActiveReport) {
    RunJournal source("S");
    AddRows(source, {{-1, L::FILE, L::INFO, L::NONE, "F"}, {0, L::MODEL, L::INFO, L::NONE, "M"}});
    source.GetItem(1).SetDescr(std::string(30, 'm')); // the export's OM version shortens it
    {
        // Constructing a report makes it the active one. Shortening the model name makes the
        // export's inner report active for a while, so the export has to put this one back.
        RunJournal active;
        _NET_RunJournal records(source);
        EXPECT_EQ(&active, &RunJournal::GetActive());
        EXPECT_EQ(4, records.m_ItemCount); // root, file, shortened model, its warning
    }
    // The active report is gone, and source does not take its place although it still lives.
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error);
    _NET_RunJournal records(source);
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error); // none before, none after
}

TEST(NetRecords, CleanEmpties) {
    RunJournal source("S");
    BuildNightlyRun(source);
    _NET_RunJournal records(source);
    records.Clean();
    // The second round checks that cleaning an already empty object changes nothing.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(records.m_Success);
        EXPECT_EQ(nullptr, records.m_pItems);
        EXPECT_EQ(0, records.m_ItemCount);
        records.Clean();
    }

    _NET_LogItem item;
    ExpectRecord({0, 0, -1, 0, 0, 0, 0, ""}, item, 0);
    // Set takes the source's own numbering: index 5 and parent 4, where the exported record of
    // this message has 3 and 2.
    item.Set(source.GetItem(5));
    ExpectRecord({9, 5, 4, 1, 0, 0, 0, "Rule not found"}, item, 0);
    item.Clean();
    ExpectRecord({0, 0, -1, 0, 0, 0, 0, ""}, item, 0);
    // ExpectRecord stops at the first zero byte, so only this line would notice old text left
    // behind it.
    EXPECT_EQ(std::string(256, '\0'), DescrBytes(item));
}

TEST(NetRecords, CopiesOwnTheirArrays) {
    RunJournal source("S");
    BuildNightlyRun(source);
    _NET_RunJournal original(source);
    _NET_RunJournal copy(original);
    EXPECT_NE(original.m_pItems, copy.m_pItems);
    EXPECT_TRUE(SameBytes(original, copy));

    RunJournal small("small");
    // Starts with a record array of its own, so the assignment has to replace one.
    _NET_RunJournal assigned(small);
    assigned = original;
    EXPECT_NE(original.m_pItems, assigned.m_pItems);
    EXPECT_TRUE(SameBytes(original, assigned));
    const _NET_LogItem* array = assigned.m_pItems;
    _NET_RunJournal& alias = assigned;
    // Self-assignment must keep the same array; freeing it before copying would lose the records.
    assigned = alias;
    EXPECT_EQ(array, assigned.m_pItems);
    EXPECT_TRUE(SameBytes(original, assigned));

    original.Clean();
    _NET_RunJournal emptyCopy(original);
    EXPECT_EQ(nullptr, emptyCopy.m_pItems);
    // Assigning an empty object over a filled one must leave a null array and count 0.
    copy = original;
    EXPECT_EQ(nullptr, copy.m_pItems);
    EXPECT_EQ(0, copy.m_ItemCount);
}
