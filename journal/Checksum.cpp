// Record checksums: the low 32 bits of xxHash's XXH3, from Debian's
// libxxhash, compiled in.
#include "journal/detail/JournalFormat.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

std::uint32_t journal::Checksum(const void* data, std::size_t bytes) {
    return static_cast<std::uint32_t>(XXH3_64bits(data, bytes));
}
