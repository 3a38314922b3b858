// The fields of a report's items (internal): kept beside the items, by item
// index, only for the items that have any.
//
// A field is stored in 16 bytes: the id of its key in the table's key list
// (each key's name is kept once per report), its kind, and its value, a
// text's being its place in the table's texts. Every field is an entry of
// one BlockArray (its entries never move when it grows, so growing faults in
// each page once and copies nothing), an item's fields side by side in the
// order their keys were first set; m_SpanOf, indexed by the item's index + 1
// (the root at 0), says where they are. Setting a field on the item that got
// the last new key (the common case: fields set on the item just added)
// appends one entry, with no look-up and no allocation of its own; an item
// that gets a new key after another item did moves its fields to the end
// first, and the entries are compacted when the holes that leaves outnumber
// the fields. m_SpanOf, a BlockArray too, reaches only as far as the highest
// index with fields.
#pragma once

#include "report/BlockArray.h"
#include "report/Fields.h"
#include "report/detail/BlockArrayImpl.h"
#include "report/detail/DeferredText.h"
#include "report/detail/MessageSignatures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace runjournal::detail {

// The keys of a report's fields, each named once and known by its id. The
// ids of the keys formatted messages use (report/Format.h) are fixed: every
// key list starts with them.
class FieldKeys {
public:
    static constexpr std::uint32_t kFormat = 0;      // rj.format
    static constexpr std::uint32_t kFormatError = 1; // rj.format_error
    static constexpr std::uint32_t kFirstArg = 2;    // arg0, arg1, ...
    static constexpr std::uint32_t kArgs = 16;

    FieldKeys() {
        Intern(kFormatFieldKey);
        Intern(kFormatErrorFieldKey);
        for (std::uint32_t position = 0; position < kArgs; ++position)
            Intern("arg" + std::to_string(position));
    }

    // The id of `key`, which becomes known if it was not.
    std::uint32_t Intern(std::string_view key) {
        if (m_LastId < m_Names.size() && m_Names[m_LastId] == key)
            return m_LastId; // the same key as the last time: no hashing
        if ((m_Names.size() + 1) * 4 > m_Slots.size() * 3)
            Grow();
        std::size_t slot = SlotOf(key);
        for (; m_Slots[slot] != 0; slot = (slot + 1) & (m_Slots.size() - 1)) {
            if (m_Names[m_Slots[slot] - 1] == key)
                return m_LastId = m_Slots[slot] - 1;
        }
        m_Names.emplace_back(key);
        m_Slots[slot] = static_cast<std::uint32_t>(m_Names.size());
        return m_LastId = static_cast<std::uint32_t>(m_Names.size() - 1);
    }
    // The id of the key arg<position>.
    std::uint32_t ArgKey(std::uint32_t position) {
        return position < kArgs ? kFirstArg + position : Intern("arg" + std::to_string(position));
    }
    std::string_view Name(std::uint32_t id) const { return m_Names[id]; }

private:
    std::size_t SlotOf(std::string_view key) const {
        return std::hash<std::string_view>()(key) & (m_Slots.size() - 1);
    }
    void Grow() {
        std::vector<std::uint32_t> slots(m_Slots.empty() ? 64 : m_Slots.size() * 2, 0);
        m_Slots.swap(slots);
        for (std::uint32_t id = 0; id < m_Names.size(); ++id) {
            std::size_t slot = SlotOf(m_Names[id]);
            while (m_Slots[slot] != 0)
                slot = (slot + 1) & (m_Slots.size() - 1);
            m_Slots[slot] = id + 1;
        }
    }

    std::vector<std::string> m_Names;   // by id
    std::vector<std::uint32_t> m_Slots; // open addressing: id + 1, 0 when free
    std::uint32_t m_LastId = 0;
};

// The texts of a report's text fields, one after another in chunks that
// never move: each as its length (4 bytes), its bytes and a NUL. A text is
// known by its chunk (high 32 bits) and its offset in it (low 32 bits).
class FieldTexts {
public:
    FieldTexts() = default;
    FieldTexts(const FieldTexts& other) : m_Bytes(other.m_Bytes) {
        for (const Chunk& chunk : other.m_Chunks) {
            m_Chunks.push_back(
                Chunk{std::make_unique<char[]>(chunk.capacity), chunk.capacity, chunk.used});
            std::memcpy(m_Chunks.back().bytes.get(), chunk.bytes.get(), chunk.used);
        }
    }
    FieldTexts& operator=(const FieldTexts& other) {
        if (this != &other) {
            FieldTexts copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    FieldTexts(FieldTexts&&) noexcept = default;
    FieldTexts& operator=(FieldTexts&&) noexcept = default;

    std::uint64_t Put(std::string_view text) {
        if (text.size() > UINT32_MAX - 5)
            throw std::length_error("a field's text is longer than 4 GiB");
        const std::size_t need = text.size() + 5;
        if (m_Chunks.empty() || m_Chunks.back().capacity - m_Chunks.back().used < need) {
            std::size_t capacity = m_Chunks.empty() ? 256 : m_Chunks.back().capacity * 2;
            if (capacity > kLargestChunk)
                capacity = kLargestChunk;
            if (capacity < need)
                capacity = need;
            m_Chunks.push_back(Chunk{std::make_unique<char[]>(capacity), capacity, 0});
        }
        Chunk& chunk = m_Chunks.back();
        char* at = chunk.bytes.get() + chunk.used;
        const std::uint32_t length = static_cast<std::uint32_t>(text.size());
        std::memcpy(at, &length, 4);
        if (length != 0)
            std::memcpy(at + 4, text.data(), length);
        at[4 + length] = '\0';
        const std::uint64_t place = (std::uint64_t(m_Chunks.size() - 1) << 32) | chunk.used;
        chunk.used += need;
        m_Bytes += need;
        return place;
    }
    // The text at `place`; a NUL follows it.
    std::string_view Get(std::uint64_t place) const {
        const char* at = m_Chunks[place >> 32].bytes.get() + (place & 0xffffffffu);
        std::uint32_t length;
        std::memcpy(&length, at, 4);
        return std::string_view(at + 4, length);
    }
    // The bytes Put has taken, with their lengths and NULs.
    std::size_t Bytes() const { return m_Bytes; }
    static std::size_t BytesOf(std::string_view text) { return text.size() + 5; }

private:
    static constexpr std::size_t kLargestChunk = std::size_t(1) << 20;
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity, used;
    };
    std::vector<Chunk> m_Chunks;
    std::size_t m_Bytes = 0;
};

// A field as the table keeps it: its key's id, its kind, and the bits of its
// value (a double's, or a text's place in FieldTexts).
struct FieldEntry {
    std::uint32_t key;
    std::uint32_t kind; // a FieldValue::Kind
    std::uint64_t bits;

    static std::uint64_t BitsOf(std::int64_t integer) {
        return static_cast<std::uint64_t>(integer);
    }
    static std::uint64_t BitsOf(double real) {
        std::uint64_t bits;
        std::memcpy(&bits, &real, sizeof bits);
        return bits;
    }
};
static_assert(sizeof(FieldEntry) == 16, "a field is stored in 16 bytes");

// A stored value as the table's readers see it, with FieldValue's readers
// (a text as a view, followed by a NUL); valid until the table changes.
class StoredValue {
public:
    StoredValue(FieldValue::Kind kind, std::uint64_t bits, std::string_view text)
        : m_Kind(kind), m_Bits(bits), m_Text(text) {}
    FieldValue::Kind GetKind() const { return m_Kind; }
    std::int64_t GetInteger() const { return static_cast<std::int64_t>(m_Bits); }
    double GetReal() const {
        double real;
        std::memcpy(&real, &m_Bits, sizeof real);
        return real;
    }
    bool GetBoolean() const { return m_Bits != 0; }
    std::string_view GetText() const { return m_Text; }
    FieldValue ToValue() const {
        switch (GetKind()) {
        case FieldValue::Kind::INTEGER:
            return FieldValue(GetInteger());
        case FieldValue::Kind::REAL:
            return FieldValue(GetReal());
        case FieldValue::Kind::BOOLEAN:
            return FieldValue(GetBoolean());
        case FieldValue::Kind::TEXT:
            break;
        }
        return FieldValue(m_Text);
    }

private:
    FieldValue::Kind m_Kind;
    std::uint64_t m_Bits;
    std::string_view m_Text;
};

// A stored field: its key and its value.
struct StoredField {
    std::string_view key;
    StoredValue value;
    Field ToField() const { return Field{std::string(key), value.ToValue()}; }
};

class FieldTable;

// An item's fields: a view into the table, valid until the table changes.
class FieldRange {
public:
    class Iterator {
    public:
        Iterator(const FieldRange& range, std::size_t at) : m_Range(&range), m_At(at) {}
        StoredField operator*() const;
        Iterator& operator++() {
            ++m_At;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        const FieldRange* m_Range;
        std::size_t m_At; // the field's place among the item's
    };

    FieldRange() = default;
    // `count` fields stored one entry each from entry `first`, or, for a
    // packed message (`signature` not null), from its signature's entry.
    FieldRange(const FieldTable& table, std::size_t first, std::size_t count,
               const MessageSignature* signature = nullptr)
        : m_Table(&table), m_Signature(signature), m_First(first), m_Count(count) {}
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, m_Count); }
    std::size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // The fields as a list of their own.
    Fields Copy() const {
        Fields fields;
        fields.reserve(m_Count);
        for (const StoredField field : *this)
            fields.push_back(field.ToField());
        return fields;
    }

private:
    const FieldTable* m_Table = nullptr;
    const MessageSignature* m_Signature = nullptr;
    std::size_t m_First = 0, m_Count = 0;
};

class FieldTable {
public:
    // Sets `key` of item `idx`: a key set before keeps its place. Gives the
    // field as stored.
    StoredField Set(std::int32_t idx, std::string_view key, const FieldValue& value) {
        Unpack(idx);
        const std::uint32_t id = m_Keys.Intern(key);
        switch (value.GetKind()) {
        case FieldValue::Kind::INTEGER:
            return Put(idx, id, value.GetKind(), FieldEntry::BitsOf(value.GetInteger()));
        case FieldValue::Kind::REAL:
            return Put(idx, id, value.GetKind(), FieldEntry::BitsOf(value.GetReal()));
        case FieldValue::Kind::BOOLEAN:
            return Put(idx, id, value.GetKind(), value.GetBoolean() ? 1 : 0);
        case FieldValue::Kind::TEXT:
            break;
        }
        return Put(idx, id, value.GetKind(), PutText(id, value.GetText()));
    }
    // The same for a field handed over as a FieldArg.
    StoredField Set(std::int32_t idx, const FieldArg& arg) {
        Unpack(idx);
        const FieldEntry entry = EntryOf(KeyOf(arg), arg);
        return Put(idx, entry.key, static_cast<FieldValue::Kind>(entry.kind), entry.bits);
    }
    // Sets the `count` fields `args` on item `idx` in their order, as Set
    // would one by one; on an item without fields (a message just added)
    // with no key twice, at once.
    void SetAll(std::int32_t idx, const FieldArg* args, std::size_t count) {
        constexpr std::size_t kAtOnce = 32;
        Span& span = SpanOf(idx);
        if (span.count != 0 || count > kAtOnce) {
            for (std::size_t i = 0; i < count; ++i)
                Set(idx, args[i]);
            return;
        }
        std::uint32_t keys[kAtOnce];
        for (std::size_t i = 0; i < count; ++i) {
            keys[i] = KeyOf(args[i]);
            for (std::size_t j = 0; j < i; ++j)
                if (keys[j] == keys[i]) {
                    for (std::size_t k = 0; k < count; ++k) // a key twice: one by one
                        Set(idx, args[k]);
                    return;
                }
        }
        MakeLast(span);
        for (std::size_t i = 0; i < count; ++i) {
            m_Entries.emplace_back(EntryOf(keys[i], args[i])); // strong guarantee: counted
            ++span.count;                                      // one by one
        }
    }
    // Item `idx`'s fields; empty when it has none.
    FieldRange Find(std::int32_t idx) const {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        if (at >= m_SpanOf.size() || m_SpanOf[at].count == 0)
            return FieldRange();
        return RangeOf(m_SpanOf[at]);
    }
    // Calls `visit(idx, fields)` for every item that has fields, by index.
    template <typename Visit> void ForEach(Visit&& visit) const {
        std::int32_t idx = -1;
        m_SpanOf.VisitFrom(0, [&](const Span& span) {
            if (span.count != 0)
                visit(idx, RangeOf(span));
            ++idx;
            return true;
        });
    }
    // Forgets every item's fields but the root's, which stay as its
    // description does.
    void ClearItems() {
        FieldTable kept;
        for (const StoredField field : Find(-1))
            kept.Set(-1, field.key, field.value.ToValue());
        *this = std::move(kept);
    }

    StoredField Stored(std::size_t at) const {
        const FieldEntry& entry = m_Entries[at];
        return StoredField{
            m_Keys.Name(entry.key),
            StoredValue(static_cast<FieldValue::Kind>(entry.kind), entry.bits,
                        IsText(entry) ? m_Texts.Get(entry.bits) : std::string_view())};
    }
    // Field `at` of the packed message whose signature's entry is `first`:
    // its arguments in order, then the format string.
    StoredField StoredPacked(std::size_t first, const MessageSignature& signature,
                             std::size_t at) const {
        if (at == signature.args.size())
            return StoredField{m_Keys.Name(FieldKeys::kFormat),
                               StoredValue(FieldValue::Kind::TEXT, 0, signature.format)};
        const MessageSignature::Arg& arg = signature.args[at];
        const std::uint64_t bits = SlotOf(first, at);
        return StoredField{m_Keys.Name(arg.key),
                           StoredValue(arg.kind, bits,
                                       arg.kind == FieldValue::Kind::TEXT ? m_Texts.Get(bits)
                                                                          : std::string_view())};
    }

    // Formatted messages whose signature allows it keep their fields packed
    // and their text unmade until it is read.

    // The id of the signature of a message formatted from `pattern` with
    // `args` by the fmt of version `fmtVersion`, and whether its messages are
    // deferred; named when it is first met (report/Fields.cpp).
    MessageSignatures::Found SignatureOf(std::string_view pattern, const FieldArg* args,
                                         std::size_t count, int fmtVersion) {
        const MessageSignatures::Found known = m_Signatures.Find(pattern, args, count, fmtVersion);
        return known.id != MessageSignatures::kNone
                   ? known
                   : AddSignature(pattern, args, count, fmtVersion);
    }
    const MessageSignature& Signature(std::uint32_t id) const { return m_Signatures[id]; }
    // The text of a message of signature `id` formatted from `args`.
    bool FormatArgs(std::uint32_t id, const FieldArg* args, std::string& out) const {
        return FormatArgs(m_Signatures[id], args, out);
    }

    // Sets the fields of item `idx`, which has none, to the packed `args`
    // of signature `id`, a deferred one, its text unmade. Strong guarantee.
    void SetPacked(std::int32_t idx, std::uint32_t id, const FieldArg* args, std::size_t count) {
        Span& span = SpanOf(idx);
        const std::size_t first = m_Entries.size();
        try {
            m_Entries.emplace_back(FieldEntry{kPackedKey, id, kTextUnmade});
            for (std::size_t i = 0; i < count; i += 2) {
                FieldEntry values{0, 0, 0};
                PutSlot(values, 0, BitsOrTextOf(args[i]));
                if (i + 1 < count)
                    PutSlot(values, 1, BitsOrTextOf(args[i + 1]));
                m_Entries.emplace_back(values);
            }
        } catch (...) {
            while (m_Entries.size() > first)
                m_Entries.pop_back();
            throw;
        }
        span.first = static_cast<std::uint32_t>(first);
        span.count = static_cast<std::uint32_t>(m_Entries.size() - first);
        ++m_Unmade;
    }
    // Whether any item's text is unmade.
    bool HasUnmadeTexts() const { return m_Unmade != 0; }
    // The signature of item `idx`'s packed fields if its text is unmade,
    // else null.
    const MessageSignature* UnmadeText(std::int32_t idx) const {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        if (m_Unmade == 0 || at >= m_SpanOf.size() || !IsPacked(m_SpanOf[at]))
            return nullptr;
        const FieldEntry& head = m_Entries[m_SpanOf[at].first];
        return head.bits == kTextUnmade ? &m_Signatures[head.kind] : nullptr;
    }
    // The text of item `idx`, whose text is unmade, formatted from its
    // values; the item's text is then made (MarkTextMade). False when the
    // format does not fit after all (it fitted when its signature was met).
    bool FormatUnmadeText(std::int32_t idx, std::string& out) const {
        const MessageSignature* signature = UnmadeText(idx);
        const std::size_t first = m_SpanOf[static_cast<std::size_t>(idx) + 1].first;
        ArgRoom<DeferredArg, kPackedArgs> args;
        for (std::size_t i = 0; i < signature->args.size(); ++i) {
            const MessageSignature::Arg& arg = signature->args[i];
            const std::uint64_t bits = SlotOf(first, i);
            args.Put(i, DeferredArgOf(arg, bits,
                                      arg.kind == FieldValue::Kind::TEXT ? m_Texts.Get(bits)
                                                                         : std::string_view()));
        }
        return FormatDeferred(out, signature->format, args.data(), signature->args.size());
    }
    // Notes that item `idx`'s text is made or set: it is no longer made from
    // the fields.
    void MarkTextMade(std::int32_t idx) noexcept {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        if (m_Unmade == 0 || at >= m_SpanOf.size() || !IsPacked(m_SpanOf[at]))
            return;
        FieldEntry& head = m_Entries[m_SpanOf[at].first];
        if (head.bits == kTextUnmade) {
            head.bits = kTextMade;
            --m_Unmade;
        }
    }
    // Calls `visit(idx)` for every item whose text is unmade, by index.
    template <typename Visit> void ForEachUnmadeText(Visit&& visit) const {
        if (m_Unmade == 0)
            return;
        std::int32_t idx = -1;
        m_SpanOf.VisitFrom(0, [&](const Span& span) {
            if (IsPacked(span) && m_Entries[span.first].bits == kTextUnmade)
                visit(idx);
            ++idx;
            return true;
        });
    }

private:
    struct Span {
        std::uint32_t first = 0, count = 0;
    };

    // A packed message's first entry: {kPackedKey, its signature's id,
    // whether its text is unmade}; then its arguments' values, two an entry.
    static constexpr std::uint32_t kPackedKey = UINT32_MAX;
    static constexpr std::uint64_t kTextMade = 0, kTextUnmade = 1;
    static constexpr std::size_t kPackedArgs = 32;

    bool IsPacked(const Span& span) const {
        return span.count != 0 && m_Entries[span.first].key == kPackedKey;
    }
    FieldRange RangeOf(const Span& span) const {
        if (!IsPacked(span))
            return FieldRange(*this, span.first, span.count);
        const MessageSignature& signature = m_Signatures[m_Entries[span.first].kind];
        return FieldRange(*this, span.first, signature.args.size() + 1, &signature);
    }
    // Value `at` of the packed message whose signature's entry is `first`.
    std::uint64_t SlotOf(std::size_t first, std::size_t at) const {
        std::uint64_t bits;
        std::memcpy(&bits,
                    reinterpret_cast<const char*>(&m_Entries[first + 1 + at / 2]) + 8 * (at % 2),
                    sizeof bits);
        return bits;
    }
    static void PutSlot(FieldEntry& entry, std::size_t half, std::uint64_t bits) {
        std::memcpy(reinterpret_cast<char*>(&entry) + 8 * half, &bits, sizeof bits);
    }
    void PutSlotAt(std::size_t first, std::size_t at, std::uint64_t bits) {
        PutSlot(m_Entries[first + 1 + at / 2], at % 2, bits);
    }
    static std::uint64_t BitsOf(const FieldArg& arg) {
        switch (arg.kind) {
        case FieldValue::Kind::INTEGER:
            return FieldEntry::BitsOf(arg.integer);
        case FieldValue::Kind::REAL:
            return FieldEntry::BitsOf(arg.real);
        case FieldValue::Kind::BOOLEAN:
            return arg.boolean ? 1u : 0u;
        case FieldValue::Kind::TEXT:
            break;
        }
        return 0;
    }
    std::uint64_t BitsOrTextOf(const FieldArg& arg) {
        return arg.kind == FieldValue::Kind::TEXT ? m_Texts.Put(arg.text) : BitsOf(arg);
    }
    static bool FormatArgs(const MessageSignature& signature, const FieldArg* args,
                           std::string& out) {
        ArgRoom<DeferredArg, kPackedArgs> given;
        for (std::size_t i = 0; i < signature.args.size(); ++i)
            given.Put(i, DeferredArgOf(signature.args[i], BitsOf(args[i]), args[i].text));
        return FormatDeferred(out, signature.format, given.data(), signature.args.size());
    }
    static DeferredArg DeferredArgOf(const MessageSignature::Arg& arg, std::uint64_t bits,
                                     std::string_view text) {
        return DeferredArg{arg.type, bits, text,
                           arg.givenKey == FieldArg::kByName ? arg.name.c_str() : nullptr};
    }

    MessageSignatures::Found AddSignature(std::string_view pattern, const FieldArg* args,
                                          std::size_t count, int fmtVersion);

    // Turns item `idx`'s packed fields, if it has any, into one entry a
    // field, in the same order; its text must be made. Strong guarantee.
    void Unpack(std::int32_t idx) {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        if (m_Signatures.empty() || at >= m_SpanOf.size() || !IsPacked(m_SpanOf[at]))
            return;
        Span& span = m_SpanOf[at];
        const MessageSignature& signature = m_Signatures[m_Entries[span.first].kind];
        const std::size_t first = m_Entries.size();
        try {
            for (std::size_t i = 0; i < signature.args.size(); ++i) {
                const MessageSignature::Arg& arg = signature.args[i];
                m_Entries.emplace_back(FieldEntry{arg.key, static_cast<std::uint32_t>(arg.kind),
                                                  SlotOf(span.first, i)});
            }
            m_Entries.emplace_back(FieldEntry{FieldKeys::kFormat,
                                              static_cast<std::uint32_t>(FieldValue::Kind::TEXT),
                                              m_Texts.Put(signature.format)});
        } catch (...) {
            while (m_Entries.size() > first)
                m_Entries.pop_back();
            throw;
        }
        MarkTextMade(idx);
        m_Holes += span.count;
        span.first = static_cast<std::uint32_t>(first);
        span.count = static_cast<std::uint32_t>(m_Entries.size() - first);
    }

    StoredField Put(std::int32_t idx, std::uint32_t key, FieldValue::Kind kind,
                    std::uint64_t bits) {
        const FieldEntry entry{key, static_cast<std::uint32_t>(kind), bits};
        Span& span = SpanOf(idx);
        for (std::uint32_t i = span.first; i < span.first + span.count; ++i) {
            FieldEntry& known = m_Entries[i];
            if (known.key == key) {
                if (known.kind == static_cast<std::uint32_t>(FieldValue::Kind::TEXT) &&
                    known.bits != bits)
                    m_TextGarbage += FieldTexts::BytesOf(m_Texts.Get(known.bits));
                known = entry;
                CompactTextsIfWasteful();
                return Stored(i);
            }
        }
        MakeLast(span);
        m_Entries.emplace_back(entry); // strong guarantee
        ++span.count;
        return Stored(m_Entries.size() - 1);
    }

    FieldEntry EntryOf(std::uint32_t key, const FieldArg& arg) {
        const std::uint32_t kind = static_cast<std::uint32_t>(arg.kind);
        switch (arg.kind) {
        case FieldValue::Kind::INTEGER:
            return FieldEntry{key, kind, FieldEntry::BitsOf(arg.integer)};
        case FieldValue::Kind::REAL:
            return FieldEntry{key, kind, FieldEntry::BitsOf(arg.real)};
        case FieldValue::Kind::BOOLEAN:
            return FieldEntry{key, kind, arg.boolean ? 1u : 0u};
        case FieldValue::Kind::TEXT:
            break;
        }
        return FieldEntry{key, kind, PutText(key, arg.text)};
    }

    std::uint32_t KeyOf(const FieldArg& arg) {
        switch (arg.keyId) {
        case FieldArg::kByName:
            return m_Keys.Intern(arg.key);
        case FieldArg::kFormatKey:
            return FieldKeys::kFormat;
        case FieldArg::kFormatErrorKey:
            return FieldKeys::kFormatError;
        default:
            return m_Keys.ArgKey(arg.keyId);
        }
    }

    // A text equal to the last one put for the same key (a formatted
    // message's format string, a status set on item after item) is stored
    // once.
    std::uint64_t PutText(std::uint32_t key, std::string_view text) {
        if (m_LastTextKey == key && m_Texts.Get(m_LastText) == text)
            return m_LastText;
        const std::uint64_t place = m_Texts.Put(text);
        m_LastTextKey = key;
        m_LastText = place;
        return place;
    }

    // Item `idx`'s span; an empty one at the end when it has no fields.
    Span& SpanOf(std::int32_t idx) {
        const std::size_t at = static_cast<std::size_t>(idx) + 1;
        while (at > m_SpanOf.size())
            m_SpanOf.emplace_back();
        // The common case, fields on the item just added: the span is new.
        Span& span = at == m_SpanOf.size() ? m_SpanOf.emplace_back() : m_SpanOf[at];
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
                m_Entries.emplace_back(FieldEntry(m_Entries[span.first + moved]));
        } catch (...) {
            while (moved-- > 0)
                m_Entries.pop_back();
            throw;
        }
        m_Holes += span.count;
        span.first = first;
    }

    // Drops the holes; the spans keep their order of index. Strong
    // guarantee: the entries are copied first, the spans changed after.
    void Compact() {
        FieldEntries entries;
        EachSpan([&](const Span& span) {
            for (std::uint32_t i = span.first; i < span.first + span.count; ++i)
                entries.emplace_back(m_Entries[i]);
        });
        std::uint32_t first = 0;
        EachSpan([&](Span& span) {
            if (span.count == 0)
                return;
            span.first = first;
            first += span.count;
        });
        m_Entries = std::move(entries);
        m_Holes = 0;
    }

    // Texts replaced by others stay in m_Texts until they outweigh the texts
    // still used: then the used ones are copied to fresh chunks, a text
    // several fields share once. Strong guarantee.
    void CompactTextsIfWasteful() {
        const std::size_t used =
            m_Texts.Bytes() > m_TextGarbage ? m_Texts.Bytes() - m_TextGarbage : 0;
        if (m_TextGarbage <= used + kTextGarbageAllowed)
            return;
        FieldTexts texts;
        std::unordered_map<std::uint64_t, std::uint64_t> moved;
        const auto movedTo = [&](std::uint64_t place) {
            auto found = moved.find(place);
            if (found == moved.end())
                found = moved.emplace(place, texts.Put(m_Texts.Get(place))).first;
            return found->second;
        };
        // (entry, its value's place; for a packed message's value, 1 + its
        // position among the message's values, else 0)
        std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::uint64_t>> places;
        EachSpan([&](const Span& span) {
            if (IsPacked(span)) {
                const MessageSignature& signature = m_Signatures[m_Entries[span.first].kind];
                for (std::size_t i = 0; i < signature.args.size(); ++i)
                    if (signature.args[i].kind == FieldValue::Kind::TEXT)
                        places.push_back({{span.first, 1 + i}, movedTo(SlotOf(span.first, i))});
                return;
            }
            for (std::uint32_t i = span.first; i < span.first + span.count; ++i) {
                const FieldEntry& entry = m_Entries[i];
                if (IsText(entry))
                    places.push_back({{i, 0}, movedTo(entry.bits)});
            }
        });
        for (const auto& [at, place] : places) {
            if (at.second == 0)
                m_Entries[at.first].bits = place;
            else
                PutSlotAt(at.first, at.second - 1, place);
        }
        m_Texts = std::move(texts);
        m_TextGarbage = 0;
        m_LastTextKey = kNoKey;
    }

    template <typename Visit> void EachSpan(Visit&& visit) {
        m_SpanOf.VisitFrom(0, [&](Span& span) {
            visit(span);
            return true;
        });
    }

    static bool IsText(const FieldEntry& entry) {
        return entry.kind == static_cast<std::uint32_t>(FieldValue::Kind::TEXT);
    }

    static constexpr std::uint32_t kNoKey = UINT32_MAX;
    static constexpr std::size_t kTextGarbageAllowed = std::size_t(1) << 16;
    using FieldEntries = BlockArray<FieldEntry>;

    FieldKeys m_Keys;
    FieldTexts m_Texts;
    MessageSignatures m_Signatures;
    std::size_t m_Unmade = 0; // packed messages whose text is unmade
    FieldEntries m_Entries;
    BlockArray<Span> m_SpanOf;     // by index + 1
    std::size_t m_Holes = 0;       // entries left behind by a move to the end
    std::size_t m_TextGarbage = 0; // bytes of m_Texts no field uses
    std::uint32_t m_LastTextKey = kNoKey;
    std::uint64_t m_LastText = 0;
};

inline StoredField FieldRange::Iterator::operator*() const {
    const FieldRange& range = *m_Range;
    return range.m_Signature == nullptr
               ? range.m_Table->Stored(range.m_First + m_At)
               : range.m_Table->StoredPacked(range.m_First, *range.m_Signature, m_At);
}

} // namespace runjournal::detail
