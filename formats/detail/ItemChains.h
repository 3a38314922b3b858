// ItemChains: lists of item indices in index order, one list per key, kept
// in three arrays (no node per entry). Keys and entries are item indices;
// key -1 stands for the root. Not installed.
#pragma once

#include <cstdint>
#include <vector>

namespace runjournal {

class ItemChains {
public:
    explicit ItemChains(int items)
        : m_Next(static_cast<std::size_t>(items), -1),
          m_Head(static_cast<std::size_t>(items) + 1, -1),
          m_Tail(static_cast<std::size_t>(items) + 1, -1) {}
    // Appends `idx` to the list of `key`; each idx joins one list at most.
    void Append(int key, int idx) {
        std::int32_t& tail = m_Tail[static_cast<std::size_t>(key + 1)];
        if (tail < 0)
            m_Head[static_cast<std::size_t>(key + 1)] = idx;
        else
            m_Next[static_cast<std::size_t>(tail)] = idx;
        tail = idx;
    }
    // The first entry of the list of `key`, or -1.
    int Head(int key) const { return m_Head[static_cast<std::size_t>(key + 1)]; }
    // The entry after `idx` in its list, or -1.
    int Next(int idx) const { return m_Next[static_cast<std::size_t>(idx)]; }

private:
    std::vector<std::int32_t> m_Next, m_Head, m_Tail;
};

} // namespace runjournal
