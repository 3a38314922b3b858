// The insert syntax of Win32 FormatMessage, on narrow text.
//
//   %1 .. %99    insert n as text (a third digit is ordinary text: %100 is
//                insert 10 followed by "0")
//   %n!fmt!      insert n with the printf conversion fmt: flags "-+ #0",
//                a width and a precision of at most 3 digits each, a length
//                hh, h, l, ll or z, and one of d i o u x X c s
//   %%  %.  %!   "%", ".", "!"; likewise "%" before any other character
//                gives that character ("% " a blank)
//   %n           a line feed
//   %0           ends the output; so does a "%" at the very end
//
// Inserted text is never scanned again, and a text insert is used up to its
// NUL. A reference that cannot be formatted safely is copied to the output as
// it stands: "%n!" whose fmt is invalid or unclosed (the "%n!" is copied and
// scanning goes on after it), and a reference to an insert that is missing or
// of another kind than its conversion needs. No other text ever reaches
// printf.
#pragma once

#include <string>
#include <vector>

// The argument type an insert is read as.
enum class InsertKind {
    TEXT,      // const char*: s, and every insert the format does not use
    INT,       // int: c, and d i o u x X without a length or with hh or h
    LONG,      // long: l
    LONG_LONG, // long long: ll
    SIZE       // size_t: z
};

struct MessageInsert {
    InsertKind kind;
    const char* text; // TEXT; null counts as empty
    long long number; // the other kinds, converted to their type when used
};

// The kinds of inserts 1 .. the highest one `format` uses, each set by the
// first usable reference to it; TEXT for an insert with none.
std::vector<InsertKind> MessageInsertKinds(const char* format);

// True when every insert reference of `format` names an insert that
// `original` uses, as the kind `original` reads it: formatting `format` with
// the inserts read for `original` then reads nothing the caller did not pass.
// Widths, precisions and flags may differ. A null format fits.
bool MessageInsertsFit(const char* format, const char* original);

// `format` with its inserts replaced; inserts[0] is %1. A null format gives
// empty text.
std::string FormatMessageText(const char* format, const std::vector<MessageInsert>& inserts);
