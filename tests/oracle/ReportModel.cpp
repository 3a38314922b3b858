/*
 * Applies report operations to a plain ReportState, where items sit in one array and name their
 * parent by index, -1 being the root. Adding an item or message appends to that array and nothing
 * here removes from it, so indexes stay valid. The cursor marks where messages start looking for
 * their anchor and where shortened items go. ExpectRefresh rolls status and counts up the tree,
 * and the text form then filters by that status, so a refresh has to come first if parents are to
 * show what lies below them.
 */
#include "oracle/ReportModel.h"

#include <cstdint>
#include <cstring>

namespace {

// Also decides which types can be shortened at all: IsShortened takes a null here as a no, so a
// new case changes both the wording and the route AddItem takes.
const char* SentenceWord(LogItem::Type type) {
    switch (type) {
    case LogItem::MODEL:
        return "Model";
    case LogItem::PIECE:
        return "Piece";
    case LogItem::STYLE:
        return "Style";
    case LogItem::NOTCH_TABLE:
        return "Notch table";
    case LogItem::MARKER:
        return "Marker";
    case LogItem::RULE_TABLE:
        return "Rule table";
    case LogItem::DIGITIZE_DATA:
        return "Digitize data";
    default:
        return nullptr;
    }
}

// A message is no anchor under either branch, so messages do not nest below messages.
bool IsAnchorFor(LogItem::Type itemType, LogItem::Type asked) {
    if (asked == LogItem::UNKNOWN || asked == LogItem::MESSAGE)
        return itemType != LogItem::MESSAGE;
    return itemType == asked;
}

std::string UpToNul(const std::string& text) {
    // Going through the C string cuts at the first NUL: the five bytes "ab\0cd" give "ab".
    return text.c_str();
}

// The enumerators' names in the order of their values.
const char* const kTypeNames[] = {"UNKNOWN",     "ROOT",   "ACTIVITY",     "FILE", "MODEL",
                                  "STYLE",       "PIECE",  "RULE_TABLE",   "SIZE", "MESSAGE",
                                  "NOTCH_TABLE", "MARKER", "DIGITIZE_DATA"};

void AppendTextForm(std::string& out, const ReportState& state, const ItemState& item, int idx,
                    LogItem::Status minStatus, long long depth) {
    // Hides the whole branch, including sub-items with a higher status. Before a refresh, a
    // WARNING message below an INFO item is therefore missing when minStatus is WARNING.
    if (item.status < minStatus)
        return;
    // A depth of 2 gives 8 spaces. The test also keeps a negative depth from turning into a huge
    // unsigned length.
    if (depth > 0)
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
    // Notch tables and markers have an empty type name but keep the separator, so "NT-3" prints as
    // ": NT-3 ".
    if (item.type == LogItem::MESSAGE)
        out += std::string(ExpectStatusName(item.status)) + ": ";
    else if (item.type != LogItem::UNKNOWN && item.type != LogItem::ROOT)
        out += std::string(ExpectTypeName(item.type)) + ": ";
    out += UpToNul(item.descr) + " ";
    if (item.saved != LogItem::NONE)
        out += std::string("(") + ExpectSavedName(item.saved) + ") ";
    if (item.report == nullptr) {
        out += " <Not registered Log Item>\n";
        return;
    }
    out += "\n";
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        if (state.items[i].parentIdx == idx)
            AppendTextForm(out, state, state.items[i], static_cast<int>(i), minStatus, depth + 1);
    }
}

} // namespace

ReportState EmptyReportState(const RunJournal* report, const std::string& descr) {
    return {{report, -1, -1, LogItem::ROOT, LogItem::INFO, LogItem::NONE, 0, 0, descr}, {}, -1};
}

const char* ExpectTypeName(LogItem::Type type) {
    // The text form names no type for the root and unknown items, and none
    // for notch tables and markers either.
    if (type == LogItem::UNKNOWN || type == LogItem::ROOT || type == LogItem::NOTCH_TABLE ||
        type == LogItem::MARKER || type < 0 || type > LogItem::DIGITIZE_DATA)
        return "";
    // The table has entries even for types that print no name, since a name's position must equal
    // its enumerator's value.
    return kTypeNames[type];
}

const char* ExpectStatusName(LogItem::Status status) {
    return status == LogItem::INFO      ? "INFO"
           : status == LogItem::WARNING ? "WARNING"
           : status == LogItem::FATAL   ? "FATAL"
                                        : "";
}

const char* ExpectSavedName(LogItem::Saved saved) {
    return saved == LogItem::NOT_SAVED ? "NOT_SAVED" : saved == LogItem::SAVED ? "SAVED" : "";
}

bool IsShortened(LogItem::Type type, const std::string& descr) {
    // Counts bytes, not characters: 20 bytes pass unchanged and 21 are shortened.
    return SentenceWord(type) != nullptr && descr.size() > 20;
}

namespace {

// Decodes the character at `text[at]` into `codePoint` and gives its length
// in bytes; 0 when it is not well-formed UTF-8 (an overlong form, a
// surrogate, a value above U+10FFFF, a stray or missing continuation byte).
std::size_t DecodeUtf8(const std::string& text, std::size_t at, std::uint32_t& codePoint) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    // `smallest` is the least code point that needs this length. The bytes C0 80 decode to 0,
    // below 0x80, and are refused as overlong.
    std::size_t length;
    std::uint32_t smallest;
    if (b(0) < 0x80) {
        codePoint = b(0);
        return 1;
    } else if ((b(0) & 0xE0) == 0xC0) {
        length = 2, smallest = 0x80, codePoint = b(0) & 0x1Fu;
    } else if ((b(0) & 0xF0) == 0xE0) {
        length = 3, smallest = 0x800, codePoint = b(0) & 0x0Fu;
    } else if ((b(0) & 0xF8) == 0xF0) {
        length = 4, smallest = 0x10000, codePoint = b(0) & 0x07u;
    } else {
        return 0;
    }
    // Must precede the loop, which reads the continuation bytes without a bounds check.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        // For C3 A9 the lead byte leaves 3, and 3 << 6 | 0x29 gives 0xE9.
        codePoint = codePoint << 6 | (b(i) & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < smallest || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

} // namespace

std::string ShortenedName(const std::string& descr) {
    // Whole characters within 20 bytes when the name is UTF-8, else 20 bytes.
    std::string whole;
    // Runs on past byte 20 because one malformed byte anywhere switches the whole name to the
    // plain 20-byte cut.
    for (std::size_t at = 0; at < descr.size();) {
        std::uint32_t codePoint;
        const std::size_t length = DecodeUtf8(descr, at, codePoint);
        if (length == 0)
            return descr.substr(0, 20);
        // With 19 ASCII bytes followed by a two-byte character, 19 + 2 exceeds 20, so 19 bytes are
        // kept.
        if (at + length <= 20)
            whole = descr.substr(0, at + length);
        at += length;
    }
    return whole;
}

std::string ShorteningSentence(LogItem::Type type, const std::string& fullDescr,
                               const std::string& shortDescr) {
    const char* word = SentenceWord(type);
    if (word == nullptr)
        return "";
    return std::string("The ") + word + " name '" + UpToNul(fullDescr) + "' was truncated to '" +
           UpToNul(shortDescr) + "' to follow the Cutwise restrictions";
}

int ExpectAddItem(ReportState& state, ActiveReport& active, int parentIdx, const std::string& descr,
                  LogItem::Type type, LogItem::Status status, LogItem::Saved saved) {
    // parentIdx is ignored on this route; the item goes below the cursor. The call comes back here
    // with a name of at most 20 bytes, which takes the plain path, so the recursion ends.
    if (IsShortened(type, descr))
        return ExpectOpenShortenedItem(state, active, ShortenedName(descr), descr, type, status,
                                       saved);
    return state.Append(parentIdx, descr, type, status, saved);
}

int ExpectOpenShortenedItem(ReportState& state, ActiveReport& active, const std::string& shortDescr,
                            const std::string& fullDescr, LogItem::Type type,
                            LogItem::Status status, LogItem::Saved saved) {
    const int idx = ExpectAddItem(state, active, state.cursor, shortDescr, type, status, saved);
    // The cursor has to move before the warning is added: asking for UNKNOWN takes the nearest
    // item that is not a message, which is now the new item.
    state.cursor = idx;
    active = state.root.report;
    ExpectAddMsg(state, ShorteningSentence(type, fullDescr, shortDescr), LogItem::WARNING,
                 LogItem::UNKNOWN);
    return idx;
}

void ExpectAddMsg(ReportState& state, const std::string& text, LogItem::Status status,
                  LogItem::Type type) {
    int anchor = kNoItem;
    for (int idx = state.cursor; idx != kNoItem; idx = ExpectParent(state, idx)) {
        if (IsAnchorFor(state.At(idx).type, type)) {
            anchor = idx;
            break;
        }
    }
    // With the cursor on a MODEL below the root and a message for FILE, a FILE item with an empty
    // description is added below the MODEL and holds the message. The cursor stays where it was.
    if (anchor == kNoItem)
        anchor = state.Append(state.cursor, "", type, LogItem::INFO, LogItem::NONE);
    state.Append(anchor, text, LogItem::MESSAGE, status, LogItem::NONE);
}

int ExpectParent(const ReportState& state, int idx) {
    const ItemState& item = state.At(idx);
    // kNoItem (-2) means no parent, while -1 is a real answer, the root.
    if (idx < 0 || item.type == LogItem::ROOT || item.report == nullptr)
        return kNoItem;
    return item.parentIdx;
}

int ExpectNextSubItem(const ReportState& state, int idx, int from) {
    const int count = static_cast<int>(state.items.size());
    for (int i = from == kNoItem || from < 0 ? 0 : from + 1; i < count; ++i) {
        if (state.items[static_cast<std::size_t>(i)].parentIdx == idx)
            return i;
    }
    return kNoItem;
}

int ExpectPrevSubItem(const ReportState& state, int idx, int from) {
    const int count = static_cast<int>(state.items.size());
    // Starting from -1 finds nothing here, whereas ExpectNextSubItem starts at the first item
    // then. An index past the end is pulled back to the last item.
    int start = from == kNoItem ? count - 1 : from - 1;
    for (int i = start < count ? start : count - 1; i >= 0; --i) {
        if (state.items[static_cast<std::size_t>(i)].parentIdx == idx)
            return i;
    }
    return kNoItem;
}

void ExpectRefresh(ReportState& state, ItemState& top, int topIdx) {
    const bool message = top.type == LogItem::MESSAGE;
    // Counts restart from zero, so refreshing twice does not double them. The status is not reset
    // and can only rise.
    top.errorCount = message && top.status == LogItem::FATAL ? 1 : 0;
    top.warningCount = message && top.status == LogItem::WARNING ? 1 : 0;
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        ItemState& sub = state.items[i];
        if (sub.parentIdx != topIdx)
            continue;
        // The sub-item must be final before it is added in. A MODEL with one WARNING and one FATAL
        // message ends up FATAL with one error and one warning.
        ExpectRefresh(state, sub, static_cast<int>(i));
        if (sub.status == LogItem::FATAL)
            top.status = LogItem::FATAL;
        else if (sub.status == LogItem::WARNING && top.status != LogItem::FATAL)
            top.status = LogItem::WARNING;
        top.errorCount += sub.errorCount;
        top.warningCount += sub.warningCount;
    }
}

std::string ExpectTextForm(const ReportState& state, const ItemState& item, int idx,
                           LogItem::Status minStatus, long long depth) {
    std::string out;
    AppendTextForm(out, state, item, idx, minStatus, depth);
    return out;
}
