#include "views/SubItemKeyTable.h"

namespace {

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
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

std::uint32_t SubItemKeyTable::Hash(std::int32_t parentIdx, std::int32_t type, const char* descr) {
    // FNV-1a over the folded text, then the parent and the type mixed in.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char* p = descr; *p != '\0'; ++p)
        h = (h ^ LowerAscii(static_cast<unsigned char>(*p))) * 0x100000001b3ull;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(parentIdx)) << 32 |
         static_cast<std::uint32_t>(type);
    h *= 0x9e3779b97f4a7c15ull;
    return static_cast<std::uint32_t>(h >> 32);
}

std::size_t SubItemKeyTable::Probe(const ItemArray& items, std::int32_t parentIdx,
                                   std::int32_t type, const char* descr, std::uint32_t hash) const {
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_Slots[i];
        if (slot.idx < 0)
            return i;
        const LogItem& item = items[slot.idx];
        if (slot.hash == hash && LogItemAccess::ParentIdx(item) == parentIdx &&
            item.GetType() == type && EqualIgnoringCase(item.GetDescr().c_str(), descr))
            return i;
    }
}

std::int32_t SubItemKeyTable::Find(const ItemArray& items, std::int32_t parentIdx,
                                   std::int32_t type, const char* descr, std::uint32_t hash) const {
    if (m_Slots.empty())
        return -1;
    return m_Slots[Probe(items, parentIdx, type, descr, hash)].idx;
}

void SubItemKeyTable::Insert(const ItemArray& items, std::int32_t idx) {
    if (2 * (m_Used + 1) > m_Slots.size())
        Grow();
    const LogItem& item = items[idx];
    const char* descr = item.GetDescr().c_str();
    const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
    const std::uint32_t hash = Hash(parentIdx, item.GetType(), descr);
    Slot& slot = m_Slots[Probe(items, parentIdx, item.GetType(), descr, hash)];
    if (slot.idx < 0)
        ++m_Used;
    slot = {idx, hash};
}

void SubItemKeyTable::Grow() {
    std::vector<Slot> old(m_Slots.empty() ? 16 : 2 * m_Slots.size());
    old.swap(m_Slots);
    const std::size_t mask = m_Slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.idx < 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_Slots[i].idx >= 0)
            i = (i + 1) & mask;
        m_Slots[i] = slot;
    }
}
