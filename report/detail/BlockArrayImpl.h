// The members of BlockArray (include/runjournal/report/BlockArray.h), for the
// library's own code; not installed. A file that uses a BlockArray of a new
// element type includes this header.
#pragma once

#include "platform/detail/MemoryAdvice.h"
#include "report/BlockArray.h"

class LogItem;

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace runjournal {

namespace blockarray {

// Which block holds element i, and where in it.
struct Place {
    unsigned block;
    std::size_t offset;
};

// Adding the first block's size makes the highest set bit of j select the block and the remaining
// bits the offset. With a shift of 3, index 10 gives j = 18, so log2 = 4, block 1, offset 2. The
// sum is nonzero for every valid index, which __builtin_clzll requires.
template <unsigned kFirstShift> inline Place PlaceOf(std::size_t i) {
    const std::size_t j = i + (std::size_t(1) << kFirstShift);
    const unsigned log2 =
        static_cast<unsigned>(sizeof(unsigned long long) * 8 - 1) -
        static_cast<unsigned>(__builtin_clzll(static_cast<unsigned long long>(j)));
    return {log2 - kFirstShift, j - (std::size_t(1) << log2)};
}

// Blocks of at least this many bytes are offered huge pages, so that a
// large report is faulted in once per 2 MiB instead of once per 4 KiB; the
// small first blocks of small reports never take a whole huge page.
const std::size_t kHugePageWorthy = std::size_t(4) << 20;

// Blocks of at least this many bytes are mapped from the system directly and
// go back to it when freed. Through the allocator they would raise its
// adaptive threshold when freed (later blocks then come from its heaps), and
// a heap that a large block made grows a page at a time, one mprotect and
// one exclusive lock of the process's memory map each, for the small texts
// that every thread's reports allocate after it.
const std::size_t kMappedFrom = std::size_t(128) << 10;

// A block of `bytes` starting at a multiple of `alignment` (a power of two).
inline void* AllocateBlock(std::size_t bytes, std::size_t alignment) {
    if (bytes >= kMappedFrom)
        return MapLargeBlock(bytes, alignment);
    return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__
               ? ::operator new(bytes, std::align_val_t(alignment))
               : ::operator new(bytes);
}

inline void FreeBlock(void* block, std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes >= kMappedFrom)
        UnmapLargeBlock(block, bytes);
    else if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(block, std::align_val_t(alignment));
    else
        ::operator delete(block);
}

// Mapped blocks (kMappedFrom bytes or more) given back by arrays that ended
// (a report's fields), kept for the next arrays, as item blocks are
// (report/ItemBlocks.cpp): a block of `bytes` kept before, or null.
void* TakeKeptBlock(std::size_t bytes) noexcept;
// Keeps `block`, of `bytes`; false when it is to be freed.
bool KeepBlock(void* block, std::size_t bytes) noexcept;

} // namespace blockarray

// How the blocks of a BlockArray<T> are had and given back: plain blocks of
// elements by default, large ones kept for the next array when freed. Block
// b holds `capacity` elements; Allocate returns its first element, Free
// takes it back.
template <typename T> struct BlockLayout {
    static T* Allocate(unsigned /*block*/, std::size_t capacity) {
        const std::size_t bytes = capacity * sizeof(T);
        if (bytes >= blockarray::kMappedFrom) {
            if (void* kept = blockarray::TakeKeptBlock(bytes))
                return static_cast<T*>(kept);
        }
        T* first = static_cast<T*>(blockarray::AllocateBlock(bytes, alignof(T)));
        if (bytes >= blockarray::kHugePageWorthy)
            AdviseHugePages(first, bytes);
        return first;
    }
    static void Free(unsigned block, T* first) noexcept {
        const std::size_t bytes = (BlockArray<T>::kFirstBlock << block) * sizeof(T);
        if (bytes >= blockarray::kMappedFrom && blockarray::KeepBlock(first, bytes))
            return;
        blockarray::FreeBlock(first, bytes, alignof(T));
    }
};
// A report's items live in blocks of their own layout (report/detail/ItemBlocks.h,
// which every user of a BlockArray<LogItem> includes).
template <> struct BlockLayout<LogItem>;

// Elements are copied into a local array first; if a copy throws, that array's destructor releases
// what was built so far.
template <typename T> BlockArray<T>::BlockArray(const BlockArray& other) {
    BlockArray copy;
    other.VisitFrom(0, [&](const T& element) {
        copy.emplace_back(element);
        return true;
    });
    swap(copy);
}

// The old elements go only after the copy has succeeded, so a throw leaves this array as it was.
template <typename T> BlockArray<T>& BlockArray<T>::operator=(const BlockArray& other) {
    if (this != &other) {
        BlockArray copy(other);
        swap(copy);
    }
    return *this;
}

template <typename T> BlockArray<T>::BlockArray(BlockArray&& other) noexcept {
    swap(other);
}

// Clearing first means the swap hands the source an empty array rather than this array's old
// elements.
template <typename T> BlockArray<T>& BlockArray<T>::operator=(BlockArray&& other) noexcept {
    if (this != &other) {
        clear();
        swap(other);
    }
    return *this;
}

template <typename T> BlockArray<T>::~BlockArray() {
    clear();
}

// Exchanges block pointers only, so elements keep their addresses and no T is moved.
template <typename T> void BlockArray<T>::swap(BlockArray& other) noexcept {
    for (unsigned b = 0; b < kMaxBlocks; ++b)
        std::swap(m_Blocks[b], other.m_Blocks[b]);
    std::swap(m_Size, other.m_Size);
}

template <typename T> T& BlockArray<T>::operator[](std::size_t i) noexcept {
    const blockarray::Place place = blockarray::PlaceOf<kFirstShift>(i);
    return m_Blocks[place.block][place.offset];
}

template <typename T> const T& BlockArray<T>::operator[](std::size_t i) const noexcept {
    const blockarray::Place place = blockarray::PlaceOf<kFirstShift>(i);
    return m_Blocks[place.block][place.offset];
}

template <typename T> template <typename... Args> T& BlockArray<T>::emplace_back(Args&&... args) {
    return EmplaceBackWith([&](void* slot) { return ::new (slot) T(std::forward<Args>(args)...); });
}

template <typename T> template <typename Build> T& BlockArray<T>::EmplaceBackWith(Build&& build) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "blocks take the default alignment");
    const blockarray::Place place = blockarray::PlaceOf<kFirstShift>(m_Size);
    if (place.block >= kMaxBlocks)
        throw std::length_error("BlockArray: the array holds the most elements it can");
    T* block = m_Blocks[place.block];
    if (block != nullptr) {
        T& element = *build(static_cast<void*>(block + place.offset));
        ++m_Size;
        return element;
    }
    const std::size_t capacity = kFirstBlock << place.block;
    if (capacity > static_cast<std::size_t>(-1) / sizeof(T))
        throw std::length_error("BlockArray: the next block is larger than memory");
    block = BlockLayout<T>::Allocate(place.block, capacity);
    try {
        T& element = *build(static_cast<void*>(block + place.offset));
        m_Blocks[place.block] = block;
        ++m_Size;
        return element;
    } catch (...) {
        BlockLayout<T>::Free(place.block, block);
        throw;
    }
}

// The array must not be empty, or m_Size - 1 wraps. The block is kept for the next append.
template <typename T> void BlockArray<T>::pop_back() noexcept {
    (*this)[m_Size - 1].~T();
    --m_Size;
}

// Finds the index from the address alone, block by block, and returns m_Size for a pointer to no
// element. Addresses are compared as integers because ordering pointers into separate allocations
// is unspecified.
template <typename T> std::size_t BlockArray<T>::PositionOf(const T* element) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(element);
    std::size_t start = 0;
    for (unsigned b = 0; b < kMaxBlocks && start < m_Size; ++b) {
        const std::size_t capacity = kFirstBlock << b;
        const auto first = reinterpret_cast<std::uintptr_t>(m_Blocks[b]);
        // The last block may be partly filled; slots past the size do not count as elements.
        const std::size_t used = m_Size - start < capacity ? m_Size - start : capacity;
        // The remainder test rejects an address inside an element.
        if (at >= first && at < first + used * sizeof(T) && (at - first) % sizeof(T) == 0)
            return start + (at - first) / sizeof(T);
        start += capacity;
    }
    return m_Size;
}

// Destroys the elements but keeps the memory, so refilling to the same size allocates nothing.
template <typename T> void BlockArray<T>::ClearKeepingBlocks() noexcept {
    VisitFrom(0, [](T& element) {
        element.~T();
        return true;
    });
    m_Size = 0;
}

template <typename T> void BlockArray<T>::clear() noexcept {
    ClearKeepingBlocks();
    for (unsigned b = 0; b < kMaxBlocks && m_Blocks[b] != nullptr; ++b) {
        BlockLayout<T>::Free(b, m_Blocks[b]);
        m_Blocks[b] = nullptr;
    }
    m_Size = 0;
}

// Shared by the const and non-const VisitFrom, with Self carrying the constness. Returns the index
// of the element at which visit returned false, or the size if none did.
template <typename T>
template <typename Self, typename Visit>
std::size_t BlockArray<T>::VisitFromIn(Self& self, std::size_t first, Visit& visit) {
    if (first >= self.m_Size)
        return self.m_Size;
    blockarray::Place place = blockarray::PlaceOf<kFirstShift>(first);
    std::size_t i = first;
    for (unsigned b = place.block; i < self.m_Size; ++b) {
        // Only the first block visited starts at an offset. With blocks of 8 and 16, starting at
        // index 10 skips 2 slots of block 1 and leaves 14.
        auto* element = self.m_Blocks[b] + (b == place.block ? place.offset : 0);
        std::size_t left = (kFirstBlock << b) - (b == place.block ? place.offset : 0);
        if (left > self.m_Size - i)
            left = self.m_Size - i;
        for (auto* end = element + left; element != end; ++element, ++i) {
            if (!visit(*element))
                return i;
        }
    }
    return i;
}

template <typename T>
template <typename Visit>
std::size_t BlockArray<T>::VisitFrom(std::size_t first, Visit&& visit) {
    return VisitFromIn(*this, first, visit);
}

template <typename T>
template <typename Visit>
std::size_t BlockArray<T>::VisitFrom(std::size_t first, Visit&& visit) const {
    return VisitFromIn(*this, first, visit);
}

} // namespace runjournal
