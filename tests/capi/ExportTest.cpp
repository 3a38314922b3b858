// The export through the C interface: the library's own records, seen
// through the C mirrors, owned by the export alone.
#include "CApiFixtures.h"
#include "views/NetRecords.h"

namespace {

// A failed build is reported here but does not stop the test. If `exp` is then still null the
// returned handle is empty, so a caller has to check it before it reads through it.
ExportPtr Export(const rj_report* report) {
    rj_export* exp = nullptr;
    EXPECT_EQ(RJ_OK, rj_export_build(report, &exp));
    return ExportPtr(exp);
}

// Copies each record's bytes into strings, so the result can still be compared once the export is
// gone. The root counts as one of the `m_ItemCount` records.
std::vector<std::string> RecordsOf(const rj_export& exp) {
    std::vector<std::string> records;
    for (std::int32_t i = 0; i < exp.m_ItemCount; ++i)
        records.push_back(RecordBytes(exp.m_pItems[i]));
    return records;
}

} // namespace

TEST(CApiExport, WorkedExampleGivesTheLibraryRecords) {
    RunJournal source("Nightly run");
    BuildNightlyRun(source);
    const _NET_RunJournal library(source);
    ReportPtr report = CopyThroughC(source);
    ExportPtr exp = Export(report.get());
    ASSERT_NE(nullptr, exp);

    EXPECT_EQ(0, exp->m_Success);
    ASSERT_EQ(10, exp->m_ItemCount);
    ASSERT_EQ(library.m_ItemCount, exp->m_ItemCount);
    EXPECT_EQ(library.m_Success, exp->m_Success != 0);
    // One comparison over the whole array: it holds only if both record types have the same size
    // and layout, unused bytes included. The two count checks above keep it within ten records.
    EXPECT_EQ(0, std::memcmp(library.m_pItems, exp->m_pItems, 10 * sizeof(rj_record)));
    const rj_record& root = exp->m_pItems[0];
    EXPECT_EQ(RJ_TYPE_ROOT, root.m_Type);
    // The root has index -1 but stands at position 0, so item i is at position i + 1: "Back" at
    // position 9 is item 8.
    EXPECT_EQ(-1, root.m_Idx);
    EXPECT_EQ(RJ_ITEM_WARNING, root.m_Status);
    EXPECT_EQ(2, root.m_WarningCount);
    EXPECT_EQ("Nightly run", DescrOf(root));
    EXPECT_EQ("Back", DescrOf(exp->m_pItems[9]));
}

TEST(CApiExport, ReadsTheReportAndOutlivesIt) {
    ReportPtr report = NightlyRunThroughC();
    const Snapshot before(report.get());
    ExportPtr first = Export(report.get());
    EXPECT_TRUE(before == Snapshot(report.get()));
    const std::vector<std::string> records = RecordsOf(*first);

    ExportPtr second = Export(report.get());
    EXPECT_NE(first->m_pItems, second->m_pItems);
    EXPECT_EQ(records, RecordsOf(*second));

    // The report is changed, cleared and then destroyed before `first` is read again, so records
    // that still pointed into the report would show up here.
    ASSERT_EQ(RJ_OK, rj_report_error(report.get(), "late", RJ_TYPE_FILE));
    ASSERT_EQ(RJ_OK, rj_report_clear(report.get()));
    report.reset();
    EXPECT_EQ(records, RecordsOf(*first));
    EXPECT_EQ(RJ_OK, rj_export_release(nullptr));
}

TEST(CApiExport, EmptyReportGivesTheRootAlone) {
    ReportPtr report = MakeReport("S");
    ExportPtr exp = Export(report.get());
    // With no items there is nothing to lower the result, so success is 1, against 0 for the
    // nightly run, whose root is at warning.
    EXPECT_EQ(1, exp->m_Success);
    ASSERT_EQ(1, exp->m_ItemCount);
    EXPECT_EQ(RJ_TYPE_ROOT, exp->m_pItems[0].m_Type);
    EXPECT_EQ("S", DescrOf(exp->m_pItems[0]));
}

TEST(CApiExport, OMVersionReportHoldsTheExportedTree) {
    RunJournal source("Nightly run");
    BuildNightlyRun(source);
    RunJournal libraryOM("");
    source.CreateOMVersion(libraryOM);
    ReportPtr report = CopyThroughC(source);
    const Snapshot before(report.get());

    rj_report* om = nullptr;
    ASSERT_EQ(RJ_OK, rj_report_om_version(report.get(), &om));
    ReportPtr omReport(om);
    EXPECT_TRUE(before == Snapshot(report.get()));
    ASSERT_EQ(libraryOM.GetItemCount(), CountOf(om));
    ASSERT_EQ(9, CountOf(om));
    // Starts at -1 so that the root is compared too; the expected bytes come straight from the C++
    // item.
    for (int i = -1; i < libraryOM.GetItemCount(); ++i) {
        _NET_LogItem expected;
        expected.Set(libraryOM.GetItem(i));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&expected), sizeof expected),
                  RecordBytes(RecordOf(om, i)))
            << "item " << i;
    }

    // Rolled up, its records are the export's.
    ASSERT_EQ(RJ_OK, rj_report_refresh(om, RJ_ROOT_INDEX));
    ExportPtr exp = Export(report.get());
    // `CountOf` leaves out the root and `m_ItemCount` includes it: 9 items against 10 records. For
    // the same reason the loop pairs position i with item i - 1.
    ASSERT_EQ(CountOf(om) + 1, exp->m_ItemCount);
    for (std::int32_t i = 0; i < exp->m_ItemCount; ++i)
        EXPECT_EQ(RecordBytes(exp->m_pItems[i]), RecordBytes(RecordOf(om, i - 1))) << i;
}
