// The fields of a report's items (internal): kept beside the items, by item
// index, only for the items that have any.
//
// Every field is an entry of one BlockArray (its entries never move when it
// grows, so growing faults in each page once and copies nothing), an item's
// fields side by side in the order their keys were first set; m_SpanOf,
// indexed by the item's index + 1 (the root at 0), says where they are.
// Setting a field on the item that got the last new key (the common case:
// fields set on the item just added) appends one entry, with no look-up and
// no allocation of its own; an item that gets a new key after another item
// did moves its fields to the end first, and the entries are compacted when
// the holes that leaves outnumber the fields. m_SpanOf reaches only as far
// as the highest index with fields.
#pragma once

#include "report/BlockArray.h"
#include "report/Fields.h"
#include "report/detail/BlockArrayImpl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace runjournal::detail {

using FieldEntries = BlockArray<Field>;

// An item's fields: a view into the table, valid until the table changes.
class FieldRange {
public:
    class Iterator {
    public:
        Iterator(const FieldEntries* entries, std::size_t at) : m_Entries(entries), m_At(at) {}
        const Field& operator*() const { return (*m_Entries)[m_At]; }
        const Field* operator->() const { return &(*m_Entries)[m_At]; }
        Iterator& operator++() {
            ++m_At;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        const FieldEntries* m_Entries;
        std::size_t m_At;
    };

    FieldRange() = default;
    FieldRange(const FieldEntries& entries, std::size_t first, std::size_t count)
        : m_Entries(&entries), m_First(first), m_Count(count) {}
    Iterator begin() const { return Iterator(m_Entries, m_First); }
    Iterator end() const { return Iterator(m_Entries, m_First + m_Count); }
    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // The fields as a list of their own.
    Fields Copy() const {
        Fields fields;
        fields.reserve(m_Count);
        for (const Field& field : *this)
            fields.push_back(field);
        return fields;
    }

private:
    const FieldEntries* m_Entries = nullptr;
    std::size_t m_First = 0, m_Count = 0;
};

class FieldTable {
public:
    // Sets `key` of item `idx`: a key set before keeps its place. Gives the
    // field as stored.
    const Field& Set(std::int32_t idx, std::string_view key, FieldValue&& value) {
        Span& span = SpanOf(idx);
        for (std::uint32_t i = span.first; i < span.first + span.count; ++i) {
            if (m_Entries[i].key == key) {
                m_Entries[i].value = std::move(value);
                return m_Entries[i];
            }
        }
        Field field{std::string(key), std::move(value)};
        MakeLast(span);
        const Field& stored = m_Entries.emplace_back(std::move(field)); // strong guarantee
        ++span.count;
        return stored;
    }
    // Sets every field of `fields` on item `idx`, in their order, as Set
    // would one by one.
    void SetAll(std::int32_t idx, Fields&& fields) {
        Span& span = SpanOf(idx);
        if (span.count != 0 || !KeysAreUnique(fields)) {
            for (Field& field : fields)
                Set(idx, field.key, std::move(field.value));
            return;
        }
        MakeLast(span);
        for (Field& field : fields) {
            m_Entries.emplace_back(std::move(field)); // strong guarantee: counted one by one
            ++span.count;
        }
    }
    // Item `idx`'s fields; empty when it has none.
    FieldRange Find(std::int32_t idx) const {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        if (at >= m_SpanOf.size() || m_SpanOf[at].count == 0)
            return FieldRange();
        return FieldRange(m_Entries, m_SpanOf[at].first, m_SpanOf[at].count);
    }
    bool Empty() const { return m_Entries.size() == m_Holes; }
    // Calls `visit(idx, fields)` for every item that has fields, by index.
    template <typename Visit> void ForEach(Visit&& visit) const {
        for (std::size_t at = 0; at < m_SpanOf.size(); ++at) {
            if (m_SpanOf[at].count != 0)
                visit(static_cast<std::int32_t>(at) - 1,
                      FieldRange(m_Entries, m_SpanOf[at].first, m_SpanOf[at].count));
        }
    }
    // Forgets every item's fields but the root's, which stay as its
    // description does.
    void ClearItems() {
        FieldTable kept;
        if (!m_SpanOf.empty() && m_SpanOf[0].count != 0) {
            const Span root = m_SpanOf[0];
            for (std::uint32_t i = root.first; i < root.first + root.count; ++i)
                kept.m_Entries.emplace_back(std::move(m_Entries[i]));
            kept.m_SpanOf.push_back(Span{0, root.count});
        }
        *this = std::move(kept);
    }

private:
    struct Span {
        std::uint32_t first = 0, count = 0;
    };

    // Item `idx`'s span; an empty one at the end when it has no fields.
    Span& SpanOf(std::int32_t idx) {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        if (at >= m_SpanOf.size())
            m_SpanOf.resize(at + 1); // grows by doubling: amortised
        Span& span = m_SpanOf[at];
        if (span.count == 0)
            span.first = static_cast<std::uint32_t>(m_Entries.size());
        return span;
    }

    // Moves the span's entries to the end unless they are there already, so
    // that the next entry appended joins them. Strong guarantee.
    void MakeLast(Span& span) {
        if (span.first + span.count == m_Entries.size())
            return;
        if (m_Holes + span.count > m_Entries.size() / 2 + 16) {
            Compact();
            if (span.first + span.count == m_Entries.size())
                return;
        }
        const std::uint32_t first = static_cast<std::uint32_t>(m_Entries.size());
        std::uint32_t moved = 0;
        try {
            for (; moved < span.count; ++moved)
                m_Entries.emplace_back(std::move(m_Entries[span.first + moved]));
        } catch (...) {
            while (moved-- > 0) { // moves of fields cannot throw: put them back
                m_Entries[span.first + moved] = std::move(m_Entries[first + moved]);
                m_Entries.pop_back();
            }
            throw;
        }
        m_Holes += span.count;
        span.first = first;
    }

    // Drops the holes; the spans keep their order of index. Strong
    // guarantee: the entries are copied first, the spans changed after.
    void Compact() {
        FieldEntries entries;
        for (const Span& span : m_SpanOf)
            for (std::uint32_t i = span.first; i < span.first + span.count; ++i)
                entries.emplace_back(m_Entries[i]);
        std::uint32_t first = 0;
        for (Span& span : m_SpanOf) {
            if (span.count == 0)
                continue;
            span.first = first;
            first += span.count;
        }
        m_Entries = std::move(entries);
        m_Holes = 0;
    }

    static bool KeysAreUnique(const Fields& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (fields[i].key == fields[j].key)
                    return false;
        return true;
    }

    FieldEntries m_Entries;
    std::vector<Span> m_SpanOf; // by index + 1
    std::size_t m_Holes = 0;    // entries left behind by a move to the end
};

} // namespace runjournal::detail
