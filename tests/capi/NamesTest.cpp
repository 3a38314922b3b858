// The C interface's names and version are the library's own.
#include "capi/runjournal.h"
#include "report/RunJournal.h"

#include <gtest/gtest.h>

#include <climits>

TEST(CApiNames, EveryValueHasTheLibrarysName) {
    // Takes in both ends of the 32-bit range and a negative value, so numbers that name nothing
    // must also give the same text on both sides.
    for (const std::int32_t value : {INT32_MIN, -1, 0, 1, 2, 3, 8, 9, 10, 11, 12, 13, INT32_MAX}) {
        EXPECT_STREQ(LogItem::GetTypeName(static_cast<LogItem::Type>(value)), rj_type_name(value));
        EXPECT_STREQ(LogItem::GetTextFormTypeName(static_cast<LogItem::Type>(value)),
                     rj_text_form_type_name(value));
        EXPECT_STREQ(LogItem::GetStatusName(static_cast<LogItem::Status>(value)),
                     rj_item_status_name(value));
        EXPECT_STREQ(LogItem::GetSavedName(static_cast<LogItem::Saved>(value)),
                     rj_saved_name(value));
    }
    // The loop only compares two sources with each other; these literals catch a change that
    // alters both alike. A marker has a type name but an empty text form name.
    EXPECT_STREQ("MARKER", rj_type_name(RJ_TYPE_MARKER));
    EXPECT_STREQ("", rj_text_form_type_name(RJ_TYPE_MARKER));
    EXPECT_STREQ("FATAL", rj_item_status_name(RJ_ITEM_FATAL));
    EXPECT_STREQ("NOT_SAVED", rj_saved_name(RJ_SAVED_NOT_SAVED));
}

TEST(CApiNames, VersionIsTheProjectVersion) {
    EXPECT_STREQ(RJ_EXPECTED_VERSION, rj_version());
}
