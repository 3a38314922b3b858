/*
 * Turns bytes into Base64 text and back, both ways through one digit table. Encoding appends to
 * what the string already holds, while decoding replaces the string's content. The decoder takes
 * text with or without its padding and refuses foreign characters, including blanks and line
 * breaks.
 */
#include "codec/detail/Base64.h"

#include <cstdint>
#include <cstring>

namespace runjournal {

namespace {

const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void AppendBase64(std::string& out, const char* bytes, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t at = out.size();
    // Each started group of three bytes takes four digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.resize(at + (length + 2) / 3 * 4);
    char* o = &out[0];
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        o[at++] = kDigits[v >> 18];
        o[at++] = kDigits[(v >> 12) & 63];
        o[at++] = kDigits[(v >> 6) & 63];
        o[at++] = kDigits[v & 63];
    }
    if (i < length) {
        std::uint32_t v = p[i] << 16;
        if (i + 1 < length)
            v |= p[i + 1] << 8;
        o[at++] = kDigits[v >> 18];
        o[at++] = kDigits[(v >> 12) & 63];
        o[at++] = i + 1 < length ? kDigits[(v >> 6) & 63] : '=';
        o[at++] = '=';
    }
}

bool DecodeBase64(const char* text, std::size_t length, std::string& bytes) {
    while (length > 0 && text[length - 1] == '=')
        --length;
    // One digit left over holds 6 bits, too few for a byte, so a text of 5 digits is refused.
    if (length % 4 == 1)
        return false;
    bytes.clear();
    bytes.reserve(length / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char* digit = static_cast<const char*>(std::memchr(kDigits, text[i], 64));
        // Bytes already decoded stay in the output, so the caller must not use it after false.
        if (digit == nullptr || text[i] == '\0')
            return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit - kDigits);
        if (++count == 4) {
            bytes.push_back(static_cast<char>(bits >> 16));
            bytes.push_back(static_cast<char>(bits >> 8));
            bytes.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Three digits hold 18 bits, two whole bytes and 2 spare bits; two digits hold 12, one byte
    // and 4 spare. The spare bits are dropped unchecked.
    if (count == 3) {
        bytes.push_back(static_cast<char>(bits >> 10));
        bytes.push_back(static_cast<char>(bits >> 2));
    } else if (count == 2) {
        bytes.push_back(static_cast<char>(bits >> 4));
    }
    return true;
}

} // namespace runjournal
