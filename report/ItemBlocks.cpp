// The blocks of a report's items (report/detail/ItemBlocks.h).
#include "report/detail/ItemBlocks.h"

#include "platform/detail/MemoryAdvice.h"
#include "report/RunJournal.h"

#include <cstddef>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

namespace runjournal {

namespace {

// Blocks given back by reports that ended, kept for the next report's, so
// that a process logging one job after another writes its items into
// memory it has touched already, as the heap would give it back for other
// arrays: at most one block of each size and kCachedBytes in all,
// process-wide, taken and given back under one mutex (at most 26 times in a
// report's life). The mutex and the table are constant-initialised and
// trivially destroyed, so that a report destroyed after the library's
// statics (a host's static report) still finds them: it then frees its
// blocks straight away. Under AddressSanitizer nothing is kept, so that a
// use of an item after its report has ended is still caught.
const std::uint64_t kCachedBytes = std::uint64_t(64) << 20;

#if defined(__SANITIZE_ADDRESS__)
const bool kCacheBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kCacheBlocks = false;
#else
const bool kCacheBlocks = true;
#endif
#else
const bool kCacheBlocks = true;
#endif

std::mutex g_CacheMutex;
void* g_Cached[itemblocks::kMaxBlocks];
std::uint64_t g_CachedBytes;
bool g_CacheClosed;

// The mapped blocks of other arrays (blockarray::KeepBlock), kept the same
// way beside the item blocks, kCachedBytes in all: two of each size (a
// report's field entries and its spans have blocks of the same sizes).
struct KeptBlock {
    void* start;
    std::size_t bytes;
};
KeptBlock g_Kept[2 * itemblocks::kMaxBlocks];
std::uint64_t g_KeptBytes;

void FreeBlock(unsigned block, void* start) {
    blockarray::FreeBlock(start, static_cast<std::size_t>(itemblocks::BlockBytes(block)),
                          static_cast<std::size_t>(itemblocks::Alignment(block)));
}

void ReleaseLocked() {
    for (unsigned block = 0; block < itemblocks::kMaxBlocks; ++block) {
        if (g_Cached[block] != nullptr)
            FreeBlock(block, g_Cached[block]);
        g_Cached[block] = nullptr;
    }
    g_CachedBytes = 0;
    for (KeptBlock& kept : g_Kept) {
        if (kept.start != nullptr)
            blockarray::FreeBlock(kept.start, kept.bytes, alignof(std::max_align_t));
        kept = KeptBlock{nullptr, 0};
    }
    g_KeptBytes = 0;
}

// Frees what is kept when the library's statics end, and keeps nothing
// from then on.
struct CacheCloser {
    ~CacheCloser() {
        const std::lock_guard<std::mutex> lock(g_CacheMutex);
        g_CacheClosed = true;
        ReleaseLocked();
    }
} g_CacheCloser;

void* TakeCached(unsigned block) {
    if (!kCacheBlocks)
        return nullptr;
    const std::lock_guard<std::mutex> lock(g_CacheMutex);
    void* start = g_Cached[block];
    if (start != nullptr) {
        g_Cached[block] = nullptr;
        g_CachedBytes -= itemblocks::BlockBytes(block);
    }
    return start;
}

bool KeepCached(unsigned block, void* start) {
    if (!kCacheBlocks)
        return false;
    const std::lock_guard<std::mutex> lock(g_CacheMutex);
    if (g_CacheClosed || g_Cached[block] != nullptr ||
        g_CachedBytes + itemblocks::BlockBytes(block) > kCachedBytes)
        return false;
    g_Cached[block] = start;
    g_CachedBytes += itemblocks::BlockBytes(block);
    return true;
}

} // namespace

void* blockarray::TakeKeptBlock(std::size_t bytes) noexcept {
    if (!kCacheBlocks)
        return nullptr;
    const std::lock_guard<std::mutex> lock(g_CacheMutex);
    for (KeptBlock& kept : g_Kept) {
        if (kept.start != nullptr && kept.bytes == bytes) {
            void* start = kept.start;
            kept = KeptBlock{nullptr, 0};
            g_KeptBytes -= bytes;
            return start;
        }
    }
    return nullptr;
}

bool blockarray::KeepBlock(void* block, std::size_t bytes) noexcept {
    if (!kCacheBlocks)
        return false;
    const std::lock_guard<std::mutex> lock(g_CacheMutex);
    if (g_CacheClosed || g_KeptBytes + bytes > kCachedBytes)
        return false;
    KeptBlock* free = nullptr;
    int ofTheSize = 0;
    for (KeptBlock& kept : g_Kept) {
        if (kept.start != nullptr && kept.bytes == bytes)
            ++ofTheSize;
        if (kept.start == nullptr && free == nullptr)
            free = &kept;
    }
    if (free == nullptr || ofTheSize >= 2)
        return false;
    *free = KeptBlock{block, bytes};
    g_KeptBytes += bytes;
    return true;
}

} // namespace runjournal

void RunJournal::ReleaseFreeItemBlocks() noexcept {
    const std::lock_guard<std::mutex> lock(runjournal::g_CacheMutex);
    runjournal::ReleaseLocked();
}

namespace runjournal {

LogItem* BlockLayout<LogItem>::Allocate(unsigned block, std::size_t /*capacity*/) {
    const std::uint64_t bytes = itemblocks::BlockBytes(block);
    const std::uint64_t alignment = itemblocks::Alignment(block);
    if (alignment > std::numeric_limits<std::size_t>::max() / 2)
        throw std::length_error("RunJournal: the next block of items is larger than memory");
    void* start = TakeCached(block);
    if (start == nullptr) {
        start = blockarray::AllocateBlock(static_cast<std::size_t>(bytes),
                                          static_cast<std::size_t>(alignment));
        if (bytes >= itemblocks::kHugePageWorthy)
            AdviseHugePages(start, static_cast<std::size_t>(bytes));
    }
    ::new (start) itemblocks::Header{nullptr};
    return reinterpret_cast<LogItem*>(static_cast<char*>(start) + itemblocks::kHeaderBytes);
}

void BlockLayout<LogItem>::Free(unsigned block, LogItem* first) noexcept {
    void* start = reinterpret_cast<char*>(first) - itemblocks::kHeaderBytes;
    if (!KeepCached(block, start))
        FreeBlock(block, start);
}

} // namespace runjournal
