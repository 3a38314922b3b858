// The names of types, statuses and saved states, the text form's among
// them, and the library's version.
#include "report/RunJournal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The two names differ on purpose for UNKNOWN, ROOT, NOTCH_TABLE and MARKER, whose text form name
// is empty. The last three rows lie outside the enumerators and must give an empty string, not a
// null pointer, which EXPECT_STREQ would tell apart.
TEST(Names, EveryTypeHasItsNameAndTextFormName) {
    const struct {
        LogItem::Type type;
        const char* name;
        const char* textFormName;
    } cases[] = {
        {LogItem::UNKNOWN, "UNKNOWN", ""},
        {LogItem::ROOT, "ROOT", ""},
        {LogItem::ACTIVITY, "ACTIVITY", "ACTIVITY"},
        {LogItem::FILE, "FILE", "FILE"},
        {LogItem::MODEL, "MODEL", "MODEL"},
        {LogItem::STYLE, "STYLE", "STYLE"},
        {LogItem::PIECE, "PIECE", "PIECE"},
        {LogItem::RULE_TABLE, "RULE_TABLE", "RULE_TABLE"},
        {LogItem::SIZE, "SIZE", "SIZE"},
        {LogItem::MESSAGE, "MESSAGE", "MESSAGE"},
        {LogItem::NOTCH_TABLE, "NOTCH_TABLE", ""},
        {LogItem::MARKER, "MARKER", ""},
        {LogItem::DIGITIZE_DATA, "DIGITIZE_DATA", "DIGITIZE_DATA"},
        {static_cast<LogItem::Type>(13), "", ""},
        {static_cast<LogItem::Type>(-1), "", ""},
        {static_cast<LogItem::Type>(INT32_MIN), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.name, LogItem::GetTypeName(c.type)) << c.type;
        EXPECT_STREQ(c.textFormName, LogItem::GetTextFormTypeName(c.type)) << c.type;
    }
}

TEST(Names, StatusesAndSavedStatesHaveTheirNames) {
    const struct {
        // Each number is tried both as a status and as a saved state, since both run from 0 to 2.
        // The other values must give empty names.
        int value;
        const char* status;
        const char* saved;
    } cases[] = {
        {0, "INFO", "NONE"}, {1, "WARNING", "NOT_SAVED"}, {2, "FATAL", "SAVED"}, {3, "", ""},
        {-1, "", ""},        {INT32_MAX, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.status, LogItem::GetStatusName(static_cast<LogItem::Status>(c.value)))
            << c.value;
        EXPECT_STREQ(c.saved, LogItem::GetSavedName(static_cast<LogItem::Saved>(c.value)))
            << c.value;
    }
}

// A host that splits a text form line with the names gets back what the
// item holds: the prefix is the text-form name (a message's is its status),
// the saved state's name stands in parentheses.
TEST(Names, TextFormLinesAreBuiltFromTheNames) {
    // Both loops go past the enumerators, types at either end and saved states at the top, so
    // lines with empty names are covered too.
    for (int type = -1; type <= 13; ++type) {
        for (int saved = 0; saved <= 3; ++saved) {
            RunJournal report;
            LogItem& item = report.AddItem(-1, "x", static_cast<LogItem::Type>(type),
                                           LogItem::WARNING, static_cast<LogItem::Saved>(saved));
            CString text;
            item.GetTextForm(text, LogItem::INFO, 0);
            std::string prefix;
            // A FILE saved as SAVED gives "FILE: x (SAVED) " and the line end, a message "WARNING:
            // x ". UNKNOWN and ROOT have no prefix at all, but NOTCH_TABLE, whose text form name
            // is empty, still gets the bare ": ".
            if (type == LogItem::MESSAGE)
                prefix = std::string(LogItem::GetStatusName(LogItem::WARNING)) + ": ";
            else if (type != LogItem::UNKNOWN && type != LogItem::ROOT)
                prefix =
                    std::string(LogItem::GetTextFormTypeName(static_cast<LogItem::Type>(type))) +
                    ": ";
            // NONE leaves the part out altogether. The unlisted value 3 has an empty name yet
            // still prints its parentheses, as "() ".
            const std::string savedPart =
                saved == LogItem::NONE
                    ? ""
                    : "(" + std::string(LogItem::GetSavedName(static_cast<LogItem::Saved>(saved))) +
                          ") ";
            // The space after the description is there even without a saved part, so code that
            // splits the line has to allow for it.
            EXPECT_EQ(prefix + "x " + savedPart + "\n", text.GetString())
                << "type " << type << ", saved " << saved;
        }
    }
}

TEST(Names, LibraryVersionIsTheProjectVersion) {
    // Compares the characters, so RJ_EXPECTED_VERSION has to be a C string that matches the
    // library's version exactly.
    EXPECT_STREQ(RJ_EXPECTED_VERSION, RunJournal::GetLibraryVersion());
}
