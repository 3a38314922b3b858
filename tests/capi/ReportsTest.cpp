// Reports through the C interface: making them, adding, opening, closing
// and clearing items, and the counts and cursor.
#include "CApiFixtures.h"

namespace {

// Filled by position in the tests: type, index, parent, status, saved, description. The five
// integers share one type, so the compiler would not notice two of them swapped.
struct Expected {
    std::int32_t type, idx, parent, status, saved;
    std::string descr;
};

// Looks the item up by the wanted index and also checks the index stored in the record, so the two
// must agree.
void ExpectItem(const Expected& want, const rj_report* report) {
    const rj_record got = RecordOf(report, want.idx);
    EXPECT_EQ(want.type, got.m_Type) << "item " << want.idx;
    EXPECT_EQ(want.idx, got.m_Idx) << "item " << want.idx;
    EXPECT_EQ(want.parent, got.m_ParentIdx) << "item " << want.idx;
    EXPECT_EQ(want.status, got.m_Status) << "item " << want.idx;
    EXPECT_EQ(want.saved, got.m_Saved) << "item " << want.idx;
    EXPECT_EQ(want.descr, DescrOf(got)) << "item " << want.idx;
}

std::int32_t CurrentOf(const rj_report* report) {
    // -2 can't be mistaken for RJ_ROOT_INDEX, which is the answer when nothing is open.
    std::int32_t current = -2;
    EXPECT_EQ(RJ_OK, rj_report_current_index(report, &current));
    return current;
}

} // namespace

TEST(CApiReports, CreateGivesARootAndNothingOpen) {
    ReportPtr report = MakeReport("Night batch");
    EXPECT_EQ(0, CountOf(report.get()));
    EXPECT_EQ(RJ_ROOT_INDEX, CurrentOf(report.get()));
    // The root names itself as its parent: both its index and its parent are -1.
    ExpectItem({RJ_TYPE_ROOT, -1, -1, RJ_ITEM_INFO, RJ_SAVED_NONE, "Night batch"}, report.get());
    EXPECT_EQ(RJ_OK, rj_report_destroy(nullptr));
}

// Opening goes below the current item and moves the cursor; adding takes an explicit parent and
// leaves the cursor alone. The items are checked at the end, after all cursor moves.
TEST(CApiReports, AddOpenAndCloseFollowTheCursor) {
    ReportPtr report = MakeReport("R");
    rj_report* r = report.get();
    std::int32_t idx = -2;
    ASSERT_EQ(RJ_OK, rj_report_open_item(r, "Import", RJ_TYPE_ACTIVITY, RJ_ITEM_INFO, RJ_SAVED_NONE,
                                         &idx));
    EXPECT_EQ(0, idx);
    ASSERT_EQ(RJ_OK, rj_report_open_item(r, "shirt.dat", RJ_TYPE_FILE, RJ_ITEM_WARNING,
                                         RJ_SAVED_SAVED, nullptr));
    EXPECT_EQ(1, CurrentOf(r));
    // Placed below the root although item 1 is open: the parent given decides, not the cursor.
    ASSERT_EQ(RJ_OK, rj_report_add_item(r, RJ_ROOT_INDEX, "Blouse", RJ_TYPE_MODEL, RJ_ITEM_FATAL,
                                        RJ_SAVED_NOT_SAVED, &idx));
    EXPECT_EQ(2, idx);
    EXPECT_EQ(1, CurrentOf(r)); // adding opens nothing
    ASSERT_EQ(RJ_OK, rj_report_add_item(r, 0, "Seam", RJ_TYPE_PIECE, RJ_ITEM_INFO, RJ_SAVED_NONE,
                                        nullptr));

    std::int32_t closed = -1;
    // Gives the index of the item just closed, 1, and moves the cursor to its parent, 0.
    EXPECT_EQ(RJ_OK, rj_report_close_item(r, &closed));
    EXPECT_EQ(1, closed);
    EXPECT_EQ(0, CurrentOf(r));
    EXPECT_EQ(RJ_OK, rj_report_close_item(r, nullptr));
    EXPECT_EQ(RJ_ROOT_INDEX, CurrentOf(r));
    // closed still holds 1 from the first call, so the 0 shows that it is written even with
    // nothing open. 0 is also the index of a real item; only the cursor tells the two cases apart.
    EXPECT_EQ(RJ_OK, rj_report_close_item(r, &closed));
    EXPECT_EQ(0, closed); // nothing was open
    EXPECT_EQ(RJ_ROOT_INDEX, CurrentOf(r));

    EXPECT_EQ(4, CountOf(r));
    const Expected items[] = {
        {RJ_TYPE_ACTIVITY, 0, -1, RJ_ITEM_INFO, RJ_SAVED_NONE, "Import"},
        {RJ_TYPE_FILE, 1, 0, RJ_ITEM_WARNING, RJ_SAVED_SAVED, "shirt.dat"},
        {RJ_TYPE_MODEL, 2, -1, RJ_ITEM_FATAL, RJ_SAVED_NOT_SAVED, "Blouse"},
        {RJ_TYPE_PIECE, 3, 0, RJ_ITEM_INFO, RJ_SAVED_NONE, "Seam"},
    };
    for (const Expected& item : items)
        ExpectItem(item, r);
}

TEST(CApiReports, ValuesOutsideTheEnumerationsAreKept) {
    ReportPtr report = MakeReport("R");
    // Type, status and saved are passed on as plain numbers, up to both ends of the 32-bit range,
    // and must come back unchanged rather than be clamped or refused.
    const std::int32_t values[][3] = {{99, 7, -3}, {-1, -2, 3}, {INT32_MAX, INT32_MIN, 1000}};
    std::int32_t idx = 0;
    for (const auto& v : values) {
        ASSERT_EQ(RJ_OK,
                  rj_report_add_item(report.get(), RJ_ROOT_INDEX, "x", v[0], v[1], v[2], &idx));
        ExpectItem({v[0], idx, -1, v[1], v[2], "x"}, report.get());
    }
}

// A model's name of 27 bytes is cut to 20, and that changes how the add behaves: it acts like
// opening an item below the cursor and brings a warning along.
TEST(CApiReports, LongObjectNamesAreShortenedBelowTheOpenItem) {
    ReportPtr report = MakeReport("R");
    rj_report* r = report.get();
    ASSERT_EQ(RJ_OK,
              rj_report_open_item(r, "F", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    // Added but not opened, so the file at index 0 remains the open item.
    ASSERT_EQ(RJ_OK, rj_report_add_item(r, RJ_ROOT_INDEX, "", RJ_TYPE_ACTIVITY, RJ_ITEM_INFO,
                                        RJ_SAVED_NONE, nullptr));
    // The parent given is the activity; the shortened model goes below the
    // open file instead, is opened, and gets its warning.
    std::int32_t idx = -2;
    ASSERT_EQ(RJ_OK, rj_report_add_item(r, 1, "A model name of 27 bytes...", RJ_TYPE_MODEL,
                                        RJ_ITEM_INFO, RJ_SAVED_NONE, &idx));
    EXPECT_EQ(2, idx);
    EXPECT_EQ(2, CurrentOf(r));
    // The file, the activity, the shortened model and its warning.
    EXPECT_EQ(4, CountOf(r));
    ExpectItem({RJ_TYPE_MODEL, 2, 0, RJ_ITEM_INFO, RJ_SAVED_NONE, "A model name of 27 b"}, r);
    const rj_record warning = RecordOf(r, 3);
    EXPECT_EQ(RJ_TYPE_MESSAGE, warning.m_Type);
    EXPECT_EQ(RJ_ITEM_WARNING, warning.m_Status);
    EXPECT_EQ(2, warning.m_ParentIdx);
    // The warning carries the full name, so the part cut from the model's description is not lost.
    EXPECT_NE(std::string::npos, DescrOf(warning).find("A model name of 27 bytes..."));
}

TEST(CApiReports, ClearKeepsTheRootAndTheHook) {
    ReportPtr report = NightlyRunThroughC();
    rj_report* r = report.get();
    // Leaves an item open, so that clearing has a cursor to reset.
    ASSERT_EQ(RJ_OK,
              rj_report_open_item(r, "F", RJ_TYPE_FILE, RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    ASSERT_EQ(RJ_OK, rj_report_refresh(r, RJ_ROOT_INDEX));
    const rj_record rootBefore = RecordOf(r, RJ_ROOT_INDEX);
    // An assertion, because the zero counts expected after clearing would prove nothing if the
    // root had none before.
    ASSERT_EQ(2, rootBefore.m_WarningCount);
    ASSERT_EQ(RJ_OK, rj_report_hook_tessel(r));

    EXPECT_EQ(RJ_OK, rj_report_clear(r));
    EXPECT_EQ(0, CountOf(r));
    EXPECT_EQ(RJ_ROOT_INDEX, CurrentOf(r));
    const rj_record root = RecordOf(r, RJ_ROOT_INDEX);
    EXPECT_EQ(0, root.m_WarningCount);
    EXPECT_EQ(0, root.m_ErrorCount);
    // Clearing resets the root's counts but keeps its status and description.
    EXPECT_EQ(rootBefore.m_Status, root.m_Status);
    EXPECT_EQ("Nightly run", DescrOf(root));

    // The error arrives through the hook, and the count of 1 shows that it still leads to this
    // report after clearing. The report stays hooked until it is destroyed at the end of the test.
    TesselDll::Report(TesselDll::HookReport::LEVEL_ERROR, "still hooked");
    EXPECT_EQ(1, CountOf(r));
}
