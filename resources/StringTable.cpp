#include "resources/StringTable.h"

#include "resources/ResourceIds.h"

const RunJournalString RunJournalOwnStringTable[] = {
    {IDS_TRUNCATED_MODEL,
     "The Model name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {IDS_TRUNCATED_PIECE,
     "The Piece name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {IDS_TRUNCATED_STYLE,
     "The Style name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {IDS_TRUNCATED_NOTCH_TABLE,
     "The Notch table name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {IDS_TRUNCATED_MARKER,
     "The Marker name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {IDS_TRUNCATED_RULE_TABLE,
     "The Rule table name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {IDS_TRUNCATED_DIGITIZE_DATA,
     "The Digitize data name '%1' was truncated to '%2' to follow the Cutwise restrictions"},
    {0, nullptr},
};

const char* FindStringInTable(const RunJournalString* table, unsigned int id) {
    for (; table->id != 0; ++table) {
        if (table->id == id)
            return table->text;
    }
    return nullptr;
}
