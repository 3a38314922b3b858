#include "views/detail/SubItemKeyTable.h"

#include "platform/detail/MemoryAdvice.h"

#include <cstring>
#include <new>

namespace {

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The eight bytes of `word` with the ASCII capitals A to Z made small, all
// at once: bit 7 of a byte of `upper` is set where the byte lies in 'A' ..
// 'Z' (its low seven bits at least 'A' and not above 'Z', its bit 7 clear).
std::uint64_t FoldedAscii(std::uint64_t word) {
    const std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t high = ones * 0x80;
    const std::uint64_t low7 = word & ~high;
    const std::uint64_t atLeastA = low7 + ones * (0x80 - 'A');
    const std::uint64_t aboveZ = low7 + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = (atLeastA ^ aboveZ) & ~word & high;
    return word | upper >> 2; // 0x80 >> 2 is the bit that makes a capital small
}

const std::size_t kFirstSlotCount = 16;

// At most three quarters of the slots are used: look-ups land anywhere in
// the table, so a smaller one misses the caches less often, and linear
// probing still stops after a few slots.
bool Roomy(std::size_t entries, std::size_t slotCount) {
    // 12 entries fit into 16 slots, as 48 <= 48, but 13 need 32. Some slot thus stays empty, which
    // is what ends a search in Probe.
    return 4 * entries <= 3 * slotCount;
}

} // namespace

bool SubItemKeyTable::EqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char x = LowerAscii(static_cast<unsigned char>(*a));
        if (x != LowerAscii(static_cast<unsigned char>(*b)))
            return false;
        if (x == 0)
            return true;
    }
}

std::uint64_t SubItemKeyTable::TextHash(const char* descr) {
    // Eight bytes at a time, each folded to lower case, mixed by multiplying.
    const std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    const std::size_t length = std::strlen(descr);
    std::size_t left = length;
    std::uint64_t h = length * kMultiplier;
    auto mix = [&](std::uint64_t word) {
        h = (h ^ FoldedAscii(word)) * kMultiplier;
        h ^= h >> 29;
    };
    for (; left >= 8; left -= 8, descr += 8) {
        std::uint64_t word;
        std::memcpy(&word, descr, 8);
        mix(word);
    }
    if (left != 0) {
        // The last bytes, in the low bytes of a word with zero above them:
        // read as the word that ends with them where the text has eight
        // bytes before its end, else byte by byte, so that no byte past the
        // text is read and no word is put together in memory.
        std::uint64_t word = 0;
        if (length >= 8) {
            std::memcpy(&word, descr + left - 8, 8);
            word >>= 8 * (8 - left);
        } else {
            for (std::size_t i = 0; i < left; ++i)
                word |= std::uint64_t(static_cast<unsigned char>(descr[i])) << 8 * i;
        }
        mix(word);
    }
    return h ^ (h >> 32);
}

std::uint32_t SubItemKeyTable::Hash(std::int32_t parentIdx, std::int32_t type,
                                    std::uint64_t textHash) {
    std::uint64_t h = textHash;
    // The parent takes the upper half and the type the lower. The cast to uint32_t keeps a
    // negative type from spreading its sign bits over the parent.
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(parentIdx)) << 32 |
         static_cast<std::uint32_t>(type);
    h *= 0x9e3779b97f4a7c15ull;
    // A multiplication carries low bits upwards, so the upper half is the better mixed one.
    return static_cast<std::uint32_t>(h >> 32);
}

void SubItemKeyTable::InsertAt(const Spot& spot, std::int32_t idx, std::uint32_t hash) {
    if (m_SlotCount == 0) {
        // An empty table gave no slot: look again once there is room.
        Rehash(kFirstSlotCount);
        const std::size_t mask = m_SlotCount - 1;
        std::size_t i = hash & mask;
        while (m_Slots[i].idxPlus1 != 0)
            i = (i + 1) & mask;
        m_Slots[i] = {static_cast<std::uint32_t>(idx) + 1, hash};
        ++m_Used;
        return;
    }
    Slot& slot = m_Slots[spot.slot];
    // A slot already in use holds an older item with the same key, which is replaced and not
    // counted again.
    if (slot.idxPlus1 == 0)
        ++m_Used;
    slot = {static_cast<std::uint32_t>(idx) + 1, hash};
    if (!Roomy(m_Used, m_SlotCount))
        Rehash(2 * m_SlotCount);
}

void SubItemKeyTable::Rehash(std::size_t slotCount) {
    // Zeroed by the system for a large table: slots untouched stay unwritten.
    // Look-ups land anywhere in it, so a large one is offered huge pages,
    // which spare most of the address translations that would miss.
    std::unique_ptr<Slot[], Free> slots(static_cast<Slot*>(std::calloc(slotCount, sizeof(Slot))));
    // Thrown before a member changes, so the old table remains usable.
    if (!slots)
        throw std::bad_alloc();
    AdviseHugePages(slots.get(), slotCount * sizeof(Slot));
    const std::size_t mask = slotCount - 1;
    // The keys are distinct and the hashes stored, so entries move without a look at the items.
    for (std::size_t k = 0; k < m_SlotCount; ++k) {
        const Slot& slot = m_Slots[k];
        if (slot.idxPlus1 == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots[i].idxPlus1 != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    m_Slots = std::move(slots);
    m_SlotCount = slotCount;
}
