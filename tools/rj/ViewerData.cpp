/*
 * Turns a report's items into the chunks that the viewer page embeds, each a line of JSON followed
 * by its rows as text. Rows are taken in tree order in blocks of 64, and the descriptions of the
 * next block are hashed before the current one is written. The text table gives each distinct
 * description an id and gathers the JSON of new ones until the chunk that first used them is
 * flushed. One table can serve several reports in turn, its ids running on from call to call. It
 * holds no lock, so such calls must not overlap.
 */
#include "tools/rj/ViewerData.h"

#include "codec/detail/Base64.h"
#include "codec/detail/JsonText.h"
#include "codec/detail/Varint.h"
#include "platform/detail/MemoryAdvice.h"
#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "tools/rj/TreeOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using runjournal::AppendTextVarint;
using runjournal::Incremented;
using runjournal::ZigZagDifference;

// A field of 4 (type) or 2 (status, saved) bits: the value itself, or the
// all-ones escape when the value does not fit; the escaped value follows.
unsigned PackedField(std::int32_t value, unsigned escape) {
    // Negative values take the escape too, as does the escape value itself: with escape 15, 14
    // stays 14, while 15 and -1 both give 15 and the caller must write the real value after it.
    return value >= 0 && static_cast<unsigned>(value) < escape ? static_cast<unsigned>(value)
                                                               : escape;
}

} // namespace

bool AppendJsonString(std::string& out, const char* text, std::size_t size) {
    out += '"';
    const bool lossless =
        runjournal::AppendJsonText(out, text, size, runjournal::JsonEscaping::HTML_SCRIPT);
    out += '"';
    return lossless;
}

namespace {

std::uint64_t Slot(std::uint64_t hash, std::uint32_t id) {
    // Adding 1 keeps an entry from being 0, the mark of a free slot, even for hash 0 with id 0.
    // The hash must fit in 32 bits, or its upper part is shifted out.
    return (hash << 32) | (id + 1ULL);
}

} // namespace

ViewerTexts::ViewerTexts(std::size_t expected) {
    // The count must stay a power of two, since slots are found by masking. At least twice the
    // expected number means that a correct estimate never leads to Grow: 100 expected texts give
    // 256 slots.
    std::size_t slots = 16;
    while (slots < 2 * expected)
        slots *= 2;
    Allocate(slots);
    m_Texts.reserve(expected);
}

// A table of millions of slots is probed at random: on huge pages, where the
// system grants them, it is faulted in and walked with few TLB misses.
void ViewerTexts::Allocate(std::size_t slots) {
    // Left uninitialised so that the advice is given before the memory is first touched; the fill
    // then touches it and marks every slot free.
    m_Slots.reset(new std::uint64_t[slots]);
    m_SlotCount = slots;
    AdviseHugePages(m_Slots.get(), slots * sizeof(std::uint64_t));
    std::fill_n(m_Slots.get(), slots, 0);
}

std::uint64_t ViewerTexts::Hash(std::string_view text) {
    // Cut to 32 bits because Intern compares it with the upper half of a slot, where a wider hash
    // would never match.
    return std::hash<std::string_view>()(text) & 0xffffffffULL;
}

void ViewerTexts::Prefetch(std::uint64_t hash) const {
    // A Grow between this call and Intern only wastes the hint: the hash does not depend on the
    // table's size.
    __builtin_prefetch(&m_Slots[hash & (m_SlotCount - 1)]);
}

std::pair<std::uint64_t, bool> ViewerTexts::Intern(std::string_view text, std::uint64_t hash) {
    const std::size_t mask = m_SlotCount - 1;
    std::size_t slot = hash & mask;
    // Linear probing that wraps at the end through the mask. It stops because the table is at most
    // half full on entry, so a free slot is met sooner or later. Different texts with equal hashes
    // are told apart by comparing the texts.
    for (; m_Slots[slot] != 0; slot = (slot + 1) & mask) {
        if (m_Slots[slot] >> 32 != hash)
            continue;
        const auto id = static_cast<std::uint32_t>(m_Slots[slot] - 1);
        if (m_Texts[id] == text)
            return {id, false};
    }
    const auto id = static_cast<std::uint32_t>(m_Texts.size());
    m_Slots[slot] = Slot(hash, id);
    m_Texts.push_back(text);
    // The first text since the last TakeNewJson has an id equal to m_Taken and so gets no comma
    // before it.
    if (id > m_Taken)
        m_Json += ',';
    if (!AppendJsonString(m_Json, text.data(), text.size())) {
        if (!m_Raw.empty())
            m_Raw += ',';
        // The position counts within the chunk, not the table: with m_Taken at 5, the text with id
        // 7 is written as 2.
        m_Raw += '[' + std::to_string(id - m_Taken) + ",\"";
        runjournal::AppendBase64(m_Raw, text.data(), text.size());
        m_Raw += "\"]";
    }
    // Checked only after the entry is stored, because growing moves the entries and would make
    // `slot` stale. A table of 16 slots grows at its ninth text.
    if (m_Texts.size() * 2 > m_SlotCount)
        Grow();
    return {id, true};
}

void ViewerTexts::Grow() {
    const std::unique_ptr<std::uint64_t[]> old = std::move(m_Slots);
    const std::size_t oldCount = m_SlotCount;
    Allocate(oldCount * 2);
    const std::size_t mask = m_SlotCount - 1;
    // Entries are placed again by the hash in their upper half, so no text is read, and none need
    // comparing because they are already distinct.
    for (std::size_t k = 0; k < oldCount; ++k) {
        const std::uint64_t entry = old[k];
        if (entry == 0)
            continue;
        std::size_t slot = (entry >> 32) & mask;
        while (m_Slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_Slots[slot] = entry;
    }
}

std::string ViewerTexts::TakeNewJson() {
    std::string json = "\"texts\":[" + m_Json + "],\"raw\":[" + m_Raw + "]";
    m_Json.clear();
    m_Raw.clear();
    // Positions in "raw" start from 0 again for the next chunk, while the table keeps its entries
    // so that later rows can still refer to earlier ids.
    m_Taken = static_cast<std::uint32_t>(m_Texts.size());
    return json;
}

namespace {

// The first chunk is small, so that the first rows show at once; the others
// are large enough that a view of ten million rows takes some hundred.
constexpr std::size_t kFirstChunkRows = 256;
constexpr std::size_t kChunkRows = 65536;

// A field's value as JSON: integers that a double holds exactly and finite
// reals as numbers, booleans as such, texts (and any other number, as its
// exact digits) as strings.
void AppendFieldJson(std::string& out, const runjournal::detail::StoredValue& value) {
    using Kind = runjournal::FieldValue::Kind;
    // Above 2^53 neighbouring integers share a double: 9007199254740993 would be read as
    // 9007199254740992, so it goes out as a string.
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    switch (value.GetKind()) {
    case Kind::INTEGER:
        if (value.GetInteger() >= -kExact && value.GetInteger() <= kExact) {
            out += value.ToValue().ToString();
            return;
        }
        break;
    case Kind::REAL:
        // JSON has no number for NaN or infinity; they leave the switch and are written as
        // strings.
        if (std::isfinite(value.GetReal())) {
            out += value.ToValue().ToString();
            return;
        }
        break;
    case Kind::BOOLEAN:
        out += value.GetBoolean() ? "true" : "false";
        return;
    case Kind::TEXT:
        AppendJsonString(out, value.GetText().data(), value.GetText().size());
        return;
    }
    const std::string text = value.ToValue().ToString();
    AppendJsonString(out, text.data(), text.size());
}

// The entry of a row with fields in its chunk's "attrs": [row, {...}].
void AppendAttrs(std::string& out, std::size_t row, const runjournal::detail::FieldRange& fields) {
    out += out.empty() ? "[" : ",[";
    out += std::to_string(row) + ",{";
    const char* comma = "";
    for (const runjournal::detail::StoredField field : fields) {
        out += comma;
        AppendJsonString(out, field.key.data(), field.key.size());
        out += ':';
        AppendFieldJson(out, field.value);
        comma = ",";
    }
    out += "}]";
}

} // namespace

ViewerRows EncodeViewerRows(const RunJournal& report, ViewerTexts& texts, const char* view,
                            std::int64_t startNs, ItemTimes rootTimes) {
    const std::vector<TreeRow> order = TreeOrder(report);
    ViewerRows rows;
    rows.count = order.size();
    std::string bytes;

    // Rows go in blocks: the texts and hashes of the next block are taken,
    // and their table slots prefetched, before the rows of this one are
    // written, so that the misses overlap.
    constexpr std::size_t kBlock = 64;
    struct Text {
        std::string_view text;
        std::uint64_t hash;
    };
    // Used in turn: `b` picks the block being written, `b ^ 1` the one filled ahead.
    Text pending[2][kBlock];
    // Hashes but does not intern: a new text joins the JSON of the next chunk flushed, and a block
    // taken ahead may belong to the chunk after that.
    const auto take = [&](std::size_t first, Text* block) {
        const std::size_t count = std::min(kBlock, order.size() - first);
        for (std::size_t k = 0; k < count; ++k) {
            // The text form prints a description up to its first NUL; so does the viewer.
            const char* descr = report.GetItem(order[first + k].idx).GetDescr().c_str();
            block[k].text = std::string_view(descr, std::strlen(descr));
            block[k].hash = ViewerTexts::Hash(block[k].text);
            texts.Prefetch(block[k].hash);
        }
    };
    // The fields of the chunk's rows, and the keys offered as columns.
    const runjournal::detail::FieldTable* fieldTable = LogItemAccess::FieldTableOf(report);
    std::string attrs;
    const auto noteFields = [&](std::size_t rowInChunk, const TreeRow& row, const LogItem& item) {
        const runjournal::detail::FieldRange fields = fieldTable->Find(row.idx);
        if (fields.empty())
            return;
        AppendAttrs(attrs, rowInChunk, fields);
        // A message's fields are already in `attrs` by now; they are only kept from becoming
        // columns.
        if (item.GetType() == LogItem::MESSAGE || rows.columns.size() == ViewerRows::kMaxColumns)
            return;
        for (const runjournal::detail::StoredField field : fields) {
            // The limit is tested again for each key, since one item can bring several new ones.
            if (field.key.rfind("rj.", 0) != 0 &&
                std::find(rows.columns.begin(), rows.columns.end(), field.key) ==
                    rows.columns.end() &&
                rows.columns.size() < ViewerRows::kMaxColumns)
                rows.columns.emplace_back(field.key);
        }
    };
    // Has to run before the next row is interned, or that row's new text would be listed in this
    // chunk while its reference stands in the next.
    const auto flush = [&](std::size_t chunkRows) {
        std::string chunk = "{\"view\":\"" + std::string(view) +
                            "\",\"rows\":" + std::to_string(chunkRows) + "," + texts.TakeNewJson();
        if (!attrs.empty())
            chunk += ",\"attrs\":[" + attrs + "]";
        chunk += "}\n";
        attrs.clear();
        chunk += bytes;
        bytes.clear();
        rows.chunks.push_back(std::move(chunk));
    };
    // These start values make the root's depth and index steps 0: -1 + 1 - 0 and -1 - (-2 + 1).
    // They are not reset at a flush, so a chunk's first row continues from the last row of the
    // chunk before, and chunks must be decoded in order.
    std::int32_t previousDepth = -1;
    std::int64_t previousIdx = -2;
    std::int64_t previousBegin = startNs;
    std::size_t chunkEnd = std::min(kFirstChunkRows, order.size()), chunkStart = 0;
    bytes.reserve(chunkEnd * 16);
    take(0, pending[0]);
    for (std::size_t first = 0, b = 0; first < order.size(); first += kBlock, b ^= 1) {
        const std::size_t count = std::min(kBlock, order.size() - first);
        if (first + kBlock < order.size())
            take(first + kBlock, pending[b ^ 1]);
        const Text* block = pending[b];
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t r = first + k;
            const TreeRow& row = order[r];
            const LogItem& item = report.GetItem(row.idx);
            if (fieldTable != nullptr)
                noteFields(r - chunkStart, row, item);
            // Never negative, because a depth-first walk goes down one level at a time. After a
            // row at depth 3, a child gives 0, a sibling 1 and a row at depth 1 gives 3.
            AppendTextVarint(bytes, static_cast<std::uint64_t>(previousDepth + 1 - row.depth));
            previousDepth = row.depth;

            const unsigned type = PackedField(item.GetType(), 15);
            const unsigned status = PackedField(item.GetStatus(), 3);
            const unsigned saved = PackedField(item.GetSaved(), 3);
            // Type 2, status 1 and an escaped saved value pack to 2 + 16 + 192 = 210. Escaped
            // values must follow in the order type, status, saved.
            AppendTextVarint(bytes, std::uint64_t{type | status << 4 | saved << 6});
            if (type == 15)
                AppendTextVarint(bytes, ZigZagDifference(item.GetType(), 0));
            if (status == 3)
                AppendTextVarint(bytes, ZigZagDifference(item.GetStatus(), 0));
            if (saved == 3)
                AppendTextVarint(bytes, ZigZagDifference(item.GetSaved(), 0));

            const auto [id, isNew] = texts.Intern(block[k].text, block[k].hash);
            AppendTextVarint(bytes, static_cast<std::uint64_t>(isNew ? 0 : id + 1));

            AppendTextVarint(bytes, ZigZagDifference(item.GetErrorCount(), 0));
            AppendTextVarint(bytes, ZigZagDifference(item.GetWarningCount(), 0));
            AppendTextVarint(bytes, ZigZagDifference(row.idx, previousIdx + 1));
            previousIdx = row.idx;
            const ItemTimes times = row.idx < 0 ? rootTimes : report.GetItemTimes(row.idx);
            AppendTextVarint(bytes, ZigZagDifference(times.begin_ns, previousBegin));
            previousBegin = times.begin_ns;
            // The added 1 keeps 0 free for open items: a begin and end of 100 give 1, and an end
            // of 103 gives 3, zigzag 6, written as 7.
            AppendTextVarint(bytes,
                             times.end_ns == -1
                                 ? runjournal::Wide{0, 0}
                                 : Incremented(ZigZagDifference(times.end_ns, times.begin_ns)));
            // chunkEnd is capped at the row count, so the last row triggers the last flush and
            // none is needed after the loop. With 100000 rows the chunks end at 256, 65792 and
            // 100000.
            if (r + 1 == chunkEnd) {
                flush(chunkEnd - chunkStart);
                chunkStart = chunkEnd;
                chunkEnd = std::min(chunkEnd + kChunkRows, order.size());
                bytes.reserve((chunkEnd - chunkStart) * 16);
            }
        }
    }
    return rows;
}
