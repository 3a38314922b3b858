// The German string table of RunJournalRes.dll (UTF-8): the shortening
// sentences, with the full name at %1 and the shortened name at %2.
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

extern "C" const RunJournalString RunJournalStringTable[] = {
    {IDS_TRUNCATED_MODEL, "Der Name des Modells '%1' wurde auf '%2' gekürzt, um die "
                          "Einschränkungen von Cutwise einzuhalten"},
    {IDS_TRUNCATED_PIECE, "Der Name des Schnittteils '%1' wurde auf '%2' gekürzt, um die "
                          "Einschränkungen von Cutwise einzuhalten"},
    {IDS_TRUNCATED_STYLE, "Der Name des Stils '%1' wurde auf '%2' gekürzt, um die "
                          "Einschränkungen von Cutwise einzuhalten"},
    {IDS_TRUNCATED_NOTCH_TABLE, "Der Name der Knipstabelle '%1' wurde auf '%2' gekürzt, um die "
                                "Einschränkungen von Cutwise einzuhalten"},
    {IDS_TRUNCATED_MARKER, "Der Name des Schnittbilds '%1' wurde auf '%2' gekürzt, um die "
                           "Einschränkungen von Cutwise einzuhalten"},
    {IDS_TRUNCATED_RULE_TABLE, "Der Name der Regeltabelle '%1' wurde auf '%2' gekürzt, um die "
                               "Einschränkungen von Cutwise einzuhalten"},
    {IDS_TRUNCATED_DIGITIZE_DATA, "Der Name der Digitalisierdaten '%1' wurde auf '%2' gekürzt, "
                                  "um die Einschränkungen von Cutwise einzuhalten"},
    {0, nullptr},
};
