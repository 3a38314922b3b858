// The OM builder as the report's OM members (report/OMVersion.cpp) see it:
// the members take the report's lock and check their arguments, the builder
// places the items. views/OMBuilder.cpp implements it and installs it as the
// library loads, so that report/ calls it without depending on the folder
// above. Not installed.
#pragma once

#include "report/RunJournal.h"

#include <cstddef>
#include <cstdint>

namespace runjournal {

class OMVersionBuilder {
public:
    // Finds or creates the item of `out` that stands for `item`, starting at
    // the candidate parent `parent` (an item of `out`); its index in `out`.
    virtual std::int32_t Place(RunJournal& out, LogItem& parent, const LogItem& item) const = 0;
    // Carries the sub-items of `source` into `out` below the item with index
    // `omParentIdx`, whose OM level is `omLevel`; `out` has room made for
    // about `expectedItems` more items.
    virtual void Enrich(RunJournal& out, std::size_t expectedItems, const LogItem& source,
                        std::int32_t omParentIdx, int omLevel) const = 0;

protected:
    ~OMVersionBuilder() = default;
};

// Makes `builder`, which lives as long as the library, the one the OM
// members call. Called once, while the library loads, before any thread of
// the host can reach a report.
void InstallOMVersionBuilder(const OMVersionBuilder& builder);

} // namespace runjournal
