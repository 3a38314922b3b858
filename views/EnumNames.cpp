/*
 * Turns enum values into names by indexing static tables, so a table's order must match its
 * enumerators' numeric values.
 */
#include "views/EnumNames.h"

namespace runjournal {

const char* TypeEnumName(LogItem::Type type) {
    static const char* const names[] = {"UNKNOWN", "ROOT",        "ACTIVITY", "FILE",
                                        "MODEL",   "STYLE",       "PIECE",    "RULE_TABLE",
                                        "SIZE",    "MESSAGE",     "NOTCH_TABLE", "MARKER",
                                        "DIGITIZE_DATA"};
    // The bound is the table's length: 12 gives "DIGITIZE_DATA", 13 gives null; a longer table
    // needs a larger bound.
    return type >= 0 && type < 13 ? names[type] : nullptr;
}

const char* StatusEnumName(LogItem::Status status) {
    static const char* const names[] = {"INFO", "WARNING", "FATAL"};
    return status >= 0 && status < 3 ? names[status] : nullptr;
}

const char* SavedEnumName(LogItem::Saved saved) {
    static const char* const names[] = {"NONE", "NOT_SAVED", "SAVED"};
    // The lower check keeps a negative value cast to the enum from indexing before the table.
    return saved >= 0 && saved < 3 ? names[saved] : nullptr;
}

} // namespace runjournal
