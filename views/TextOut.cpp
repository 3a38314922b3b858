/*
 * Gathers output in a buffer and hands it to a stream in blocks, with writers for numbers, JSON,
 * XML and Base64 that escape or encode as they append. The writers check the size after appending
 * and call Flush once kFlushAt is reached. Flush throws when the stream has failed, while the
 * destructor only writes what is left, so a caller who wants the exception for the last block must
 * call Flush at the end. The JSON and XML writers share one UTF-8 check, and DecodeBase64 turns
 * Base64 text back into bytes.
 */
#include "views/TextOut.h"

#include <cstring>
#include <ios>

namespace runjournal {

namespace {

const char kHexDigits[] = "0123456789abcdef";
const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

TextOut::TextOut(std::ostream& out) : m_Out(out) {
    // The size is checked after appending, so the buffer can pass kFlushAt. The extra room lets a
    // piece of up to 4096 bytes do so without a new allocation.
    m_Buffer.reserve(kFlushAt + 4096);
}

TextOut::~TextOut() {
    // A writer that ends by an exception still hands over what it has; the
    // stream's state tells the caller whether that worked.
    if (!m_Buffer.empty())
        m_Out.write(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
}

void TextOut::Flush() {
    m_Out.write(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
    // Cleared before the check, so that the destructor does not write a failed block a second
    // time.
    m_Buffer.clear();
    if (!m_Out)
        throw std::ios_base::failure("writing the export failed");
}

void TextOut::UInt(std::uint64_t value) {
    // The largest 64-bit value has 20 digits. They come out last digit first and are then copied
    // backwards; the do loop makes 0 print as one digit.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        m_Buffer.push_back(digits[--n]);
    if (m_Buffer.size() >= kFlushAt)
        Flush();
}

void TextOut::Int(std::int64_t value) {
    if (value < 0) {
        Put('-');
        // Negating as unsigned also works for the lowest value, whose magnitude does not fit into
        // int64_t.
        UInt(0 - static_cast<std::uint64_t>(value));
    } else {
        UInt(static_cast<std::uint64_t>(value));
    }
}

// Writes value divided by ten to the power of decimals, without floating point: 1234567 with 3
// decimals gives 1234.567, and -5 with 2 gives -0.05. The sign is written separately because the
// whole part may be 0. Decimals must lie between 0 and 19, as the next power of ten overflows 64
// bits.
void TextOut::Fixed(std::int64_t value, int decimals) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        Put('-');
        magnitude = 0 - magnitude;
    }
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    UInt(magnitude / scale);
    if (decimals == 0)
        return;
    Put('.');
    std::uint64_t fraction = magnitude % scale;
    char digits[20];
    // Filling all places from the right keeps the leading zeros of the fraction: 1005 with 3
    // decimals gives 1.005.
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    Append(digits, static_cast<std::size_t>(decimals));
}

// Writes exactly two digits for each byte, highest first, so 0xAB with 2 bytes gives 00ab. Higher
// bits of a larger value are dropped. At most 8 bytes make sense, as the shift must stay below 64.
void TextOut::Hex(std::uint64_t value, int bytes) {
    for (int shift = bytes * 8 - 4; shift >= 0; shift -= 4)
        m_Buffer.push_back(kHexDigits[(value >> shift) & 0xF]);
    if (m_Buffer.size() >= kFlushAt)
        Flush();
}

// Returns the length of the sequence at p, or 0 if it is malformed or cut short. At least one byte
// must be readable. C3 A9 gives 2, while E0 80 gives 0 because its second byte is below A0.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t available) {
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
    // The length is tested first, so p[1] is not read past the end.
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

std::string WithReplacementCharacters(const char* text, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::string result;
    result.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        const std::size_t n = p[i] < 0x80 ? 1 : Utf8SequenceLength(p + i, length - i);
        // Only one byte is skipped, so that a good sequence right after it is still found. A lone
        // E2 82 at the end becomes two replacement characters.
        if (n == 0) {
            result.append(kReplacement, 3);
            ++i;
        } else {
            result.append(text + i, n);
            i += n;
        }
    }
    return result;
}

// Writes the inside of a JSON string; the caller adds the quotes. Valid UTF-8 stays as it is, and
// each byte that is not part of a valid sequence becomes U+FFFD. The result is false if that
// happened, because the original bytes can then not be read back.
bool TextOut::JsonText(const char* text, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    bool lossless = true;
    std::size_t run = 0; // start of the bytes not yet written
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(p + i, length - i);
            if (n != 0) {
                i += n;
                continue;
            }
        }
        // Plain bytes are copied in one piece when something needs escaping. For a"b, the a goes
        // out here, then the escaped quote, and the b after the loop.
        m_Buffer.append(text + run, i - run);
        if (c >= 0x80) {
            m_Buffer.append(kReplacement, 3);
            lossless = false;
        } else if (c == '"' || c == '\\') {
            m_Buffer.push_back('\\');
            m_Buffer.push_back(static_cast<char>(c));
        } else {
            switch (c) {
            case '\b':
                m_Buffer.append("\\b", 2);
                break;
            case '\f':
                m_Buffer.append("\\f", 2);
                break;
            case '\n':
                m_Buffer.append("\\n", 2);
                break;
            case '\r':
                m_Buffer.append("\\r", 2);
                break;
            case '\t':
                m_Buffer.append("\\t", 2);
                break;
            default:
                m_Buffer.append("\\u00", 4);
                m_Buffer.push_back(kHexDigits[c >> 4]);
                m_Buffer.push_back(kHexDigits[c & 0xF]);
            }
        }
        run = ++i;
    }
    m_Buffer.append(text + run, length - run);
    if (m_Buffer.size() >= kFlushAt)
        Flush();
    return lossless;
}

void TextOut::JsonMember(const char* key, const std::string& text) {
    Put('"');
    Append(key);
    Literal("\":\"");
    const bool lossless = JsonText(text.data(), text.size());
    Put('"');
    // The replaced text stays readable, and a second member carries the exact bytes: the key descr
    // is followed by descr_base64.
    if (!lossless) {
        Literal(",\"");
        Append(key);
        Literal("_base64\":\"");
        Base64(text.data(), text.size());
        Put('"');
    }
}

void TextOut::Base64(const char* text, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        m_Buffer.push_back(kBase64Digits[v >> 18]);
        m_Buffer.push_back(kBase64Digits[(v >> 12) & 63]);
        m_Buffer.push_back(kBase64Digits[(v >> 6) & 63]);
        m_Buffer.push_back(kBase64Digits[v & 63]);
    }
    // One or two bytes remain, and the missing bits count as zero: "M" gives TQ== and "Ma" gives
    // TWE=.
    if (i < length) {
        std::uint32_t v = p[i] << 16;
        if (i + 1 < length)
            v |= p[i + 1] << 8;
        m_Buffer.push_back(kBase64Digits[v >> 18]);
        m_Buffer.push_back(kBase64Digits[(v >> 12) & 63]);
        m_Buffer.push_back(i + 1 < length ? kBase64Digits[(v >> 6) & 63] : '=');
        m_Buffer.push_back('=');
    }
    if (m_Buffer.size() >= kFlushAt)
        Flush();
}

// Takes text with or without padding. A false result for a bad digit can leave part of the output
// in bytes, so callers must not use it then.
bool DecodeBase64(const char* text, std::size_t length, std::string& bytes) {
    while (length > 0 && text[length - 1] == '=')
        --length;
    // A single left-over digit carries 6 bits, too few for a byte.
    if (length % 4 == 1)
        return false;
    bytes.clear();
    bytes.reserve(length / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char* digit = static_cast<const char*>(std::memchr(kBase64Digits, text[i], 64));
        if (digit == nullptr || text[i] == '\0')
            return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit - kBase64Digits);
        if (++count == 4) {
            bytes.push_back(static_cast<char>(bits >> 16));
            bytes.push_back(static_cast<char>(bits >> 8));
            bytes.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Three digits hold 18 bits, two bytes and 2 bits to drop; two digits hold 12 bits, one byte
    // and 4 to drop.
    if (count == 3) {
        bytes.push_back(static_cast<char>(bits >> 10));
        bytes.push_back(static_cast<char>(bits >> 2));
    } else if (count == 2) {
        bytes.push_back(static_cast<char>(bits >> 4));
    }
    return true;
}

// Bytes that XML cannot carry are written as a backslash, x and two hex digits, and a backslash
// itself is doubled, so a reader can tell the two apart. Byte 01 becomes \x01, while a text that
// already reads \x01 becomes \\x01.
void TextOut::XmlText(const char* text, std::size_t length, bool attribute) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(p + i, length - i);
            // U+FFFE and U+FFFF are no XML characters either.
            const bool nonCharacter = n == 3 && c == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE;
            // U+FFFE falls through to the escapes byte by byte and comes out as \xef\xbf\xbe.
            if (n != 0 && !nonCharacter) {
                m_Buffer.append(text + i, n);
                i += n;
                continue;
            }
        }
        // Advanced up front, because the cases below go straight on with the next round of the
        // loop.
        ++i;
        switch (c) {
        case '<':
            m_Buffer.append("&lt;", 4);
            continue;
        case '>':
            m_Buffer.append("&gt;", 4);
            continue;
        case '&':
            m_Buffer.append("&amp;", 5);
            continue;
        case '"':
            m_Buffer.append("&quot;", 6);
            continue;
        case '\\':
            m_Buffer.append("\\\\", 2);
            continue;
        case '\t':
        case '\n':
        case '\r':
            // A raw carriage return reaches every XML reader as a line feed
            // (end-of-line handling), so it is always a reference.
            if (attribute || c == '\r') {
                // XML readers turn a raw tab or line feed in an attribute into a space, so there
                // they must be references. In element text they may stay.
                m_Buffer.append(c == '\t'   ? "&#9;"
                                : c == '\n' ? "&#10;"
                                            : "&#13;",
                                c == '\t' ? 4 : 5);
            } else {
                m_Buffer.push_back(static_cast<char>(c));
            }
            continue;
        }
        if (c < 0x20 || c == 0x7F || c >= 0x80) {
            m_Buffer.append("\\x", 2);
            m_Buffer.push_back(kHexDigits[c >> 4]);
            m_Buffer.push_back(kHexDigits[c & 0xF]);
        } else {
            m_Buffer.push_back(static_cast<char>(c));
        }
    }
    if (m_Buffer.size() >= kFlushAt)
        Flush();
}

} // namespace runjournal
