// The viewer's embedded data. Each report shown (the report and its OM
// version) goes as a series of chunks, each the content of one inert script
// element that the browser's parser passes over quickly and that the page
// hands to its worker as soon as the element is complete, so that the first
// rows show while the rest of the page is still being read.
//
// A chunk is one line of JSON, a line feed, then its rows as text:
//   {"view":"report","rows":N,"texts":[...],"raw":[[k,"base64"],...]}
// "texts" are the distinct descriptions first used by the chunk's rows (ids
// count on from the previous chunk's, over both views); "raw" gives, for a
// text k of this chunk that was not valid UTF-8, its exact bytes (the text
// shows U+FFFD for each byte that starts no well-formed sequence). A member
// "attrs" is reserved for extra attributes of rows: [[row in chunk,
// {"name": value, ...}], ...]; the page shows them in its details pane.
//
// The rows come depth-first (the text form's order). Each row is a series of
// unsigned numbers, each written in groups of five bits, least significant
// first, one character per group: the character is 63 + group, plus 32 when
// more groups follow (so only '?' to '~', never '<'). Signed numbers are
// zigzag-coded. Fields, in order: depth step (previous depth + 1 - depth),
// packed type | status << 4 | saved << 6 (a field at its all-ones value is
// escaped, the signed value following), text reference (0: the next new
// text, else id + 1), errors, warnings (signed), item index step (index -
// previous index - 1, signed, the root being -1), begin step from the
// previous row's (signed, the first row's from the page's start time), and
// duration + 1 (signed; 0 while the item is open). Differences are taken
// without overflow, whatever the times.
//
// The page's script (viewer/js/worker/decode.js) decodes exactly this layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/RunJournal.h"

// The distinct descriptions in the order of first use, with their ids. The
// texts are not copied: the reports they come from must outlive the table.
class ViewerTexts {
public:
    explicit ViewerTexts(std::size_t expected);
    static std::uint64_t Hash(std::string_view text);
    // Asks for the memory the look-up of a text with `hash` will read first,
    // so that a caller with many texts to intern can overlap the misses.
    void Prefetch(std::uint64_t hash) const;
    // The id of `text` (whose Hash is `hash`), and whether it was new.
    std::pair<std::uint64_t, bool> Intern(std::string_view text, std::uint64_t hash);
    // The JSON members "texts" and "raw" of the texts interned since the
    // last call, and forgets them.
    std::string TakeNewJson();

private:
    void Grow();

    void Allocate(std::size_t slots);

    std::vector<std::string_view> m_Texts;
    // Open addressing: 0 free, else the text's hash in the upper half and
    // its id + 1 in the lower, so that most misses touch no text.
    std::unique_ptr<std::uint64_t[]> m_Slots;
    std::size_t m_SlotCount = 0;
    std::string m_Json;        // the new texts' array elements
    std::string m_Raw;         // the new texts' raw elements
    std::uint32_t m_Taken = 0; // id of the first text not yet taken
};

struct ViewerRows {
    std::size_t count = 0;           // items, the root included
    std::vector<std::string> chunks; // each the content of one data element
    // The keys of the items' fields to offer as columns: those of the items
    // that are not messages, but the library's own (rj.), in the order the
    // tree first shows them, at most kMaxColumns.
    std::vector<std::string> columns;
    static constexpr std::size_t kMaxColumns = 8;
};

// Encodes the rows of `report` under the view name `view`. Begin times are
// counted from `startNs`; the root row shows `rootTimes` (an OM version
// shows its report's).
ViewerRows EncodeViewerRows(const RunJournal& report, ViewerTexts& texts, const char* view,
                            std::int64_t startNs, ItemTimes rootTimes);

// `text` as a JSON string literal that is safe inside an HTML script element:
// valid UTF-8 is kept, U+FFFD stands for each byte that starts no well-formed
// sequence, and <, >, & and the line and paragraph separators are escaped.
// Returns whether the text was valid UTF-8.
bool AppendJsonString(std::string& out, const char* text, std::size_t size);
