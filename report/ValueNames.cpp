// The names of types, statuses and saved states: what the text form prints
// and what hosts show.
#include "report/LogItem.h"

#include <cstddef>

namespace {

// The sign is tested before the cast, which would turn a negative value into a huge index. The
// fallback is an empty string and not null, so NameTable can take its length.
template <std::size_t N> const char* NameAt(const char* const (&names)[N], int value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : "";
}

} // namespace

// The value itself is the index, so the order here must follow the enumeration.
const char* LogItem::GetTypeName(Type type) {
    static const char* const names[] = {"UNKNOWN",     "ROOT",   "ACTIVITY",     "FILE", "MODEL",
                                        "STYLE",       "PIECE",  "RULE_TABLE",   "SIZE", "MESSAGE",
                                        "NOTCH_TABLE", "MARKER", "DIGITIZE_DATA"};
    return NameAt(names, type);
}

// NOTCH_TABLE and MARKER get an empty name but still a prefix in Line, so their lines begin with a
// bare colon after the indentation.
const char* LogItem::GetTextFormTypeName(Type type) {
    switch (type) {
    case UNKNOWN:
    case ROOT:
    case NOTCH_TABLE:
    case MARKER:
        return "";
    default:
        return GetTypeName(type);
    }
}

const char* LogItem::GetStatusName(Status status) {
    static const char* const names[] = {"INFO", "WARNING", "FATAL"};
    return NameAt(names, status);
}

const char* LogItem::GetSavedName(Saved saved) {
    static const char* const names[] = {"NONE", "NOT_SAVED", "SAVED"};
    return NameAt(names, saved);
}
