// Status codes: what each exception of the library becomes at the C
// interface, and the descriptions of the codes.
#include "capi/detail/Handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

// Guarded runs each body and returns either its status or the one that stands for the exception.
// std::out_of_range and std::length_error derive from std::logic_error, so a handler for
// logic_error placed ahead of theirs would turn both into RJ_FAILED.
TEST(CApiStatus, ExceptionsBecomeStatusCodes) {
    const struct {
        const char* name;
        // A body that only throws needs its return type written out; it would otherwise be deduced
        // as void and not fit this type.
        std::function<rj_status()> body;
        rj_status status;
    } cases[] = {
        {"no exception", [] { return RJ_BUFFER_TOO_SHORT; }, RJ_BUFFER_TOO_SHORT},
        {"out_of_range", []() -> rj_status { throw std::out_of_range("i"); }, RJ_BAD_INDEX},
        {"bad_alloc", []() -> rj_status { throw std::bad_alloc(); }, RJ_OUT_OF_MEMORY},
        {"length_error", []() -> rj_status { throw std::length_error("l"); }, RJ_OUT_OF_MEMORY},
        {"logic_error", []() -> rj_status { throw std::logic_error("l"); }, RJ_FAILED},
        {"no active report",
         []() -> rj_status {
             // Throws because no report is active here. If one were, the body would return RJ_OK
             // and the case would fail.
             RunJournal::GetActive();
             return RJ_OK;
         },
         RJ_FAILED},
        {"filesystem_error",
         []() -> rj_status {
             throw std::filesystem::filesystem_error("f", "p",
                                                     std::make_error_code(std::errc::io_error));
         },
         RJ_IO_ERROR},
        {"JournalFormatError", []() -> rj_status { throw JournalFormatError("p", 8, "f"); },
         RJ_BAD_JOURNAL},
        {"not an exception class", []() -> rj_status { throw 7; }, RJ_FAILED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, Guarded(c.body)) << c.name;
}

TEST(CApiStatus, EveryCodeHasItsOwnDescription) {
    std::set<std::string> seen;
    for (rj_status code :
         {RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX, RJ_BUFFER_TOO_SHORT, RJ_OUT_OF_MEMORY, RJ_FAILED,
          RJ_IO_ERROR, RJ_BAD_JOURNAL, RJ_BAD_DOCUMENT}) {
        const std::string text = rj_status_string(code);
        EXPECT_NE("unknown status", text) << code;
        // insert reports false for a text already in the set, so two codes that share a
        // description fail here.
        EXPECT_TRUE(seen.insert(text).second) << code;
    }
    // Numbers on both sides of the known codes get the fallback text rather than a null pointer.
    EXPECT_STREQ("unknown status", rj_status_string(9));
    EXPECT_STREQ("unknown status", rj_status_string(-1));
}
