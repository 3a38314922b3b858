/*
 * Escapes bytes for the inside of a JSON string, without the quotes around it. Stretches that need
 * no change are copied in one piece, and only the bytes between them are rewritten. Valid UTF-8
 * goes through as it is, except that the HTML form also escapes the line and paragraph separators.
 * Invalid bytes are replaced, and the result false tells the caller that the original cannot be
 * recovered from the text.
 */
#include "codec/detail/JsonText.h"

#include "codec/detail/Utf8.h"

namespace runjournal {

namespace {

const char kHexDigits[] = "0123456789abcdef";
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

void AppendEscape(std::string& out, unsigned code) {
    char escape[6] = {'\\', 'u'};
    for (int i = 0; i < 4; ++i)
        escape[2 + i] = kHexDigits[(code >> (12 - 4 * i)) & 15];
    out.append(escape, 6);
}

// An ASCII byte that goes out as it stands.
bool Plain(unsigned char c, bool html) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' &&
           !(html && (c == '<' || c == '>' || c == '&'));
}

// The line and paragraph separators, U+2028 and U+2029.
bool Separator(const unsigned char* p, std::size_t n) {
    return n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] | 1) == 0xA9;
}

} // namespace

bool AppendJsonText(std::string& out, const char* text, std::size_t length, JsonEscaping escaping) {
    const bool html = escaping == JsonEscaping::HTML_SCRIPT;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    bool lossless = true;
    std::size_t run = 0; // start of the bytes not yet written
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (Plain(c, html)) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        if (c >= 0x80) {
            n = Utf8SequenceLength(p + i, length - i);
            if (n != 0 && !(html && Separator(p + i, n))) {
                i += n;
                continue;
            }
        }
        out.append(text + run, i - run);
        if (n != 0) {
            // The separators end in 0xA8 and 0xA9, so the low bit of the last byte picks 2028 or
            // 2029.
            AppendEscape(out, 0x2028u + (p[i + 2] & 1u));
            i += n;
        } else if (c >= 0x80) {
            if (html)
                AppendEscape(out, 0xFFFD);
            else
                out.append(kReplacement, 3);
            lossless = false;
            // Steps over one byte only, so a run of several invalid bytes gives one replacement
            // for each.
            ++i;
        } else {
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
            } else if (c == '\n') {
                out.append("\\n", 2);
            } else if (!html && c == '\b') {
                out.append("\\b", 2);
            } else if (!html && c == '\f') {
                out.append("\\f", 2);
            } else if (!html && c == '\r') {
                out.append("\\r", 2);
            } else if (!html && c == '\t') {
                out.append("\\t", 2);
            } else {
                AppendEscape(out, c);
            }
            ++i;
        }
        run = i;
    }
    out.append(text + run, length - run);
    return lossless;
}

} // namespace runjournal
