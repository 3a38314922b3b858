#include "platform/detail/MemoryAdvice.h"

#include "platform/windows/WindowsApi.h"

#include <cstdint>
#include <new>

// VirtualAlloc hands out 64 KiB-aligned, zero-filled memory of its own; a
// huge page's boundary means nothing without large pages (below). A larger
// alignment takes a reservation with the alignment's room to spare, which is
// released again, and the aligned part of it reserved and committed (another
// thread may take that part in between: then it is tried again).
void* MapLargeBlock(std::size_t bytes, std::size_t alignment) {
    if (bytes == 0 || bytes > SIZE_MAX - alignment)
        throw std::bad_alloc();
    const auto aligned = [alignment](const void* at) {
        return at != nullptr && reinterpret_cast<std::uintptr_t>(at) % alignment == 0;
    };
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    for (int attempt = 0; !aligned(block) && attempt < 8; ++attempt) {
        if (block != nullptr)
            VirtualFree(block, 0, MEM_RELEASE);
        void* range = VirtualAlloc(nullptr, bytes + alignment, MEM_RESERVE, PAGE_NOACCESS);
        if (range == nullptr)
            throw std::bad_alloc();
        const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(range) + alignment - 1) &
                                  ~(std::uintptr_t(alignment) - 1);
        VirtualFree(range, 0, MEM_RELEASE);
        block = VirtualAlloc(reinterpret_cast<void*>(at), bytes, MEM_RESERVE | MEM_COMMIT,
                             PAGE_READWRITE);
    }
    if (block == nullptr)
        throw std::bad_alloc();
    if (reinterpret_cast<std::uintptr_t>(block) % alignment != 0) {
        VirtualFree(block, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    return block;
}

void UnmapLargeBlock(void* block, std::size_t) noexcept {
    if (block != nullptr)
        VirtualFree(block, 0, MEM_RELEASE);
}

// Windows has no advice that turns memory already allocated into large
// pages: those come only from VirtualAlloc with MEM_LARGE_PAGES and the
// SeLockMemoryPrivilege, which a host does not hold. The advice is taken as
// given and changes nothing, as on a Linux system with huge pages off.
void AdviseHugePages(const void*, std::size_t) {}
