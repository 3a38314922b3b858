// The fields of a report's items (internal): kept beside the items, by item
// index, only for the items that have any.
#pragma once

#include "report/Fields.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace runjournal::detail {

class FieldTable {
public:
    // Sets `key` of item `idx`: a key set before keeps its place.
    void Set(std::int32_t idx, std::string_view key, FieldValue&& value) {
        Fields& fields = m_ByItem[idx];
        for (Field& field : fields) {
            if (field.key == key) {
                field.value = std::move(value);
                return;
            }
        }
        fields.push_back(Field{std::string(key), std::move(value)});
    }
    // Item `idx`'s fields; null when it has none.
    const Fields* Find(std::int32_t idx) const {
        const auto found = m_ByItem.find(idx);
        return found == m_ByItem.end() ? nullptr : &found->second;
    }
    bool Empty() const { return m_ByItem.empty(); }
    // Calls `visit(idx, fields)` for every item that has fields, in no order.
    template <typename Visit> void ForEach(Visit&& visit) const {
        for (const auto& [idx, fields] : m_ByItem)
            visit(idx, fields);
    }
    // Forgets every item's fields but the root's, which stay as its
    // description does.
    void ClearItems() {
        for (auto it = m_ByItem.begin(); it != m_ByItem.end();)
            it = it->first == -1 ? std::next(it) : m_ByItem.erase(it);
    }

private:
    std::unordered_map<std::int32_t, Fields> m_ByItem;
};

} // namespace runjournal::detail
