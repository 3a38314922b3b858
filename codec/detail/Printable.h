// Bytes made safe to print on a terminal. Not installed.
#pragma once

#include <cstddef>
#include <string>

namespace runjournal {

// Appends `text` so that it prints as one visible line: valid UTF-8 as it
// stands, except that a control byte (C0 and DEL) and every byte that is not
// part of a valid UTF-8 sequence become "\xNN", a C1 control (U+0080 to
// U+009F) or a bidirectional control (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) becomes "\uNNNN", and a backslash becomes "\\",
// so that the escapes stay apart from the text. Hexadecimal digits are
// lowercase.
void AppendPrintable(std::string& out, const char* text, std::size_t length);

} // namespace runjournal
