// The viewer's embedded data for one report: its rows depth-first in a
// compact binary form (base64) and its distinct texts as a JSON array. The
// page's script (viewer/viewer.js) decodes exactly this layout.
#pragma once

#include <cstddef>
#include <string>

class RunJournal;

struct ViewerData {
    std::size_t rows = 0;  // items, the root included
    std::size_t texts = 0; // distinct descriptions
    std::string encodedRows;
    std::string textsJson;
};

ViewerData EncodeViewerData(const RunJournal& report);

// `text` as a JSON string literal that is safe inside an HTML script element:
// valid UTF-8 is kept, any other byte is read as Latin-1, and <, >, & and the
// line and paragraph separators are escaped.
void AppendJsonString(std::string& out, const char* text, std::size_t size);
