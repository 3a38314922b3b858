/*
 * Each entry of the .inc file expands through RJ_STRING to one {id, text} pair; lookup is linear,
 * so the first entry of a repeated id wins.
 */
#include "resources/detail/StringTable.h"

#include "resources/detail/ResourceIds.h"

#define RJ_STRING(id, text) {id, text},
const RunJournalString RunJournalOwnStringTable[] = {
#include "resources/EnglishStrings.inc"
    {0, nullptr},
};
#undef RJ_STRING

const char* FindStringInTable(const RunJournalString* table, unsigned int id) {
    for (; table->id != 0; ++table) {
        if (table->id == id)
            return table->text;
    }
    return nullptr;
}
