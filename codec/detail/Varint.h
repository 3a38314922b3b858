// Variable-length integers: unsigned LEB128 (7 bits a byte, low bits first,
// the high bit set on every byte but the last), and zigzag for signed
// values (0, -1, 1, -2 ... become 0, 1, 2, 3 ...). The journal's records and
// the viewer's row data use them. Not installed.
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

} // namespace runjournal
