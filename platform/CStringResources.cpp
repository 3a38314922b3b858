// CString's string-table members: LoadString and FormatMessage.
#include "platform/CString.h"
#include "platform/MessageFormat.h"
#include "platform/ModuleState.h"
#include "platform/ResourceStrings.h"

#include <cstdarg>
#include <vector>

namespace {

// The string `id` under this thread's current module state. Its resource
// handle names the table: the library's own one for the library's own
// instance handle (or no handle), otherwise the string table of the resource
// library behind the handle. An id that such a table lacks, or a resource
// library without a table, falls back to the library's own text. False when
// the library's own table has no such id either.
bool LookUpString(UINT id, std::string& text) {
    const HINSTANCE own = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
    const HINSTANCE handle = AfxGetModuleState()->m_hCurrentResourceHandle;
    if (handle != nullptr && handle != own && LoadResourceString(handle, id, text))
        return true;
    return LoadResourceString(own, id, text);
}

} // namespace

BOOL CString::LoadString(UINT id) {
    m_Text.clear();
    return LookUpString(id, m_Text);
}

void CString::FormatMessage(UINT id, ...) {
    std::string found;
    const char* format = LookUpString(id, found) ? found.c_str() : nullptr;
    const std::vector<InsertKind> kinds = MessageInsertKinds(format);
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

    m_Text = FormatMessageText(format, inserts);
}
