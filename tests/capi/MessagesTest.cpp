// Messages through the C interface: each severity, placed by the type asked
// for.
#include "CApiFixtures.h"

namespace {

using MessageCall = rj_status (*)(rj_report*, const char*, std::int32_t);

// Reads the message back by index and checks its place and severity. The text doubles as the label
// of a failure, since the same helper serves every severity.
void ExpectMessage(const rj_report* report, std::int32_t idx, std::int32_t parent,
                   std::int32_t status, const char* text) {
    const rj_record record = RecordOf(report, idx);
    EXPECT_EQ(RJ_TYPE_MESSAGE, record.m_Type) << text;
    EXPECT_EQ(parent, record.m_ParentIdx) << text;
    EXPECT_EQ(status, record.m_Status) << text;
    EXPECT_EQ(RJ_SAVED_NONE, record.m_Saved) << text;
    EXPECT_EQ(text, DescrOf(record));
}

} // namespace

TEST(CApiMessages, EachSeverityHangsBelowTheItemOfItsType) {
    const struct {
        MessageCall call;
        std::int32_t status;
    } severities[] = {
        {rj_report_info, RJ_ITEM_INFO},
        {rj_report_warning, RJ_ITEM_WARNING},
        {rj_report_error, RJ_ITEM_FATAL},
    };
    // A new report for each severity, so the indices start at 0 again: the activity is 0, the file
    // 1 and the model 2, each open below the one before.
    for (const auto& severity : severities) {
        ReportPtr report = MakeReport("R");
        rj_report* r = report.get();
        ASSERT_EQ(RJ_OK, rj_report_open_item(r, "A", RJ_TYPE_ACTIVITY, RJ_ITEM_INFO, RJ_SAVED_NONE,
                                             nullptr));
        ASSERT_EQ(RJ_OK,
                  rj_report_open_item(r, "F", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
        ASSERT_EQ(RJ_OK,
                  rj_report_open_item(r, "M", RJ_TYPE_MODEL, RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));

        // The model is the innermost open item, yet the message takes parent 1, the open item of
        // the type asked for.
        ASSERT_EQ(RJ_OK, severity.call(r, "on the file", RJ_TYPE_FILE));
        ExpectMessage(r, 3, 1, severity.status, "on the file");

        // No piece on the open path: an empty one is added below the model.
        ASSERT_EQ(RJ_OK, severity.call(r, "on a new piece", RJ_TYPE_PIECE));
        // One call added two items: the piece at 4 below the model, then the message at 5 below
        // that piece.
        const rj_record piece = RecordOf(r, 4);
        EXPECT_EQ(RJ_TYPE_PIECE, piece.m_Type);
        EXPECT_EQ(2, piece.m_ParentIdx);
        EXPECT_EQ(RJ_ITEM_INFO, piece.m_Status);
        EXPECT_EQ("", DescrOf(piece));
        ExpectMessage(r, 5, 4, severity.status, "on a new piece");

        // With RJ_TYPE_UNKNOWN the message goes to the innermost open item. Parent 2 rather than 4
        // shows that the added piece was not left open.
        ASSERT_EQ(RJ_OK, severity.call(r, "on the open item", RJ_TYPE_UNKNOWN));
        ExpectMessage(r, 6, 2, severity.status, "on the open item");

        // -2 is neither the root nor an item, so a call that left the variable alone would fail
        // the check.
        std::int32_t current = -2;
        ASSERT_EQ(RJ_OK, rj_report_current_index(r, &current));
        EXPECT_EQ(2, current); // messages open nothing
    }
}
