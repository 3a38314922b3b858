// Checks for journals: a report rebuilt from its journal against the report
// itself. Used by the journal tests, the differential test and the fuzz
// targets.
#pragma once

#include "report/RunJournal.h"

#include <string>

// "" when `loaded` is exactly `expected`: every field of every item (an item
// that named `expected` or any other report names `loaded`), the cursor,
// the times, the text form, and the OM version with its times and its export
// records. Else the first difference. With `exactTimes` false, times only
// have to agree on which items are still open (for a report rebuilt by
// running the same job again, at other times).
std::string JournalDifference(RunJournal& expected, RunJournal& loaded, bool exactTimes = true);
