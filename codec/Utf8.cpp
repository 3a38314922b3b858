/*
 * Checks, repairs and cuts text by stepping through it one UTF-8 sequence at a time.
 * Utf8SequenceLength judges the bytes at one position; the other functions advance by the length
 * it returns and answer a 0 each in their own way: validation fails, cutting falls back to plain
 * bytes, repair puts in U+FFFD.
 */
#include "codec/detail/Utf8.h"

namespace runjournal {

std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t available) {
    // Read before `available` is looked at, so callers must pass at least one byte; the loops
    // below call only while bytes remain.
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // no overlong forms
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0; // a continuation byte, C0, C1 or F5 to FF
    }
    // The length test comes first so that p[1] is not read past the end.
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

bool IsValidUtf8(const char* text, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = Utf8SequenceLength(p + i, length - i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string CutUtf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t wholeWithinLimit = 0;
    // Goes on past the limit, since a bad byte further on still selects the byte-wise cut. For
    // "a", C3, A9 and a limit of 2, `at` becomes 1, then 3, so only "a" is kept.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(p + at, text.size() - at);
        if (length == 0)
            return text.substr(0, limit); // not UTF-8: cut byte-wise
        at += length;
        if (at <= limit)
            wholeWithinLimit = at;
    }
    return text.substr(0, wholeWithinLimit);
}

std::string WithReplacementCharacters(const char* text, std::size_t length) {
    static const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::string result;
    result.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        const std::size_t n = Utf8SequenceLength(p + i, length - i);
        if (n == 0) {
            result.append(kReplacement, 3);
            // One byte, not the whole broken sequence: E2 82 41 gives two U+FFFD, then "A".
            ++i;
        } else {
            result.append(text + i, n);
            i += n;
        }
    }
    return result;
}

} // namespace runjournal
