#include "platform/detail/MemoryAdvice.h"

#include "platform/windows/WindowsApi.h"

#include <new>

// VirtualAlloc hands out 64 KiB-aligned, zero-filled memory of its own; a
// huge page's boundary means nothing without large pages (below).
void* MapLargeBlock(std::size_t bytes) {
    void* block = bytes == 0
                      ? nullptr
                      : VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr)
        throw std::bad_alloc();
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
