// The enumerators' own names of item types, statuses and saved states, as
// the exchange formats spell them. Not installed.
#pragma once

#include "report/LogItem.h"

namespace runjournal {

// The enumerator's name ("FILE", "NOTCH_TABLE", ...), or null for a value
// outside the enumeration.
const char* TypeEnumName(LogItem::Type type);
const char* StatusEnumName(LogItem::Status status);
const char* SavedEnumName(LogItem::Saved saved);

} // namespace runjournal
