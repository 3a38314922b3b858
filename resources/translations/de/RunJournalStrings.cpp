// The German string table of RunJournalRes.dll as the Linux build exports it.
#include "resources/detail/ResourceIds.h"
#include "resources/detail/StringTable.h"

#define RJ_STRING(id, text) {id, text},
extern "C" const RunJournalString RunJournalStringTable[] = {
#include "GermanStrings.inc"
    {0, nullptr},
};
#undef RJ_STRING
