// BlockArray<T>: a growable array whose elements never move.
//
// A report keeps its items in one; the library's own code reaches the
// members through report/detail/BlockArrayImpl.h, which defines them. Hosts see the
// type only as a member of RunJournal.
//
// Elements live in blocks: block 0 holds 64 elements and every further block
// twice as many as the one before, so that a fixed table of 26 block
// pointers covers every index a report can give, small arrays stay small and
// large blocks can be backed by huge pages. Element i lies in block
// b = floor(log2(i + 64)) - 6, at offset i + 64 - (64 << b). An element is
// built in place in its block and stays there, at the same address, until
// clear(), assignment or destruction: growing allocates the next block and
// moves nothing, so references and pointers to elements stay valid.
//
// How a block is had and given back is the element type's BlockLayout
// (report/detail/BlockArrayImpl.h): plain blocks of elements, except for a
// report's items, whose blocks are aligned and carry a header that tells an
// item its report and index (report/detail/ItemBlocks.h).
#pragma once

#include <cstddef>

namespace runjournal {

template <typename T> class BlockArray {
public:
    BlockArray() noexcept = default;
    // Copies every element, in order, into blocks of its own. Strong
    // guarantee: a failing copy leaves nothing behind.
    BlockArray(const BlockArray& other);
    BlockArray& operator=(const BlockArray& other);
    BlockArray(BlockArray&& other) noexcept;
    BlockArray& operator=(BlockArray&& other) noexcept;
    ~BlockArray();
    void swap(BlockArray& other) noexcept;

    std::size_t size() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    // Element i, 0 <= i < size().
    T& operator[](std::size_t i) noexcept;
    const T& operator[](std::size_t i) const noexcept;

    // Builds a new last element in place from `args`. Strong guarantee: when
    // the block cannot be had or the constructor throws, nothing changes.
    // Throws std::length_error when the array holds the most elements it can.
    template <typename... Args> T& emplace_back(Args&&... args);
    // The same for a constructor only `build` may call: build(slot) builds
    // the element at `slot` with placement new and returns it.
    template <typename Build> T& EmplaceBackWith(Build&& build);
    // Destroys the last element; its block stays for the next one.
    void pop_back() noexcept;
    // Destroys every element and frees every block.
    void clear() noexcept;
    // Destroys every element and keeps the blocks, so that the elements
    // built next go into memory that is already there.
    void ClearKeepingBlocks() noexcept;

    // The index of the element at `element`, or size() for an address that
    // holds no element of this array (compared as addresses, never read).
    std::size_t PositionOf(const T* element) const noexcept;

    // Calls visit(element) for the elements first, first + 1, ... in order,
    // block by block, for as long as it returns true; gives the index of the
    // element it returned false for, or size() when it never did.
    template <typename Visit> std::size_t VisitFrom(std::size_t first, Visit&& visit);
    template <typename Visit> std::size_t VisitFrom(std::size_t first, Visit&& visit) const;

    static constexpr unsigned kFirstShift = 6;
    static constexpr std::size_t kFirstBlock = std::size_t(1) << kFirstShift;
    static constexpr unsigned kMaxBlocks = 26; // 64 * (2^26 - 1) elements

private:
    template <typename Self, typename Visit>
    static std::size_t VisitFromIn(Self& self, std::size_t first, Visit& visit);

    T* m_Blocks[kMaxBlocks] = {};
    std::size_t m_Size = 0;
};

} // namespace runjournal
