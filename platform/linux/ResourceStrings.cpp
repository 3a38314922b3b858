/*
 * Looks a string up by id in the library's own table or, for another module, in the one it exports
 * as RunJournalStringTable. When the table or the id is not found, text stays unchanged.
 */
#include "platform/detail/ResourceStrings.h"

#include "platform/detail/ModuleHandle.h"
#include "resources/detail/StringTable.h"

#include <dlfcn.h>

bool LoadResourceString(HINSTANCE module, UINT id, std::string& text) {
    const RunJournalString* table = RunJournalOwnStringTable;
    if (module != LibraryInstanceHandle()) {
        table = static_cast<const RunJournalString*>(dlsym(module, "RunJournalStringTable"));
        if (table == nullptr)
            return false;
    }
    const char* found = FindStringInTable(table, id);
    if (found == nullptr)
        return false;
    text = found;
    return true;
}
