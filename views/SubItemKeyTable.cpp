/*
 * Finds the newest item with a given parent, type and description through a hash table with linear
 * probing. A slot holds just the item's index plus one and its hash; Probe reads the rest of the
 * key from the item. Find returns a spot, made of the slot and the item's index or -1, and
 * InsertAt writes to that spot, so looking up and inserting share one search. A spot must be used
 * before the table changes again, because growing moves the entries.
 */
#include "views/detail/SubItemKeyTable.h"

#include "platform/detail/MemoryAdvice.h"

#include <new>

namespace {

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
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
    // FNV-1a over the folded text.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Must fold the same letters as EqualIgnoringCase, or texts that compare equal could hash
    // differently and not be found.
    for (const char* p = descr; *p != '\0'; ++p)
        h = (h ^ LowerAscii(static_cast<unsigned char>(*p))) * 0x100000001b3ull;
    return h;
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

void SubItemKeyTable::Reserve(std::size_t entries) {
    std::size_t slotCount = kFirstSlotCount;
    // For 100 entries this doubles from 16 to 256, since 128 slots take only 96. The table is not
    // made smaller.
    while (!Roomy(entries, slotCount))
        slotCount *= 2;
    if (slotCount > m_SlotCount)
        Rehash(slotCount);
}

std::size_t SubItemKeyTable::Probe(const ItemArray& items, std::int32_t parentIdx,
                                   std::int32_t type, const char* descr, std::uint32_t hash) const {
    // The mask works only for a power of two above zero; Find turns the empty table away first.
    const std::size_t mask = m_SlotCount - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_Slots[i];
        if (slot.idxPlus1 == 0)
            return i;
        if (slot.hash != hash)
            continue;
        const LogItem& item = items[slot.idxPlus1 - 1];
        if (LogItemAccess::ParentIdx(item) == parentIdx && item.GetType() == type &&
            EqualIgnoringCase(item.GetDescr().c_str(), descr))
            return i;
    }
}

SubItemKeyTable::Spot SubItemKeyTable::Find(const ItemArray& items, std::int32_t parentIdx,
                                            std::int32_t type, const char* descr,
                                            std::uint32_t hash) const {
    if (m_SlotCount == 0)
        return {0, -1};
    const std::size_t slot = Probe(items, parentIdx, type, descr, hash);
    // An empty slot holds 0 and so gives -1.
    return {slot, static_cast<std::int32_t>(m_Slots[slot].idxPlus1) - 1};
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

void SubItemKeyTable::Insert(const ItemArray& items, std::int32_t idx) {
    const LogItem& item = items[static_cast<std::size_t>(idx)];
    const char* descr = item.GetDescr().c_str();
    const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
    const std::uint32_t hash = Hash(parentIdx, item.GetType(), TextHash(descr));
    InsertAt(Find(items, parentIdx, item.GetType(), descr, hash), idx, hash);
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
