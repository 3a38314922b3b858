// CString's string-table members: LoadString and FormatMessage.
#include "platform/CString.h"
#include "platform/detail/MessageFormat.h"
#include "platform/detail/ModuleState.h"
#include "platform/detail/ResourceStrings.h"

#include <cstdarg>
#include <utility>
#include <vector>

namespace {

// The string `id` in the string table of this thread's current resource
// library: the one behind the current module state's resource handle. False
// when the handle is the library's own instance (or none), when that library
// has no table, or when its table lacks the id.
bool LookUpResourceLibraryString(UINT id, std::string& text) {
    const HINSTANCE handle = AfxGetModuleState()->m_hCurrentResourceHandle;
    if (handle == nullptr || handle == AfxGetStaticModuleState()->m_hCurrentInstanceHandle)
        return false;
    return LoadResourceString(handle, id, text);
}

// The string `id` of the library's own table.
bool LookUpOwnString(UINT id, std::string& text) {
    return LoadResourceString(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, id, text);
}

} // namespace

BOOL CString::LoadString(UINT id) {
    // The resource library's string, falling back to the library's own text.
    m_Text.clear();
    return LookUpResourceLibraryString(id, m_Text) || LookUpOwnString(id, m_Text);
}

void CString::FormatMessage(UINT id, ...) {
    // The caller passes the arguments that the library's own sentence takes.
    // A translated sentence is used only when it reads no other argument, and
    // none as another type; otherwise the library's own sentence is.
    std::string ownText, translatedText;
    const char* const original = LookUpOwnString(id, ownText) ? ownText.c_str() : nullptr;
    const char* format =
        LookUpResourceLibraryString(id, translatedText) ? translatedText.c_str() : nullptr;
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
