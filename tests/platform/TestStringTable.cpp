// A stand-in resource library: a string table of its own under the name that
// string look-up reads from a resource library.
#include "TestStrings.h"
#include "platform/Export.h"
#include "resources/detail/StringTable.h"

extern "C" RJ_API const RunJournalString RunJournalStringTable[] = {
    {kTestSwappedId, kTestSwappedText},
    {kTestCountId, kTestCountText},
    {kTestSkippedInsertId, kTestSkippedInsertText},
    {kTestThirdInsertId, kTestThirdInsertText},
    {kTestNumberInsertId, kTestNumberInsertText},
    {kTestWidthsId, kTestWidthsText},
    {0, nullptr},
};
