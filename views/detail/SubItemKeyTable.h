// SubItemKeyTable: the newest sub-item of items of one report for each type
// and description, where descriptions compare without regard to the case of
// ASCII letters, up to their first zero byte.
//
// An open-addressing hash table of item indices: an entry's key is read from
// the item it names (parent index, type, description), so the table holds no
// text of its own and the caller says whether an item has the key looked up.
// The items' keys must not change while the table is used. A look-up gives
// the slot where it stopped, so that a key that was missing is inserted
// there without hashing or probing again. The table grows as it fills, to
// keep a quarter of its slots empty. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class SubItemKeyTable {
public:
    // Whether two descriptions are equal without regard to the case of ASCII
    // letters, up to their first zero byte.
    static bool EqualIgnoringCase(const char* a, const char* b);
    // The hash of a description, folded to lower case, up to its first zero
    // byte; the hash of a whole key (parentIdx, type, descr) from it; and
    // that of a key among the sub-items of one parent (type, descr).
    static std::uint64_t TextHash(const char* descr);
    static std::uint32_t Hash(std::int32_t parentIdx, std::int32_t type, std::uint64_t textHash);
    static std::uint32_t SiblingHash(std::int32_t type, std::uint64_t textHash) {
        return Hash(-1, type, textHash);
    }

    // Where a look-up stopped: the newest item with the key (idx), or -1 and
    // the empty slot where that key goes.
    struct Spot {
        std::size_t slot;
        std::int32_t idx;
    };
    // Looks up the key whose Hash is `hash`; `hasKey(idx)` tells whether the
    // item with index idx has that key. An empty table gives no slot.
    template <typename HasKey> Spot Find(std::uint32_t hash, HasKey hasKey) const {
        if (m_SlotCount == 0)
            return {0, -1};
        const std::size_t mask = m_SlotCount - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_Slots[i];
            if (slot.idxPlus1 == 0)
                return {i, -1};
            if (slot.hash == hash && hasKey(static_cast<std::int32_t>(slot.idxPlus1) - 1))
                return {i, static_cast<std::int32_t>(slot.idxPlus1) - 1};
        }
    }
    // Records the item with index `idx` as the newest item with its key,
    // whose look-up gave `spot` with nothing inserted since; `hash` is the
    // key's Hash.
    void InsertAt(const Spot& spot, std::int32_t idx, std::uint32_t hash);
    // Starts loading the slot where a look-up of `hash` begins, so that a
    // look-up made a little later finds it in the cache.
    void Prefetch(std::uint32_t hash) const {
        if (m_SlotCount != 0)
            __builtin_prefetch(&m_Slots[hash & (m_SlotCount - 1)]);
    }

private:
    struct Slot {
        std::uint32_t idxPlus1; // 0: empty, so that fresh zero pages are empty slots
        std::uint32_t hash;
    };
    struct Free {
        void operator()(Slot* slots) const noexcept { std::free(slots); }
    };
    void Rehash(std::size_t slotCount);

    std::unique_ptr<Slot[], Free> m_Slots; // a power of two of them, at most 3/4 used
    std::size_t m_SlotCount = 0;
    std::size_t m_Used = 0;
};
