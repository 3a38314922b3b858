// Pieces of the command's output lines, for people: descriptions made safe
// for a terminal, columns aligned by display width, counts with their
// plural, lines without trailing blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LogItem;

// The text as a terminal should show it: valid UTF-8 as it stands, but
// control bytes (C0, DEL), C1 controls and the bidirectional controls that
// reorder what follows them shown as escapes ("\x1b", "\u202e"); a byte that
// is not part of valid UTF-8 as "\xNN"; a backslash as "\\".
std::string Printable(const char* text, std::size_t length);
std::string Printable(const std::string& text);

// The columns `text` takes on a terminal: wide characters two, combining
// marks none, an invalid byte one.
std::size_t DisplayWidth(const std::string& text);
// `text` with blanks after it (or before it) up to `width` columns.
std::string PadRight(const std::string& text, std::size_t width);
std::string PadLeft(const std::string& text, std::size_t width);

// "1 error", "2 errors", "0 errors"; `plural` when it is not `singular` + "s".
std::string Counted(std::uint64_t count, const std::string& singular,
                    const std::string& plural = "");

// Writes `line` and a line feed to standard output, without the blanks it
// ends in; a failed write ends the command.
void PutLine(std::string line);
// Flushes standard output; a failed write ends the command.
void FlushOutput();

// The text form's line of `item` at `depth`, without its line feed, from the
// library's names: what GetTextForm prints for that item alone.
std::string TextFormLine(const LogItem& item, int depth);
