// The text form's worked example: the report whose lines the viewer must show.
#pragma once

#include "report/RunJournal.h"

// Builds the example into `report` (constructed with "Night batch") and
// refreshes it.
void BuildExampleReport(RunJournal& report);
