// Which names the report shortens (report/NameShortening.cpp takes the
// route): an object's name of more than kMaxNameLength bytes, for the types
// that have a shortening sentence. Not installed.
#pragma once

#include "report/LogItem.h"

#include <cstddef>

namespace runjournal {

const std::size_t kMaxNameLength = 20; // bytes of an object's name

inline bool IsShorteningType(LogItem::Type type) {
    switch (type) {
    case LogItem::MODEL:
    case LogItem::STYLE:
    case LogItem::PIECE:
    case LogItem::RULE_TABLE:
    case LogItem::NOTCH_TABLE:
    case LogItem::MARKER:
    case LogItem::DIGITIZE_DATA:
        return true;
    default:
        return false;
    }
}

// Whether adding an item of `type` named with `nameBytes` bytes takes the
// shortening route.
inline bool TakesShortening(LogItem::Type type, std::size_t nameBytes) {
    return IsShorteningType(type) && nameBytes > kMaxNameLength;
}

} // namespace runjournal
