// Reading through the C interface: the roll-up, records and the text form
// show what the library's own classes show.
#include "CApiFixtures.h"
#include "views/NetRecords.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

// The record is compared as raw bytes, so its layout and size must agree with those of the C
// record, not just the values of its fields.
std::string LibraryRecordBytes(const LogItem& item) {
    _NET_LogItem record;
    record.Set(item);
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string LibraryTextForm(LogItem& item, LogItem::Status minStatus, int depth) {
    CString text;
    item.GetTextForm(text, minStatus, depth);
    return text.GetString();
}

// The text form through rj_report_text_form_alloc; the status when it fails.
std::string AllocatedTextFormOf(const rj_report* report, std::int32_t idx, std::int32_t minStatus,
                                std::int32_t depth, rj_status* failed = nullptr) {
    // Both start out empty so that a failed call leaves nothing to free. The caller owns the text
    // after a success and returns it with rj_text_free, which is why it is copied first.
    char* text = nullptr;
    std::size_t length = 0;
    const rj_status status =
        rj_report_text_form_alloc(report, idx, minStatus, depth, &text, &length);
    if (failed != nullptr)
        *failed = status;
    if (status != RJ_OK)
        return std::string();
    // The length leaves out the closing NUL, yet the NUL must be there, so reading one place past
    // the length is valid.
    EXPECT_EQ('\0', text[length]);
    const std::string copy(text, length);
    EXPECT_EQ(RJ_OK, rj_text_free(text));
    return copy;
}

} // namespace

TEST(CApiReading, RecordsAndRefreshMatchTheLibrary) {
    RunJournal source("Nightly run");
    BuildNightlyRun(source);
    ReportPtr report = CopyThroughC(source);
    // The loop starts at -1 because that index is the root, which has a record like any other
    // item.
    auto expectSameRecords = [&](const char* when) {
        for (int i = -1; i < source.GetItemCount(); ++i)
            EXPECT_EQ(LibraryRecordBytes(source.GetItem(i)), RecordBytes(RecordOf(report.get(), i)))
                << when << ", item " << i;
    };
    expectSameRecords("as built");

    // The branch of the first file only: it holds one warning message.
    ASSERT_EQ(RJ_OK, rj_report_refresh(report.get(), 1));
    // The same branch is refreshed on both sides; otherwise the roll-up counts of the two would
    // differ.
    source.GetItem(1).Refresh();
    expectSameRecords("after refreshing item 1");
    EXPECT_EQ(1, RecordOf(report.get(), 1).m_WarningCount);
    // A refresh rolls up only the branch it is given. Item 1 now counts its warning, while the
    // root stays at 0 until it is refreshed itself.
    EXPECT_EQ(0, RecordOf(report.get(), RJ_ROOT_INDEX).m_WarningCount);

    ASSERT_EQ(RJ_OK, rj_report_refresh(report.get(), RJ_ROOT_INDEX));
    source.GetItem(-1).Refresh();
    expectSameRecords("after refreshing the root");
    const rj_record root = RecordOf(report.get(), RJ_ROOT_INDEX);
    // The root takes the worst status found below it, and its counts cover the whole tree: one
    // error and two warnings.
    EXPECT_EQ(RJ_ITEM_FATAL, root.m_Status);
    EXPECT_EQ(1, root.m_ErrorCount);
    EXPECT_EQ(2, root.m_WarningCount);
}

TEST(CApiReading, TextFormMatchesTheLibrary) {
    RunJournal source("Night batch");
    BuildNightBatch(source);
    source.GetItem(-1).Refresh();
    ReportPtr report = CopyThroughC(source);
    // The source was rolled up before copying, and the copy is rolled up here too, so that both
    // choose lines by the same statuses.
    ASSERT_EQ(RJ_OK, rj_report_refresh(report.get(), RJ_ROOT_INDEX));

    // With FATAL as the minimum, only the failing message and the items above it remain. Each
    // level is indented by four more spaces.
    EXPECT_EQ("Night batch \n"
              "    MODEL: Blouse (NOT_SAVED) \n"
              "        FATAL: Rule table not found \n",
              TextFormOf(report.get(), RJ_ROOT_INDEX, RJ_ITEM_FATAL, 0));
    const struct {
        int idx;
        LogItem::Status minStatus;
        int depth;
    } cases[] = {
        {-1, LogItem::INFO, 0},   {-1, LogItem::WARNING, 0}, {1, LogItem::INFO, 2},
        {2, LogItem::WARNING, 1}, {3, LogItem::INFO, -4},    {6, LogItem::FATAL, 0},
        {4, LogItem::FATAL, 0}, // an INFO message below the minimum: no text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.idx) + ", minimum " + std::to_string(c.minStatus) +
                     ", depth " + std::to_string(c.depth));
        const std::string expected = LibraryTextForm(source.GetItem(c.idx), c.minStatus, c.depth);
        EXPECT_EQ(expected, TextFormOf(report.get(), c.idx, c.minStatus, c.depth));
        EXPECT_EQ(expected, AllocatedTextFormOf(report.get(), c.idx, c.minStatus, c.depth));
    }
    // A fixed length catches a change that alters the library and the C interface alike, which the
    // comparisons above would let through.
    EXPECT_EQ(225u, TextFormOf(report.get(), RJ_ROOT_INDEX, RJ_ITEM_INFO, 0).size());
}

TEST(CApiReading, TextFormFillsOnlyABufferThatHoldsItAll) {
    ReportPtr report = MakeReport("R");
    ASSERT_EQ(RJ_OK, rj_report_add_item(report.get(), RJ_ROOT_INDEX, "F", RJ_TYPE_FILE,
                                        RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    const std::string text = "R \n    FILE: F \n";
    // The text has 16 characters, so 17 bytes are needed. The sizes tried are 0, 1, 16, 17 and 22;
    // 16 would hold every character but not the NUL, and must be refused.
    const std::size_t needed = text.size() + 1; // the NUL counts
    for (std::size_t bufferSize :
         {std::size_t(0), std::size_t(1), needed - 1, needed, needed + 5}) {
        // The real buffer has 25 bytes, more than any size passed to the call, so a write beyond
        // the stated size would replace an 'x' and show up in the comparison.
        std::vector<char> buffer(needed + 8, 'x');
        std::size_t size = 0;
        const rj_status status = rj_report_text_form(report.get(), RJ_ROOT_INDEX, RJ_ITEM_INFO, 0,
                                                     buffer.data(), bufferSize, &size);
        // The needed size is reported on success as well as on failure.
        EXPECT_EQ(needed, size) << bufferSize;
        std::string expected(buffer.size(), 'x');
        if (bufferSize >= needed) {
            EXPECT_EQ(RJ_OK, status) << bufferSize;
            // Copying 17 characters takes in the NUL of c_str(); the bytes after it must still be
            // 'x'. When the buffer is too short, the whole of it must be.
            expected.replace(0, needed, text.c_str(), needed);
        } else {
            EXPECT_EQ(RJ_BUFFER_TOO_SHORT, status) << bufferSize;
        }
        EXPECT_EQ(expected, std::string(buffer.data(), buffer.size())) << bufferSize;
    }
}

TEST(CApiReading, ItemTimes) {
    // The library's clock is converted from the processor's counter and may
    // stand a little off the system's; 5 ms is far more than it ever does.
    const std::int64_t slack = 5000000;
    auto now = [] {
        timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        // Seconds and nanoseconds are joined into nanoseconds since the epoch, the unit in which
        // the item times are compared.
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    auto timesOf = [](const rj_report* report, std::int32_t idx) {
        // -2 is neither a time nor the -1 of an item that hasn't ended, so a value the call failed
        // to write would be noticed.
        std::pair<std::int64_t, std::int64_t> times{-2, -2};
        EXPECT_EQ(RJ_OK, rj_item_times(report, idx, &times.first, &times.second)) << idx;
        return times;
    };
    const std::int64_t before = now();
    ReportPtr report = MakeReport("timed");
    std::int32_t idx = 0;
    ASSERT_EQ(RJ_OK, rj_report_open_item(report.get(), "open", RJ_TYPE_FILE, RJ_ITEM_INFO,
                                         RJ_SAVED_NONE, &idx));
    ASSERT_EQ(RJ_OK, rj_report_info(report.get(), "message", RJ_TYPE_UNKNOWN));
    const std::int64_t added = now();

    const auto root = timesOf(report.get(), RJ_ROOT_INDEX);
    // The system clock readings taken before and after bracket the start, widened by the slack
    // because the two clocks may differ.
    EXPECT_TRUE(root.first >= before - slack && root.first <= added + slack);
    EXPECT_EQ(-1, root.second);
    const auto open = timesOf(report.get(), 0);
    // No slack is needed against the root's start, since both times come from the library's clock.
    EXPECT_TRUE(open.first >= root.first && open.first <= added + slack);
    EXPECT_EQ(-1, open.second);
    const auto message = timesOf(report.get(), 1);
    EXPECT_TRUE(message.first >= open.first && message.first <= added + slack);
    // A message has no duration: its end equals its start, unlike the open item with -1.
    EXPECT_EQ(message.first, message.second);

    std::int32_t closed = 0;
    ASSERT_EQ(RJ_OK, rj_report_close_item(report.get(), &closed));
    const auto ended = timesOf(report.get(), 0);
    // Closing sets the end and must leave the start alone.
    EXPECT_EQ(open.first, ended.first);
    EXPECT_TRUE(ended.second >= added - slack && ended.second <= now() + slack);
}

TEST(CApiReading, DescriptionComesWholeThroughTheBufferProtocol) {
    const std::string longName(300, 'f');
    ReportPtr report = MakeReport("Root of it all");
    ASSERT_EQ(RJ_OK, rj_report_add_item(report.get(), RJ_ROOT_INDEX, longName.c_str(), RJ_TYPE_FILE,
                                        RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    ASSERT_EQ(RJ_OK, rj_report_add_item(report.get(), RJ_ROOT_INDEX, "", RJ_TYPE_FILE, RJ_ITEM_INFO,
                                        RJ_SAVED_NONE, nullptr));
    // The three cases are an ordinary text, one of 300 characters and an empty one, whose needed
    // size is 1 for the NUL alone.
    const struct {
        std::int32_t idx;
        std::string descr;
    } cases[] = {{RJ_ROOT_INDEX, "Root of it all"}, {0, longName}, {1, ""}};
    for (const auto& c : cases) {
        std::size_t size = 0;
        // A null buffer of size 0 is the size query: it answers RJ_BUFFER_TOO_SHORT and still sets
        // the size.
        ASSERT_EQ(RJ_BUFFER_TOO_SHORT, rj_report_get_descr(report.get(), c.idx, nullptr, 0, &size))
            << c.idx;
        ASSERT_EQ(c.descr.size() + 1, size) << c.idx;
        // One byte short: nothing is written.
        std::vector<char> buffer(size + 1, 'x');
        EXPECT_EQ(RJ_BUFFER_TOO_SHORT,
                  rj_report_get_descr(report.get(), c.idx, buffer.data(), size - 1, &size));
        EXPECT_EQ(std::string(size + 1, 'x'), std::string(buffer.data(), buffer.size()));
        // The refused call left the needed size in place, so it can be passed on here.
        ASSERT_EQ(RJ_OK, rj_report_get_descr(report.get(), c.idx, buffer.data(), size, &size));
        EXPECT_EQ(c.descr, std::string(buffer.data())) << c.idx;
        EXPECT_EQ('x', buffer[size]) << "nothing written past the NUL";
    }
}

// A text form longer than the library can hold fails cleanly, the size query
// included: RJ_OUT_OF_MEMORY, with the out-parameter and the buffer as they
// were, never a wrapped size or a buffer without its NUL.
TEST(CApiReading, TextFormTooLongToHoldFailsWithTheOutputsUnchanged) {
    ReportPtr report = MakeReport("R");
    ASSERT_EQ(RJ_OK, rj_report_add_item(report.get(), RJ_ROOT_INDEX, "F", RJ_TYPE_FILE,
                                        RJ_ITEM_INFO, RJ_SAVED_NONE, nullptr));
    const std::size_t kUntouched = 12345;
    char buffer0 = 'x';
    // At four spaces a level, each depth breaks 32-bit arithmetic differently. INT32_MAX / 4 gives
    // 2147483644 spaces, which fits until the 9 characters of the line push it over the limit.
    // INT32_MAX / 2 + 7 gives 4294967320, which would wrap round to a harmless-looking 24.
    for (const std::int32_t depth : {INT32_MAX, INT32_MAX / 4, INT32_MAX / 2 + 7}) {
        // Size 0 goes with a null pointer and is the size query; 64 is a real buffer that must
        // stay all 'x'.
        for (const std::size_t bufferSize : {std::size_t(0), std::size_t(64)}) {
            SCOPED_TRACE(std::to_string(depth) + ", buffer of " + std::to_string(bufferSize));
            std::vector<char> buffer(64, 'x');
            std::size_t size = kUntouched;
            EXPECT_EQ(RJ_OUT_OF_MEMORY,
                      rj_report_text_form(report.get(), 0, RJ_ITEM_INFO, depth,
                                          bufferSize == 0 ? nullptr : buffer.data(), bufferSize,
                                          &size));
            EXPECT_EQ(kUntouched, size);
            EXPECT_EQ(std::string(64, 'x'), std::string(buffer.data(), buffer.size()));
        }
        // The pointer starts at a real address, not null, so that a call which resets it to null
        // on failure is caught too.
        char* text = &buffer0;
        std::size_t length = kUntouched;
        EXPECT_EQ(RJ_OUT_OF_MEMORY,
                  rj_report_text_form_alloc(report.get(), 0, RJ_ITEM_INFO, depth, &text, &length));
        EXPECT_EQ(&buffer0, text);
        EXPECT_EQ(kUntouched, length);
    }
}

// The one-call text form refuses what the buffer protocol refuses, leaving
// its out-parameters as they were.
TEST(CApiReading, TextFormInOneCallRefusesBadCalls) {
    ReportPtr report = MakeReport("R");
    char untouched = 'x';
    char* text = &untouched;
    std::size_t length = 12345;
    // Each row breaks one thing only, so the status can be traced to it. The report holds just its
    // root, which makes index 0 out of range.
    const struct {
        const char* name;
        const rj_report* report;
        std::int32_t idx;
        char** text;
        std::size_t* length;
        rj_status status;
    } cases[] = {
        {"no report", nullptr, RJ_ROOT_INDEX, &text, &length, RJ_BAD_ARGUMENT},
        {"no text out", report.get(), RJ_ROOT_INDEX, nullptr, &length, RJ_BAD_ARGUMENT},
        {"no length out", report.get(), RJ_ROOT_INDEX, &text, nullptr, RJ_BAD_ARGUMENT},
        {"no such item", report.get(), 0, &text, &length, RJ_BAD_INDEX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status,
                  rj_report_text_form_alloc(c.report, c.idx, RJ_ITEM_INFO, 0, c.text, c.length))
            << c.name;
        // The rows share these two variables, so they are checked after every call.
        EXPECT_EQ(&untouched, text) << c.name;
        EXPECT_EQ(12345u, length) << c.name;
    }
    // Freeing null is allowed and succeeds.
    EXPECT_EQ(RJ_OK, rj_text_free(nullptr));
}
