// Variable-length integers: unsigned LEB128 (7 bits a byte, low bits first,
// the high bit set on every byte but the last) for the journal's records, a
// text form of the same idea for the viewer's rows, and zigzag for signed
// values (0, -1, 1, -2 ... become 0, 1, 2, 3 ...). Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace runjournal {

// Largest bytes an encoded 64-bit integer takes.
constexpr std::size_t kMaxVarint = 10;

// Writes `value` at `at` (room for kMaxVarint bytes); the end of what it wrote.
inline char* PutVarint(char* at, std::uint64_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
}

inline void AppendVarint(std::string& out, std::uint64_t value) {
    char bytes[kMaxVarint];
    out.append(bytes, static_cast<std::size_t>(PutVarint(bytes, value) - bytes));
}

// Reads a varint from [at, end) and moves `at` past it; false when the bytes
// end before it does or it does not fit in 64 bits.
inline bool GetVarint(const char*& at, const char* end, std::uint64_t& value) {
    std::uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at == end)
            return false;
        const auto byte = static_cast<std::uint8_t>(*at++);
        if (shift == 63 && byte > 1)
            return false; // more than 64 bits
        result |= std::uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            value = result;
            return true;
        }
    }
    return false;
}

inline std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
inline std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

// An unsigned number of up to 65 bits (bit 64 in `high`, 0 or 1): the zigzag
// code of the difference of two 64-bit values needs them all.
struct Wide {
    std::uint64_t low;
    std::uint32_t high;
};

// The zigzag code of a - b, exact for any two values.
inline Wide ZigZagDifference(std::int64_t a, std::int64_t b) {
    if (a >= b) {
        const std::uint64_t m = static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
        return {m << 1, static_cast<std::uint32_t>(m >> 63)}; // 2m
    }
    const std::uint64_t k = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) - 1;
    return {(k << 1) | 1, static_cast<std::uint32_t>(k >> 63)}; // 2(k + 1) - 1
}

inline Wide Incremented(Wide value) {
    return {value.low + 1, value.high + (value.low == ~std::uint64_t(0) ? 1u : 0u)};
}

// Appends `value` as text: groups of five bits, least significant first, one
// character each, 63 + the group, plus 32 when more groups follow (so only
// '?' to '~', never '<': the text may stand inside an HTML <script>).
inline void AppendTextVarint(std::string& out, Wide value) {
    while (value.high != 0 || value.low >= 32) {
        out += static_cast<char>(63 + 32 + static_cast<unsigned>(value.low & 31));
        value = {(value.low >> 5) | (std::uint64_t(value.high) << 59), 0};
    }
    out += static_cast<char>(63 + static_cast<unsigned>(value.low));
}
inline void AppendTextVarint(std::string& out, std::uint64_t value) {
    AppendTextVarint(out, Wide{value, 0});
}

} // namespace runjournal
