#include "platform/detail/MemoryAdvice.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// The length of the mapping that holds a block of `bytes`, or 0 when that
// does not fit: whole pages, and whole huge pages from one huge page on.
std::size_t MappedLength(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t unit = bytes >= kHugePage ? kHugePage : page;
    return bytes == 0 || bytes > SIZE_MAX - unit ? 0 : (bytes + unit - 1) / unit * unit;
}

} // namespace

void* MapLargeBlock(std::size_t bytes, std::size_t alignment) {
    const std::size_t length = MappedLength(bytes);
    if (length == 0)
        throw std::bad_alloc();
    if (length >= kHugePage && alignment < kHugePage)
        alignment = kHugePage;
    void* mapped =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    // The system aligns a mapping of whole huge pages to a huge page itself
    // where it can back it with them; elsewhere, or for a larger alignment,
    // the block is mapped again with the alignment's room to spare and cut
    // to start on a boundary.
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    if (start % alignment == 0)
        return mapped;
    munmap(mapped, length);
    if (length > SIZE_MAX - alignment)
        throw std::bad_alloc();
    mapped = mmap(nullptr, length + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                  -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto wide = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t begin = (wide + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    if (begin != wide)
        munmap(mapped, begin - wide);
    if (const std::uintptr_t after = wide + alignment - begin)
        munmap(reinterpret_cast<void*>(begin + length), after);
    return reinterpret_cast<void*>(begin);
}

void UnmapLargeBlock(void* block, std::size_t bytes) noexcept {
    if (block != nullptr)
        munmap(block, MappedLength(bytes));
}

void AdviseHugePages(const void* begin, std::size_t bytes) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    // Rounded inward to whole 2 MiB blocks: a range from 3 to 9 MiB gives 4 to 8.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
