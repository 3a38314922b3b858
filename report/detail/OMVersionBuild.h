// What the report's OM members (report/OMVersion.cpp) ask of the OM builder,
// which views/ holds: the members take the report's lock and check their
// arguments, the builder places the items. views/OMBuilder.cpp defines these.
// Not installed.
#pragma once

#include "report/RunJournal.h"

#include <cstddef>
#include <cstdint>

namespace runjournal {

// Finds or creates the item of `out` that stands for `item`, starting at the
// candidate parent `parent` (an item of `out`); its index in `out`.
std::int32_t PlaceOMItem(RunJournal& out, LogItem& parent, const LogItem& item);

// Carries the sub-items of `source` into `out` below the item with index
// `omParentIdx`, whose OM level is `omLevel`; `out` has room made for about
// `expectedItems` more items.
void EnrichOMVersion(RunJournal& out, std::size_t expectedItems, const LogItem& source,
                     std::int32_t omParentIdx, int omLevel);

} // namespace runjournal
