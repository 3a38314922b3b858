// The export through the C interface: the library's own records, seen
// through the C mirrors, owned by the export alone.
#include "CApiFixtures.h"
#include "views/NetRecords.h"

namespace {

ExportPtr Export(const rj_report* report) {
    rj_export* exp = nullptr;
    EXPECT_EQ(RJ_OK, rj_export_build(report, &exp));
    return ExportPtr(exp);
}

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
    EXPECT_EQ(0, std::memcmp(library.m_pItems, exp->m_pItems, 10 * sizeof(rj_record)));
    const rj_record& root = exp->m_pItems[0];
    EXPECT_EQ(RJ_TYPE_ROOT, root.m_Type);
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

    ASSERT_EQ(RJ_OK, rj_report_error(report.get(), "late", RJ_TYPE_FILE));
    ASSERT_EQ(RJ_OK, rj_report_clear(report.get()));
    report.reset();
    EXPECT_EQ(records, RecordsOf(*first));
    EXPECT_EQ(RJ_OK, rj_export_release(nullptr));
}

TEST(CApiExport, EmptyReportGivesTheRootAlone) {
    ReportPtr report = MakeReport("S");
    ExportPtr exp = Export(report.get());
    EXPECT_EQ(1, exp->m_Success);
    ASSERT_EQ(1, exp->m_ItemCount);
    EXPECT_EQ(RJ_TYPE_ROOT, exp->m_pItems[0].m_Type);
    EXPECT_EQ("S", DescrOf(exp->m_pItems[0]));
}
