#include "codec/detail/Utf8.h"

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `text[at]`, 0 when the
// bytes there form none (the byte sequences of the Unicode standard's table
// of well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF).
std::size_t SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    const auto tail = [&](std::size_t i) { return InRange(byte(i), 0x80, 0xBF); };
    if (InRange(lead, 0xC2, 0xDF))
        return tail(1) ? 2 : 0;
    if (InRange(lead, 0xE0, 0xEF)) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return InRange(byte(1), low, high) && tail(2) ? 3 : 0;
    }
    if (InRange(lead, 0xF0, 0xF4)) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return InRange(byte(1), low, high) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

} // namespace

std::string CutName(const std::string& name, std::size_t limit) {
    if (name.size() <= limit)
        return name;
    std::size_t wholeWithinLimit = 0;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = SequenceLength(name, at);
        if (length == 0)
            return name.substr(0, limit); // not UTF-8: cut byte-wise
        at += length;
        if (at <= limit)
            wholeWithinLimit = at;
    }
    return name.substr(0, wholeWithinLimit);
}
