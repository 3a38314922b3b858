// How a report's items are laid out in the blocks of its item array, and
// what an item derives from the block it lives in (internal).
//
// A block of items starts on a multiple of a power of two at least its own
// size, so that the block an item lives in is its address with the
// low bits cleared, given the block's number, which the item keeps in its
// m_Where byte. A block is:
//
//   [ header: the report, 64 bytes ][ 64 << b items ][ one time base per 64 items ]
//
// From it an item derives its report (the header) and its index (its place
// in the block plus the items of the blocks before): neither is stored in
// the item. Its times are stored in the item's 8-byte slot, relative to the
// base of its group of 64 items (the begin of the group's first item): the
// begin's offset in nanoseconds and the duration, 32 bits each. Times that
// do not fit (a begin more than 4.29 s after its group's base or before it,
// a duration of 4.29 s or more) are kept in the report's ItemExtras, as are
// type, status and saved values outside -127 .. 127.
//
// The root keeps its report in its slot; a detached item (a copy, an item
// of no report) keeps either its index alone, tagged with the low bit (no
// report, every value narrow), or a Detached record that holds its report,
// its index and its full values.
#pragma once

#include "report/ItemTimes.h"
#include "report/LogItem.h"
#include "report/detail/BlockArrayImpl.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace runjournal::itemblocks {

constexpr std::size_t kHeaderBytes = 64;
constexpr unsigned kGroupShift = 6; // 64 items share a time base
constexpr unsigned kFirstShift = 6; // block b holds 64 << b items
constexpr unsigned kMaxBlocks = 26;

struct Header {
    RunJournal* report;
};

// Blocks of at least this many bytes are offered huge pages. A block starts
// on a multiple of its alignment, so a block of 2 MiB or more holds a whole
// huge page from its start; with 4 MiB, as for other arrays, the block of
// 64K items (3.6 MB) missed it and was faulted in 4 KiB at a time.
const std::size_t kHugePageWorthy = std::size_t(2) << 20;

constexpr std::uint64_t ItemsIn(unsigned block) {
    return std::uint64_t(1) << (kFirstShift + block);
}
constexpr std::uint64_t TrailerOffset(unsigned block) {
    return kHeaderBytes + ItemsIn(block) * sizeof(LogItem);
}
constexpr std::uint64_t BlockBytes(unsigned block) {
    return TrailerOffset(block) + (ItemsIn(block) >> kGroupShift) * sizeof(std::int64_t);
}
// A power of two at least as large as the first block; as every block is at
// most twice the one before, the same power times 2^b covers block b.
constexpr std::uint64_t FirstAlignment() {
    std::uint64_t p = 1;
    while (p < BlockBytes(0))
        p <<= 1;
    return p;
}
constexpr std::uint64_t Alignment(unsigned block) {
    return FirstAlignment() << block;
}
static_assert(BlockBytes(kMaxBlocks - 1) <= Alignment(kMaxBlocks - 1),
              "a block fits its alignment");
// The index of the first item of `block`.
constexpr std::uint64_t FirstIndex(unsigned block) {
    return ItemsIn(block) - ItemsIn(0);
}

inline char* BlockOf(const void* item, unsigned block) {
    const auto at = reinterpret_cast<std::uintptr_t>(item);
    return reinterpret_cast<char*>(at & ~static_cast<std::uintptr_t>(Alignment(block) - 1));
}
inline Header& HeaderOf(const void* item, unsigned block) {
    return *reinterpret_cast<Header*>(BlockOf(item, block));
}
// The position in its block of the item at `item`.
inline std::size_t PlaceInBlock(const void* item, unsigned block) {
    return static_cast<std::size_t>(reinterpret_cast<const char*>(item) - BlockOf(item, block) -
                                    kHeaderBytes) /
           sizeof(LogItem);
}
// The time base of the group of the item at `item`.
inline std::int64_t& TimeBaseOf(const void* item, unsigned block) {
    return reinterpret_cast<std::int64_t*>(
        BlockOf(item, block) + TrailerOffset(block))[PlaceInBlock(item, block) >> kGroupShift];
}

// The slot's encoding of an item's times.
constexpr std::uint32_t kEscaped = 0xFFFFFFFFu; // begin: the times are in ItemExtras
constexpr std::uint32_t kOpen = 0xFFFFFFFFu;    // duration: the item has not ended

// The slot for `times` against `base`, or false when they do not fit.
inline bool EncodeTimes(ItemTimes times, std::int64_t base, std::uint64_t& slot) {
    const std::uint64_t offset =
        static_cast<std::uint64_t>(times.begin_ns) - static_cast<std::uint64_t>(base);
    if (times.begin_ns < base || offset >= kEscaped)
        return false;
    std::uint64_t duration = kOpen;
    if (times.end_ns != -1) {
        const std::uint64_t d =
            static_cast<std::uint64_t>(times.end_ns) - static_cast<std::uint64_t>(times.begin_ns);
        if (times.end_ns < times.begin_ns || d >= kOpen)
            return false;
        duration = d;
    }
    slot = offset | duration << 32;
    return true;
}
inline ItemTimes DecodeTimes(std::uint64_t slot, std::int64_t base) {
    const std::int64_t begin = base + static_cast<std::int64_t>(slot & 0xFFFFFFFFu);
    const std::uint32_t duration = static_cast<std::uint32_t>(slot >> 32);
    return {begin, duration == kOpen ? -1 : begin + static_cast<std::int64_t>(duration)};
}
inline bool IsEscaped(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot) == kEscaped;
}
constexpr std::uint64_t kEscapedSlot = kEscaped;

// Ends at `end` the item whose times `slot` holds against `base`, in place;
// false when they are escaped or the duration does not fit.
inline bool CloseInSlot(std::uint64_t& slot, std::int64_t base, std::int64_t end) {
    if (IsEscaped(slot))
        return false;
    const std::int64_t begin = base + static_cast<std::int64_t>(slot & 0xFFFFFFFFu);
    const std::uint64_t duration =
        static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(begin);
    if (end < begin || duration >= kOpen)
        return false;
    slot = (slot & 0xFFFFFFFFu) | duration << 32;
    return true;
}
// Marks the times in `slot` as not ended, in place; false when escaped.
inline bool OpenInSlot(std::uint64_t& slot) {
    if (IsEscaped(slot))
        return false;
    slot |= static_cast<std::uint64_t>(kOpen) << 32;
    return true;
}

// What a detached item keeps beside itself.
struct Detached {
    RunJournal* report;
    std::int32_t idx;
    std::int32_t type;
    std::int32_t status;
    std::int32_t saved;
};

// The full values of an item whose type, status or saved state is wide.
struct WideValues {
    std::int32_t type;
    std::int32_t status;
    std::int32_t saved;
};

// What a report keeps of its items beside the blocks: the rare values that
// do not fit an item.
struct ItemExtras {
    std::unordered_map<std::int32_t, ItemTimes> times;
    std::unordered_map<std::int32_t, WideValues> wide;
};

} // namespace runjournal::itemblocks

namespace runjournal {

// The blocks of a report's items: aligned, with their header and time bases
// (report/ItemBlocks.cpp).
template <> struct BlockLayout<LogItem> {
    static LogItem* Allocate(unsigned block, std::size_t capacity);
    static void Free(unsigned block, LogItem* first) noexcept;
};

} // namespace runjournal
