// The OM version built by the plain walk over the report's public navigation:
// every placement scans the candidate parent's sub-items backwards with
// GetPrevSubItem, as the rules are written, without any index. The fuzz
// target compares the library's OM version with this one.
#pragma once

#include "report/RunJournal.h"

#include <string>

void ReferenceOMVersion(RunJournal& source, RunJournal& out);

// "" when `out`, built into an empty report without taking the shortening
// route, has the shape of an OM version, else the first item that breaks it.
std::string BrokenOMShape(RunJournal& out);
