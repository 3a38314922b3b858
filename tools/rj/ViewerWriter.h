// The browser viewer: one self-contained HTML file with the report, its OM
// version, the page's styles and script. It makes no network request: a
// Content-Security-Policy with a fresh nonce lets only its own script and
// styles run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class RunJournal;

// Where the report came from, for the page's header.
struct ViewerSource {
    std::string name;            // the journal's file name; empty for a report in memory
    bool journal = false;        // read from a journal
    bool endedCleanly = false;   // the journal's end mark was seen
    std::uint64_t tornBytes = 0; // bytes of a torn tail that were dropped
    std::int64_t damagedOffset = -1;
};

// A fresh nonce for a page's Content-Security-Policy.
std::string MakeNonce();
// `text` with & < > " ' as HTML's entities.
std::string HtmlEscape(std::string_view text);

// Writes the viewer of `report` (refreshed by the caller, if wanted) to `out`.
void WriteViewer(std::ostream& out, const RunJournal& report, const ViewerSource& source);
