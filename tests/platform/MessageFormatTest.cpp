/*
 * Tests a formatter in the style of the Windows FormatMessage function, with numbered references
 * such as %1 or %1!d!. Tables of FormatCase run through ExpectFormats and fix the resulting text,
 * including references that must come out unformatted. The last two tests cover reading the insert
 * kinds out of a format, and deciding from them whether another format can stand in for an
 * original without reading an insert that is absent or of a different kind.
 */
#include "platform/detail/MessageFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MessageInsert Text(const char* text) {
    return {InsertKind::TEXT, text, 0};
}
// The text pointer stays null, so a text conversion applied to a number has no string to read.
MessageInsert Number(InsertKind kind, long long number) {
    return {kind, nullptr, number};
}

struct FormatCase {
    const char* format;
    std::vector<MessageInsert> inserts;
    std::string expected;
};

// Uses EXPECT_EQ, so one failing case does not stop the rest of the table.
void ExpectFormats(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatMessageText(c.format, c.inserts), c.expected) << "format: " << c.format;
}

const std::vector<MessageInsert> kNames = {Text("Full"), Text("Short")};

TEST(FormatMessageText, InsertsAndEscapes) {
    // Ten inserts are the fewest that let a two-digit reference succeed.
    const std::vector<MessageInsert> tenInserts = {Text("a"), Text("b"), Text("c"), Text("d"),
                                                   Text("e"), Text("f"), Text("g"), Text("h"),
                                                   Text("i"), Text("j")};
    // "%0" ends the text, and a percent sign before a character without a meaning of its own
    // yields that character. In the width cases "Full" is padded to six on either side, and ".2s"
    // cuts "Short" to "Sh".
    ExpectFormats({
        {"'%1' to '%2'", kNames, "'Full' to 'Short'"},
        {"'%2' from '%1'", kNames, "'Short' from 'Full'"},
        {"%1!s!/%2!s!", kNames, "Full/Short"},
        {"[%1!-6s!][%2!.2s!][%1!6s!]", kNames, "[Full  ][Sh][  Full]"},
        {"100%% of %1", kNames, "100% of Full"},
        {"%1%n%2", kNames, "Full\nShort"},
        {"%1%0%2 is never reached", kNames, "Full"},
        {"%0", kNames, ""},
        {"end%.%! %1% !", kNames, "end.! Full !"},
        {"%q", kNames, "q"},
        {"dropped at the end: %", kNames, "dropped at the end: "},
        // Two digits at most: %100 is insert 10 and a "0".
        {"%10|%100", tenInserts, "j|j0"},
        {"", kNames, ""},
        {nullptr, kNames, ""},
    });
}

TEST(FormatMessageText, InsertedTextIsTakenAsItStands) {
    // Inserted text is not scanned again: a first insert "%2" prints as "%2" and does not pull in
    // the second one. Text ends at its NUL, and a null pointer counts as empty.
    ExpectFormats({
        {"%1 %2", {Text("%2"), Text("%1!s!%%%n%0")}, "%2 %1!s!%%%n%0"},
        {"[%1]", {Text("ab\0cd")}, "[ab]"},
        {"[%1]", {Text(nullptr)}, "[]"},
    });
}

TEST(FormatMessageText, NumericConversions) {
    // Two values lie beyond a signed 32-bit int, so reading them at the wrong width would show.
    // 300 as "hhd" keeps its low byte, 300 - 256 = 44, and 171 is AB in hexadecimal, padded to
    // four.
    ExpectFormats({
        {"%1!d! %2!05x! %3!lu! %4!lld! %5!zu! %6!c! %7!+i! %8!#o! %9!hhd! %10!-4X!|",
         {Number(InsertKind::INT, -42), Number(InsertKind::INT, 255),
          Number(InsertKind::LONG, 4000000000), Number(InsertKind::LONG_LONG, -9000000000),
          Number(InsertKind::SIZE, 7), Number(InsertKind::INT, 'A'), Number(InsertKind::INT, 5),
          Number(InsertKind::INT, 8), Number(InsertKind::INT, 300), Number(InsertKind::INT, 171)},
         "-42 000ff 4000000000 -9000000000 7 A +5 010 44 AB  |"},
    });
}

// Every reference that printf could not format safely, or that has no
// insert of its kind, comes out as it was written.
TEST(FormatMessageText, UnusableReferencesAreCopiedAsWritten) {
    // A "*" would make printf fetch a further argument, and "n" would write through a pointer. In
    // "%1!%s!" the inner "%s" still counts as an escape and leaves "s".
    const std::vector<MessageInsert> number = {Number(InsertKind::INT, 5)};
    ExpectFormats({
        {"%1!", kNames, "%1!"},
        {"%1!d", number, "%1!d"},
        {"%1!-5d tail!", number, "%1!-5d tail!"},
        {"%1!n!", number, "%1!n!"},
        {"%1!*d!", number, "%1!*d!"},
        {"%1!.*d!", number, "%1!.*d!"},
        {"%1!1000d!", number, "%1!1000d!"},
        {"%1!.1000s!", kNames, "%1!.1000s!"},
        {"%1!f!", number, "%1!f!"},
        {"%1!p!", kNames, "%1!p!"},
        {"%1!ls!", kNames, "%1!ls!"},
        {"%1!05s!", kNames, "%1!05s!"},
        {"%1!#d!", number, "%1!#d!"},
        {"%1!.2c!", number, "%1!.2c!"},
        {"%1!%s!", kNames, "%1!s!"},
        {"%2!!", kNames, "%2!!"},
        {"%1!d!", kNames, "%1!d!"},
        {"%1 %3", kNames, "Full %3"},
        {"%1!s!", number, "%1!s!"},
    });
}

TEST(MessageInsertKinds, FollowTheFirstUsableReferenceOfEachInsert) {
    using K = InsertKind;
    // Insert n is at position n - 1. Insert 3 is not mentioned and fills its gap as TEXT; "c" and
    // "hu" count as INT.
    EXPECT_EQ(
        MessageInsertKinds("%2!d! %4!lu! %1 %5!lld! %6!zx! %7!c! %8!hu!"),
        (std::vector<K>{K::TEXT, K::INT, K::TEXT, K::LONG, K::LONG_LONG, K::SIZE, K::INT, K::INT}));
    // The first reference settles insert 1 as INT, but the unusable "%2!q!" does not count, so
    // "ld" decides insert 2.
    EXPECT_EQ(MessageInsertKinds("%1!d! %1!s! %2!q! %2!ld!"), (std::vector<K>{K::INT, K::LONG}));
    // Nothing usable is left: "q" is no conversion, "%2!d" is not closed, "%%1" is a percent sign
    // and a 1, and "%4" comes after "%0".
    EXPECT_EQ(MessageInsertKinds("%3!q! %2!d %%1 %0 %4"), std::vector<K>{});
    EXPECT_EQ(MessageInsertKinds(nullptr), std::vector<K>{});
}

TEST(MessageInsertsFit, OnlyTheInsertsOfTheOriginalAsTheKindsItReads) {
    // Offers two text inserts, so a reference to insert 3 or 10, or a numeric conversion of 1 or
    // 2, does not fit.
    const char original[] = "name '%1' to '%2'";
    const struct {
        const char* format;
        bool fits;
    } cases[] = {
        {"'%2' <- '%1'", true},
        {"%1!-20s! %2!.3s! %1", true},
        {"no inserts, %% %n %. %! %1!q!", true}, // an unusable conversion is text
        {"%1 %0 %3", true},                      // nothing after %0 is read
        {nullptr, true},
        {"%3!s!", false},
        {"%1!d!", false},
        {"%2!lld!", false},
        {"%1 %2 %10", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fits, MessageInsertsFit(c.format, original))
            << (c.format != nullptr ? c.format : "(null)");
    // "d" and "i" read the same kind, and leaving out insert 2 is allowed.
    EXPECT_TRUE(MessageInsertsFit("%1!d!", "%1!i! of %2"));
    EXPECT_FALSE(MessageInsertsFit("%1", nullptr));
    // The original skips insert 2, so using it does not fit, although the original reads a higher
    // one.
    EXPECT_FALSE(MessageInsertsFit("%2", "%1!d! %3"));
}

} // namespace
