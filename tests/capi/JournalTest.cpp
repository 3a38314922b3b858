// The journal through the C interface: what the C++ members do, with status
// codes, the system's error numbers and the load information.
#include "CApiFixtures.h"
#include "JournalCheck.h"
#include "TempDir.h"

#include <cerrno>
#include <fstream>

TEST(CApiJournal, StartRecordLoad) {
    TempDir dir;
    const std::string path = dir.File("c.rjl");
    ReportPtr report = NightlyRunThroughC();
    // The report already holds the nightly run at this point. The loaded copy has to match it in
    // full, so starting a journal must also record the items that are there already.
    ASSERT_EQ(RJ_OK, rj_report_start_journal(report.get(), path.c_str(), nullptr));
    ASSERT_EQ(RJ_OK, rj_report_open_item(report.get(), "open", RJ_TYPE_FILE, RJ_ITEM_INFO,
                                         RJ_SAVED_NONE, nullptr));
    ASSERT_EQ(RJ_OK, rj_report_warning(report.get(), "warned", RJ_TYPE_UNKNOWN));
    // The file is loaded below while the journal is still running, so what was recorded has to be
    // brought to the file first.
    ASSERT_EQ(RJ_OK, rj_report_sync_journal(report.get()));

    rj_journal_load_info info;
    std::memset(&info, 0xab, sizeof info);
    // The pattern above would leave a non-zero value here. This member is set by the caller before
    // loading, so it needs a definite value.
    info.salvage = 0;
    rj_report* loaded = nullptr;
    ASSERT_EQ(RJ_OK, rj_journal_load(path.c_str(), &info, &loaded));
    ReportPtr owned(loaded);
    // The journal has not been stopped yet, so it has no clean end. After the sync it has no torn
    // bytes either.
    EXPECT_EQ(0, info.ended_cleanly);
    EXPECT_EQ(0u, info.torn_bytes);
    EXPECT_EQ(-1, info.damaged_offset);
    EXPECT_EQ(3u, info.format_version);
    EXPECT_EQ(0, info.reserved);
    EXPECT_STREQ(RunJournal::GetLibraryVersion(), info.library_version);
    EXPECT_GT(info.records, 0u);
    EXPECT_GT(info.start_ns, 0);
    ASSERT_EQ(CountOf(report.get()), CountOf(loaded));
    for (std::int32_t i = RJ_ROOT_INDEX; i < CountOf(report.get()); ++i) {
        EXPECT_EQ(RecordBytes(RecordOf(report.get(), i)), RecordBytes(RecordOf(loaded, i))) << i;
        // Position 0 holds the times of the original item and position 1 those of the loaded one.
        std::int64_t begin[2], end[2];
        ASSERT_EQ(RJ_OK, rj_item_times(report.get(), i, &begin[0], &end[0]));
        ASSERT_EQ(RJ_OK, rj_item_times(loaded, i, &begin[1], &end[1]));
        EXPECT_EQ(begin[0], begin[1]);
        EXPECT_EQ(end[0], end[1]);
    }
    std::int32_t error = -1;
    ASSERT_EQ(RJ_OK, rj_report_journal_error(report.get(), &error));
    EXPECT_EQ(0, error);

    ASSERT_EQ(RJ_OK, rj_report_stop_journal(report.get()));
    ASSERT_EQ(RJ_OK, rj_report_stop_journal(report.get())); // nothing left to stop
    rj_report* again = nullptr;
    // The load information is optional: null is accepted when only the report is wanted.
    ASSERT_EQ(RJ_OK, rj_journal_load(path.c_str(), nullptr, &again));
    ReportPtr ownedAgain(again);
    EXPECT_EQ(CountOf(report.get()), CountOf(again));
}

TEST(CApiJournal, FailuresGiveTheirCodes) {
    TempDir dir;
    ReportPtr report = MakeReport("r");
    const std::string exists = dir.File("exists.rjl");
    ASSERT_EQ(RJ_OK, rj_report_start_journal(report.get(), exists.c_str(), nullptr));
    ASSERT_EQ(RJ_OK, rj_report_stop_journal(report.get()));

    std::int32_t error = 0;
    // Starting on an existing file is refused with the system's `EEXIST`, so an earlier journal is
    // not overwritten. In the next call the folder is missing, which gives `ENOENT`.
    EXPECT_EQ(RJ_IO_ERROR, rj_report_start_journal(report.get(), exists.c_str(), &error));
    EXPECT_EQ(EEXIST, error);
    EXPECT_EQ(RJ_IO_ERROR,
              rj_report_start_journal(report.get(), dir.File("none/x.rjl").c_str(), &error));
    EXPECT_EQ(ENOENT, error);

    // A file that is not a journal, and one that does not exist.
    const std::string text = dir.File("text.txt");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is loaded.
    std::ofstream(text) << "just some text, long enough to hold a header of 64 bytes, or more";
    rj_journal_load_info info;
    std::memset(&info, 0, sizeof info);
    // A value the call has to replace: the 0 checked below shows that the information is filled in
    // even when the file is refused as a journal.
    info.damaged_offset = 99;
    // A marker address that is compared and never read through. It has to come back unchanged,
    // since a failed load must not touch the caller's pointer.
    rj_report* loaded = reinterpret_cast<rj_report*>(0x1234);
    EXPECT_EQ(RJ_BAD_JOURNAL, rj_journal_load(text.c_str(), &info, &loaded));
    EXPECT_EQ(0, info.damaged_offset);
    EXPECT_EQ(reinterpret_cast<rj_report*>(0x1234), loaded);
    EXPECT_EQ(RJ_IO_ERROR, rj_journal_load(dir.File("missing.rjl").c_str(), &info, &loaded));
    EXPECT_EQ(reinterpret_cast<rj_report*>(0x1234), loaded);

    // Null pointers.
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_start_journal(nullptr, exists.c_str(), &error));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_start_journal(report.get(), nullptr, &error));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_stop_journal(nullptr));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_sync_journal(nullptr));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_journal_error(nullptr, &error));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_journal_error(report.get(), nullptr));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_journal_load(nullptr, &info, &loaded));
    // The path names a real journal, so the null out pointer is the only reason for the refusal.
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_journal_load(exists.c_str(), &info, nullptr));
}
