// SubItemKeyTable: the newest sub-item of every item of one report for each
// type and description, where descriptions compare without regard to the case
// of ASCII letters, up to their first zero byte.
//
// An open-addressing hash table of item indices: an entry's key is read from
// the item it names (parent index, type, description), so the table holds no
// text of its own. The items' keys must not change while the table is used.
// Not installed.
#pragma once

#include "report/LogItemAccess.h"

#include <cstdint>
#include <vector>

class SubItemKeyTable {
public:
    // Whether two descriptions are equal without regard to the case of ASCII
    // letters, up to their first zero byte.
    static bool EqualIgnoringCase(const char* a, const char* b);
    // The hash of the key (parentIdx, type, descr).
    static std::uint32_t Hash(std::int32_t parentIdx, std::int32_t type, const char* descr);

    // The newest item of `items` with the key, or -1. `hash` is its Hash.
    std::int32_t Find(const ItemArray& items, std::int32_t parentIdx, std::int32_t type,
                      const char* descr, std::uint32_t hash) const;
    // Records items[idx] as the newest item with its key.
    void Insert(const ItemArray& items, std::int32_t idx);

private:
    struct Slot {
        std::int32_t idx = -1; // -1: empty
        std::uint32_t hash = 0;
    };
    std::size_t Probe(const ItemArray& items, std::int32_t parentIdx, std::int32_t type,
                      const char* descr, std::uint32_t hash) const;
    void Grow();

    std::vector<Slot> m_Slots; // a power of two in size, at most half used
    std::size_t m_Used = 0;
};
