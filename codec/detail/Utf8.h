// UTF-8: validation and cutting at a character boundary. Not installed.
#pragma once

#include <cstddef>
#include <string>

namespace runjournal {

// The length of the valid UTF-8 sequence that starts at `text` (1 to 4), or
// 0 when the bytes there do not start one: overlong forms, surrogates, code
// points above U+10FFFF, stray continuation bytes and cut-off sequences are
// all invalid (the Unicode standard's table of well-formed byte sequences).
std::size_t Utf8SequenceLength(const unsigned char* text, std::size_t available);

bool IsValidUtf8(const char* text, std::size_t length);

// The bytes with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD: the text a JSON reader gets from the exports' escaping.
std::string WithReplacementCharacters(const char* text, std::size_t length);

// The first `limit` bytes of `text`; when `text` is valid UTF-8, only its
// whole characters within `limit` bytes, so that the cut text is valid UTF-8
// too. A text that is not valid UTF-8 is cut at `limit` bytes.
std::string CutUtf8(const std::string& text, std::size_t limit);

} // namespace runjournal
