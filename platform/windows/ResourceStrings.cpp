#include "platform/detail/ResourceStrings.h"

#include "platform/windows/WindowsApi.h"

bool LoadResourceString(HINSTANCE module, UINT id, std::string& text) {
    // With no buffer, LoadString gives the string in place: UTF-16, not
    // terminated, `length` units long. An empty string counts as none.
    const wchar_t* wide = nullptr;
    const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&wide), 0);
    if (length <= 0 || wide == nullptr)
        return false;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, length, &utf8[0], bytes, nullptr, nullptr);
    text.swap(utf8);
    return true;
}
