// TextOut: a buffered writer onto a std::ostream for the streamed exports,
// with the encodings they need for descriptions, which are bytes of any kind.
//
// Valid UTF-8 goes out as text. The byte-level helpers below say, for each
// format, what becomes of bytes that are not valid UTF-8 and of control
// bytes. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace runjournal {

class TextOut {
public:
    explicit TextOut(std::ostream& out);
    // Flushes what is buffered; Finish() must have been called for errors
    // to be reported.
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Put(char c) {
        m_Buffer.push_back(c);
        if (m_Buffer.size() >= kFlushAt)
            Flush();
    }
    void Append(const char* text, std::size_t length) {
        m_Buffer.append(text, length);
        if (m_Buffer.size() >= kFlushAt)
            Flush();
    }
    template <std::size_t N> void Literal(const char (&text)[N]) { Append(text, N - 1); }
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void Append(const char* text) { Append(text, std::char_traits<char>::length(text)); }
    void Int(std::int64_t value);
    void UInt(std::uint64_t value);
    // A fixed-point decimal of value / 10^decimals, trailing zeros kept
    // ("12.500" for 12500 with 3 decimals); negative values keep their sign.
    void Fixed(std::int64_t value, int decimals);

    // The bytes as the body of a JSON string (no quotes), escaped as the
    // exchange formats escape them (JsonEscaping::EXPORT). Returns false when
    // a byte was replaced by U+FFFD, that is when the text is not lossless.
    bool JsonText(const char* text, std::size_t length);
    // "key":"text" for a JSON object, and when the text is not valid UTF-8
    // (written with U+FFFD) also "key_base64":"<its exact bytes>".
    void JsonMember(const char* key, const std::string& text);
    // The bytes in standard base64 with padding.
    void Base64(const char* text, std::size_t length);
    // The bytes as XML 1.0 character data or attribute value: markup
    // characters as entities, tab and newline as character references in
    // attributes, carriage return as one everywhere (a raw one reaches every
    // XML reader as a line feed), valid UTF-8 as it stands; every other
    // control byte, and every byte that is not part of a valid UTF-8
    // sequence, as the visible text "\xNN" (a backslash as "\\" so that the
    // two stay apart).
    void XmlText(const char* text, std::size_t length, bool attribute);
    // Lowercase hexadecimal of `bytes` bytes of `value`, most significant first.
    void Hex(std::uint64_t value, int bytes);

    // Writes out everything buffered; throws std::ios_base::failure when the
    // stream has failed.
    void Flush();

private:
    static const std::size_t kFlushAt = 1 << 16;
    std::ostream& m_Out;
    std::string m_Buffer;
};

} // namespace runjournal
