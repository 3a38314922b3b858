/*
 * Collects export text in a buffer and hands it to a stream in large pieces. The writers below
 * append first and call Flush once the buffer holds kFlushAt bytes or more, so a piece may be
 * larger than that. A failed stream shows as an exception from Flush, while the destructor hands
 * over the rest without testing the state, so a caller tests the stream after the writer is gone.
 */
#include "codec/detail/TextOut.h"

#include "codec/detail/Base64.h"
#include "codec/detail/JsonText.h"
#include "codec/detail/Utf8.h"

#include <ios>

namespace runjournal {

namespace {

const char kHexDigits[] = "0123456789abcdef";

} // namespace

TextOut::TextOut(std::ostream& out) : m_Out(out) {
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
    // Cleared before the state is tested, so that after the throw below the destructor does not
    // write the same bytes again.
    m_Buffer.clear();
    if (!m_Out)
        throw std::ios_base::failure("writing the export failed");
}

void TextOut::UInt(std::uint64_t value) {
    char digits[20];
    int n = 0;
    // Runs at least once, so that 0 gives one digit.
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
        // Negating as unsigned also works for the lowest value, whose magnitude does not fit in
        // int64_t.
        UInt(0 - static_cast<std::uint64_t>(value));
    } else {
        UInt(static_cast<std::uint64_t>(value));
    }
}

// Writes value divided by ten to the power of decimals, without floating point: 1234567 with 3
// decimals gives 1234.567, and -5 gives -0.005. decimals may be 0 to 19, as a larger power
// overflows 64 bits.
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
    // Filled from the right, so that leading zeros are kept: with 3 decimals a fraction of 5
    // becomes 005.
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    Append(digits, static_cast<std::size_t>(decimals));
}

// Writes the low bytes at full width, zeros included: 0x1F with bytes = 2 gives 001f.
void TextOut::Hex(std::uint64_t value, int bytes) {
    for (int shift = bytes * 8 - 4; shift >= 0; shift -= 4)
        m_Buffer.push_back(kHexDigits[(value >> shift) & 0xF]);
    if (m_Buffer.size() >= kFlushAt)
        Flush();
}

bool TextOut::JsonText(const char* text, std::size_t length) {
    const bool lossless = AppendJsonText(m_Buffer, text, length, JsonEscaping::EXPORT);
    if (m_Buffer.size() >= kFlushAt)
        Flush();
    return lossless;
}

// The key goes out unescaped, so it must need no escaping. Text with invalid UTF-8 gets a second
// member that carries its exact bytes.
void TextOut::JsonMember(const char* key, const std::string& text) {
    Put('"');
    Append(key);
    Literal("\":\"");
    const bool lossless = JsonText(text.data(), text.size());
    Put('"');
    if (!lossless) {
        Literal(",\"");
        Append(key);
        Literal("_base64\":\"");
        Base64(text.data(), text.size());
        Put('"');
    }
}

void TextOut::Base64(const char* text, std::size_t length) {
    AppendBase64(m_Buffer, text, length);
    if (m_Buffer.size() >= kFlushAt)
        Flush();
}

// A byte that cannot go out as it is becomes \x and two digits, and a backslash is doubled to keep
// the two apart. In an attribute tabs and line feeds become references, since XML readers turn raw
// ones into spaces.
void TextOut::XmlText(const char* text, std::size_t length, bool attribute) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(p + i, length - i);
            // U+FFFE and U+FFFF are no XML characters either.
            const bool nonCharacter = n == 3 && c == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE;
            if (n != 0 && !nonCharacter) {
                m_Buffer.append(text + i, n);
                i += n;
                continue;
            }
        }
        // Counted here for all the single-byte cases below, whose continue goes on with the while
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
