// JSON string bodies: one escaper, in the two forms the library writes.
// Not installed.
#pragma once

#include <cstddef>
#include <string>

namespace runjournal {

enum class JsonEscaping {
    // The exchange formats: `"` and `\` escaped, \b \f \n \r \t and every
    // other control byte as \u00XX; valid UTF-8 as it stands; each byte
    // that is not part of a valid UTF-8 sequence becomes U+FFFD.
    EXPORT,
    // JSON inside an HTML <script> (the viewer's page): `"` and `\` escaped,
    // \n, every other control byte and < > & as \u00XX, U+2028 and U+2029
    // as \u2028 and \u2029, valid UTF-8 otherwise as it stands; each byte
    // that is not part of a valid UTF-8 sequence as \ufffd (the page carries
    // the exact bytes of such a text beside it).
    HTML_SCRIPT,
};

// Appends `text` as the body of a JSON string (no quotes). Returns false when
// a byte was replaced by U+FFFD, that is when the text is not lossless.
bool AppendJsonText(std::string& out, const char* text, std::size_t length, JsonEscaping escaping);

} // namespace runjournal
