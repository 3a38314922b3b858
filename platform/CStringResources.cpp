// CString's string-table members: LoadString and FormatMessage.
#include "platform/CString.h"
#include "platform/MessageFormat.h"
#include "platform/ModuleState.h"
#include "resources/StringTable.h"

#include <cstdarg>
#include <dlfcn.h>
#include <utility>
#include <vector>

namespace {

// The string `id` in the table of this thread's current resource library:
// the RunJournalStringTable that the resource library behind the current
// module state's resource handle exports. Null when the handle is the
// library's own instance (or none), when that library has no table, or when
// its table lacks the id.
const char* LookUpResourceLibraryString(UINT id) {
    const HINSTANCE handle = AfxGetModuleState()->m_hCurrentResourceHandle;
    if (handle == nullptr || handle == AfxGetStaticModuleState()->m_hCurrentInstanceHandle)
        return nullptr;
    const auto* table =
        static_cast<const RunJournalString*>(dlsym(handle, "RunJournalStringTable"));
    return table != nullptr ? FindStringInTable(table, id) : nullptr;
}

// The string `id` under this thread's current module state: the resource
// library's, falling back to the library's own text. Null when the library's
// own table has no such id either.
const char* LookUpString(UINT id) {
    if (const char* text = LookUpResourceLibraryString(id))
        return text;
    return FindStringInTable(RunJournalOwnStringTable, id);
}

} // namespace

BOOL CString::LoadString(UINT id) {
    const char* text = LookUpString(id);
    *this = text;
    return text != nullptr;
}

void CString::FormatMessage(UINT id, ...) {
    // The caller passes the arguments that the library's own sentence takes.
    // A translated sentence is used only when it reads no other argument, and
    // none as another type; otherwise the library's own sentence is.
    const char* const original = FindStringInTable(RunJournalOwnStringTable, id);
    const char* format = LookUpResourceLibraryString(id);
    if (format == nullptr || (original != nullptr && !MessageInsertsFit(format, original)))
        format = original;
    const std::vector<InsertKind> kinds =
        MessageInsertKinds(original != nullptr ? original : format);
    std::vector<MessageInsert> inserts;
    inserts.reserve(kinds.size());

    // Read the arguments in index order, each with the type its conversion needs.
    va_list args;
    va_start(args, id);
    for (const InsertKind kind : kinds) {
        MessageInsert insert{kind, nullptr, 0};
        switch (kind) {
        case InsertKind::TEXT:
            insert.text = va_arg(args, const char*);
            break;
        case InsertKind::INT:
            insert.number = va_arg(args, int);
            break;
        case InsertKind::LONG:
            insert.number = va_arg(args, long);
            break;
        case InsertKind::LONG_LONG:
            insert.number = va_arg(args, long long);
            break;
        case InsertKind::SIZE:
            insert.number = static_cast<long long>(va_arg(args, std::size_t));
            break;
        }
        inserts.push_back(insert);
    }
    va_end(args);

    std::string text = FormatMessageText(format, inserts);
    CheckLength(0, text.size());
    m_Text = std::move(text);
}
