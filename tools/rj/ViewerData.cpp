#include "tools/rj/ViewerData.h"

#include "platform/detail/MemoryAdvice.h"
#include "report/RunJournal.h"
#include "tools/rj/TreeOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

void AppendVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// A field of 4 (type) or 2 (status, saved) bits: the value itself, or the
// all-ones escape when the value does not fit; the escaped value follows the
// packed byte.
unsigned PackedField(std::int32_t value, unsigned escape) {
    return value >= 0 && static_cast<unsigned>(value) < escape ? static_cast<unsigned>(value)
                                                               : escape;
}

void AppendBase64(std::string& out, const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = in[i] << 16;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
}

// Length of the well-formed UTF-8 sequence at `s` (at most `left` bytes), or
// 0 when there is none.
std::size_t Utf8Sequence(const unsigned char* s, std::size_t left) {
    const unsigned char c = s[0];
    std::size_t length;
    std::uint32_t min;
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    std::uint32_t cp = c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[k] & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned code) {
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(code >> shift) & 15];
}

} // namespace

void AppendJsonString(std::string& out, const char* text, std::size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    out += '"';
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                AppendEscape(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const std::size_t length = Utf8Sequence(s + i, size - i);
        if (length == 0) { // not UTF-8: the byte as a Latin-1 character
            AppendEscape(out, c);
            ++i;
        } else if (length == 3 && c == 0xe2 && s[i + 1] == 0x80 && (s[i + 2] | 1) == 0xa9) {
            AppendEscape(out, 0x2028u + (s[i + 2] & 1u)); // line and paragraph separators
            i += 3;
        } else {
            out.append(text + i, length);
            i += length;
        }
    }
    out += '"';
}

namespace {

std::uint64_t Slot(std::uint64_t hash, std::uint32_t id) {
    return (hash << 32) | (id + 1ULL);
}

} // namespace

ViewerTexts::ViewerTexts(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < 2 * expected)
        slots *= 2;
    Allocate(slots);
    m_Texts.reserve(expected);
    m_Json.reserve(expected * 16);
}

// A table of millions of slots is probed at random: on huge pages, where the
// system grants them, it is faulted in and walked with few TLB misses.
void ViewerTexts::Allocate(std::size_t slots) {
    m_Slots.reset(new std::uint64_t[slots]);
    m_SlotCount = slots;
    AdviseHugePages(m_Slots.get(), slots * sizeof(std::uint64_t));
    std::fill_n(m_Slots.get(), slots, 0);
}

std::uint64_t ViewerTexts::Hash(std::string_view text) {
    return std::hash<std::string_view>()(text) & 0xffffffffULL;
}

void ViewerTexts::Prefetch(std::uint64_t hash) const {
    __builtin_prefetch(&m_Slots[hash & (m_SlotCount - 1)]);
}

std::pair<std::uint64_t, bool> ViewerTexts::Intern(std::string_view text, std::uint64_t hash) {
    const std::size_t mask = m_SlotCount - 1;
    std::size_t slot = hash & mask;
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
    if (id > 0)
        m_Json += ',';
    AppendJsonString(m_Json, text.data(), text.size());
    if (m_Texts.size() * 2 > m_SlotCount)
        Grow();
    return {id, true};
}

void ViewerTexts::Grow() {
    const std::unique_ptr<std::uint64_t[]> old = std::move(m_Slots);
    const std::size_t oldCount = m_SlotCount;
    Allocate(oldCount * 2);
    const std::size_t mask = m_SlotCount - 1;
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

void ViewerTexts::WriteJson(std::ostream& out) const {
    out << '[';
    out.write(m_Json.data(), static_cast<std::streamsize>(m_Json.size()));
    out << ']';
}

ViewerRows EncodeViewerRows(const RunJournal& report, ViewerTexts& texts) {
    const std::vector<TreeRow> order = TreeOrder(report);
    ViewerRows rows;
    rows.count = order.size();
    std::string bytes;
    bytes.reserve(order.size() * 12);

    // Rows go in blocks: the texts and hashes of the next block are taken,
    // and their table slots prefetched, before the rows of this one are
    // written, so that the misses overlap.
    constexpr std::size_t kBlock = 64;
    struct Text {
        std::string_view text;
        std::uint64_t hash;
    };
    Text pending[2][kBlock];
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
    std::int32_t previousDepth = -1;
    std::int64_t previousBegin = report.GetItemTimes(-1).begin_ns;
    take(0, pending[0]);
    for (std::size_t first = 0, b = 0; first < order.size(); first += kBlock, b ^= 1) {
        const std::size_t count = std::min(kBlock, order.size() - first);
        if (first + kBlock < order.size())
            take(first + kBlock, pending[b ^ 1]);
        const Text* block = pending[b];
        for (std::size_t k = 0; k < count; ++k) {
            const TreeRow& row = order[first + k];
            const LogItem& item = report.GetItem(row.idx);
            AppendVarint(bytes, static_cast<std::uint64_t>(previousDepth + 1 - row.depth));
            previousDepth = row.depth;

            const unsigned type = PackedField(item.GetType(), 15);
            const unsigned status = PackedField(item.GetStatus(), 3);
            const unsigned saved = PackedField(item.GetSaved(), 3);
            bytes += static_cast<char>(type | status << 4 | saved << 6);
            if (type == 15)
                AppendVarint(bytes, ZigZag(item.GetType()));
            if (status == 3)
                AppendVarint(bytes, ZigZag(item.GetStatus()));
            if (saved == 3)
                AppendVarint(bytes, ZigZag(item.GetSaved()));

            const auto [id, isNew] = texts.Intern(block[k].text, block[k].hash);
            AppendVarint(bytes, isNew ? 0 : id + 1);

            AppendVarint(bytes, ZigZag(item.GetErrorCount()));
            AppendVarint(bytes, ZigZag(item.GetWarningCount()));
            const ItemTimes times = report.GetItemTimes(row.idx);
            AppendVarint(bytes, ZigZag(times.begin_ns - previousBegin));
            previousBegin = times.begin_ns;
            AppendVarint(bytes, times.end_ns < 0 ? 0 : ZigZag(times.end_ns - times.begin_ns) + 1);
        }
    }
    AppendBase64(rows.encoded, bytes);
    return rows;
}
