// The bytes of journal files, for tests that read and change them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

using Bytes = std::string;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The little-endian integer of `bytes` bytes at `at`.
inline std::uint64_t UAt(const Bytes& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

inline std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(UAt(b, at, 4));
}
