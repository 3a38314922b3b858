#include "codec/detail/Printable.h"

#include "codec/detail/Utf8.h"

#include <cstdint>

namespace runjournal {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// The code point of the valid sequence of `n` bytes at `p`.
std::uint32_t CodePoint(const unsigned char* p, std::size_t n) {
    // Strips the length marker from the first byte: for n = 3 the mask is 0x7F >> 3 = 0x0F.
    std::uint32_t cp = p[0] & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (p[k] & 0x3Fu);
    return cp;
}

// These are the C1 controls and the marks that steer the direction of bidirectional text.
bool Hidden(std::uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

void AppendPrintable(std::string& out, const char* text, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t run = 0; // start of the bytes not yet written
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            ++i;
            continue;
        }
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c >= 0x80) {
            n = Utf8SequenceLength(p + i, length - i);
            if (n != 0) {
                cp = CodePoint(p + i, n);
                if (!Hidden(cp)) {
                    i += n;
                    continue;
                }
            }
        }
        out.append(text + run, i - run);
        if (c == '\\') {
            out.append("\\\\", 2);
            ++i;
        } else if (n != 0) {
            char escape[6] = {'\\', 'u'};
            // Four digits are enough, because the highest hidden code point is 0x2069.
            for (int k = 0; k < 4; ++k)
                escape[2 + k] = kHexDigits[(cp >> (12 - 4 * k)) & 15];
            out.append(escape, 6);
            i += n;
        } else {
            const char escape[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 15]};
            out.append(escape, 4);
            ++i;
        }
        run = i;
    }
    out.append(text + run, length - run);
}

} // namespace runjournal
