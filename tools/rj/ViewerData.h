// The viewer's embedded data: for each report shown (the report and its OM
// version), its rows depth-first in a compact binary form (base64); for all
// of them together, their distinct descriptions as one JSON array. The
// page's script (viewer/viewer.js) decodes exactly this layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RunJournal;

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
    // Writes the JSON array of every text interned, in id order.
    void WriteJson(std::ostream& out) const;

private:
    void Grow();

    void Allocate(std::size_t slots);

    std::vector<std::string_view> m_Texts;
    // Open addressing: 0 free, else the text's hash in the upper half and
    // its id + 1 in the lower, so that most misses touch no text.
    std::unique_ptr<std::uint64_t[]> m_Slots;
    std::size_t m_SlotCount = 0;
    std::string m_Json; // the array's elements so far
};

struct ViewerRows {
    std::size_t count = 0; // items, the root included
    std::string encoded;   // base64
};

ViewerRows EncodeViewerRows(const RunJournal& report, ViewerTexts& texts);

// `text` as a JSON string literal that is safe inside an HTML script element:
// valid UTF-8 is kept, any other byte is read as Latin-1, and <, >, & and the
// line and paragraph separators are escaped.
void AppendJsonString(std::string& out, const char* text, std::size_t size);
