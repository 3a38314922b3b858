// Large blocks of memory: taken from the system directly, and advice to the
// system about them.
#pragma once

#include <cstddef>

// A block of `bytes` (a multiple of the page size or not) mapped from the
// system directly, zero-filled, starting at a multiple of `alignment` (a
// power of two) and of the page size; blocks of 2 MiB or more start on a
// 2 MiB boundary, so that every part of them can be a huge page.
// Throws std::bad_alloc. A block freed with UnmapLargeBlock goes back to the
// system at once: it never enters the allocator's heaps, whose growth in
// small steps (and whose adaptive thresholds, raised by the free of a large
// block) would otherwise make every later allocation of small texts on
// other threads grow a heap a page at a time.
void* MapLargeBlock(std::size_t bytes, std::size_t alignment);
void UnmapLargeBlock(void* block, std::size_t bytes) noexcept;

// Asks for the whole 2 MiB pages inside [begin, begin + bytes) to be backed
// by huge pages where the system grants them, so that a large array is
// faulted in once per 2 MiB instead of once per 4 KiB. Advice only: nothing
// changes for the caller, and nothing happens where huge pages are off.
void AdviseHugePages(const void* begin, std::size_t bytes);
