// The blocks of a report's items (report/detail/ItemBlocks.h).
#include "report/detail/ItemBlocks.h"

#include "platform/detail/MemoryAdvice.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace runjournal {

LogItem* BlockLayout<LogItem>::Allocate(unsigned block, std::size_t /*capacity*/) {
    const std::uint64_t bytes = itemblocks::BlockBytes(block);
    const std::uint64_t alignment = itemblocks::Alignment(block);
    if (alignment > std::numeric_limits<std::size_t>::max() / 2)
        throw std::length_error("RunJournal: the next block of items is larger than memory");
    void* start = blockarray::AllocateBlock(static_cast<std::size_t>(bytes),
                                            static_cast<std::size_t>(alignment));
    if (bytes >= blockarray::kHugePageWorthy)
        AdviseHugePages(start, static_cast<std::size_t>(bytes));
    ::new (start) itemblocks::Header{nullptr};
    return reinterpret_cast<LogItem*>(static_cast<char*>(start) + itemblocks::kHeaderBytes);
}

void BlockLayout<LogItem>::Free(unsigned block, LogItem* first) noexcept {
    blockarray::FreeBlock(reinterpret_cast<char*>(first) - itemblocks::kHeaderBytes,
                          static_cast<std::size_t>(itemblocks::BlockBytes(block)),
                          static_cast<std::size_t>(itemblocks::Alignment(block)));
}

} // namespace runjournal
