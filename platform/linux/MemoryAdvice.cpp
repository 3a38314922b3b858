/*
 * Asks the kernel to back a memory range with huge pages, a hint whose failure is ignored.
 */
#include "platform/detail/MemoryAdvice.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

const std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

} // namespace

void AdviseHugePages(const void* begin, std::size_t bytes) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    // Rounded inward to whole 2 MiB blocks: a range from 3 to 9 MiB gives 4 to 8.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
