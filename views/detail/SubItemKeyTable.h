// SubItemKeyTable: the newest sub-item of every item of one report for each
// type and description, where descriptions compare without regard to the case
// of ASCII letters, up to their first zero byte.
//
// An open-addressing hash table of item indices: an entry's key is read from
// the item it names (parent index, type, description), so the table holds no
// text of its own. The items' keys must not change while the table is used.
// A look-up gives the slot where it stopped, so that a key that was missing
// is inserted there without hashing or probing again; a table reserved for
// the items it will hold never grows. Not installed.
#pragma once

#include "report/detail/LogItemAccess.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

class SubItemKeyTable {
public:
    // Whether two descriptions are equal without regard to the case of ASCII
    // letters, up to their first zero byte.
    static bool EqualIgnoringCase(const char* a, const char* b);
    // The hash of a description, folded to lower case, up to its first zero
    // byte; and the hash of a whole key (parentIdx, type, descr) from it.
    static std::uint64_t TextHash(const char* descr);
    static std::uint32_t Hash(std::int32_t parentIdx, std::int32_t type, std::uint64_t textHash);

    // Makes room for `entries` entries in all, so that inserting up to that
    // many never grows the table.
    void Reserve(std::size_t entries);

    // Where a look-up stopped: the newest item with the key (idx), or -1 and
    // the empty slot where that key goes.
    struct Spot {
        std::size_t slot;
        std::int32_t idx;
    };
    // Looks the key up; `hash` is its Hash. An empty table gives no slot.
    Spot Find(const ItemArray& items, std::int32_t parentIdx, std::int32_t type, const char* descr,
              std::uint32_t hash) const;
    // Records items[idx] as the newest item with its key, whose look-up gave
    // `spot` with nothing inserted since; `hash` is the key's Hash.
    void InsertAt(const Spot& spot, std::int32_t idx, std::uint32_t hash);
    // Records items[idx] as the newest item with its key.
    void Insert(const ItemArray& items, std::int32_t idx);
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
    std::size_t Probe(const ItemArray& items, std::int32_t parentIdx, std::int32_t type,
                      const char* descr, std::uint32_t hash) const;
    void Rehash(std::size_t slotCount);

    std::unique_ptr<Slot[], Free> m_Slots; // a power of two of them, at most 3/4 used
    std::size_t m_SlotCount = 0;
    std::size_t m_Used = 0;
};
