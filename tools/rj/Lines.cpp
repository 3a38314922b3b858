/*
 * Builds and writes lines of terminal text. Callers escape raw descriptions with Printable,
 * measure and pad them by display columns instead of bytes, and hand the finished line to PutLine,
 * which trims it and passes it to the buffered stdout. FlushOutput has to follow the last line,
 * because a write error may show only when the buffer is emptied. TextFormLine does no escaping
 * itself.
 */
#include "tools/rj/Lines.h"

#include "codec/detail/Printable.h"
#include "codec/detail/Utf8.h"
#include "report/LogItem.h"
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#if !defined(_WIN32)
#include <locale.h>
#endif

std::string Printable(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    runjournal::AppendPrintable(out, text, length);
    return out;
}

std::string Printable(const std::string& text) {
    return Printable(text.data(), text.size());
}

// Steps through the text one UTF-8 sequence at a time. A sequence length of 0 or 1 counts as one
// column and moves on one byte, so invalid input cannot stall the loop. An 'a' and a three-byte
// wide character give 1 + 2 = 3 columns for 4 bytes.
std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#if !defined(_WIN32)
    // wcwidth of the character in a UTF-8 locale of this thread only.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // Null when the locale could not be made; a multi-byte character then counts as one column.
    // Nothing may return before the locale is put back below, or the thread would keep it.
    const locale_t previous = utf8 != nullptr ? uselocale(utf8) : nullptr;
#endif
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = runjournal::Utf8SequenceLength(p + i, text.size() - i);
        if (n <= 1) {
            ++width;
            ++i;
            continue;
        }
        int columns = 1;
#if !defined(_WIN32)
        if (utf8 != nullptr) {
            wchar_t character = 0;
            std::mbstate_t state{};
            if (std::mbrtowc(&character, text.data() + i, n, &state) == n) {
                const int w = wcwidth(character);
                columns = w < 0 ? 1 : w;
            }
        }
#endif
        width += static_cast<std::size_t>(columns);
        i += n;
    }
#if !defined(_WIN32)
    if (previous != nullptr)
        uselocale(previous);
#endif
    return width;
}

std::string PadRight(const std::string& text, std::size_t width) {
    const std::size_t has = DisplayWidth(text);
    return has >= width ? text : text + std::string(width - has, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
    const std::size_t has = DisplayWidth(text);
    return has >= width ? text : std::string(width - has, ' ') + text;
}

std::string Counted(std::uint64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + ' ' +
           (count == 1       ? singular
            : plural.empty() ? singular + 's'
                             : plural);
}

// Takes a copy to trim in place. A line of blanks alone becomes an empty line; tabs at the end
// stay.
void PutLine(std::string line) {
    const std::size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

void FlushOutput() {
    if (std::fflush(stdout) != 0)
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

// A message at depth 2 gives 8 blanks, its status name, ": ", the description and a closing blank.
// UNKNOWN and ROOT items get no name in front.
std::string TextFormLine(const LogItem& item, int depth) {
    std::string line;
    if (depth > 0)
        line.append(static_cast<std::size_t>(depth) * 4, ' ');
    const LogItem::Type type = item.GetType();
    if (type == LogItem::MESSAGE) {
        line += LogItem::GetStatusName(item.GetStatus());
        line += ": ";
    } else if (type != LogItem::UNKNOWN && type != LogItem::ROOT) {
        line += LogItem::GetTextFormTypeName(type);
        line += ": ";
    }
    line += item.GetDescr().c_str(); // up to a NUL, as the text form
    line += ' ';
    if (item.GetSaved() != LogItem::NONE) {
        line += '(';
        line += LogItem::GetSavedName(item.GetSaved());
        line += ") ";
    }
    return line;
}
