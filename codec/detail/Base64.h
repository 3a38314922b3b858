// Standard base64 (RFC 4648, with padding). Not installed.
#pragma once

#include <cstddef>
#include <string>

namespace runjournal {

// Appends `length` bytes at `bytes` in base64 with padding.
void AppendBase64(std::string& out, const char* bytes, std::size_t length);

// Decodes standard base64 (padding optional, no whitespace) into `bytes`;
// false when `text` is not base64.
bool DecodeBase64(const char* text, std::size_t length, std::string& bytes);

} // namespace runjournal
