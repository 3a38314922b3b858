#include "platform/CString.h"

#include <cstring>

CString::CString(const char* text) {
    if (text != nullptr)
        m_Text.assign(text);
}

CString::CString(const char* text, int length) {
    if (text != nullptr && length > 0)
        m_Text.assign(text, static_cast<std::size_t>(length));
}

CString& CString::operator=(const char* text) {
    if (text == nullptr)
        m_Text.clear();
    else
        m_Text.assign(text);
    return *this;
}

CString& CString::operator+=(const char* text) {
    Append(text);
    return *this;
}

CString& CString::operator+=(const CString& text) {
    Append(text);
    return *this;
}

void CString::Append(const char* text) {
    if (text != nullptr)
        m_Text.append(text);
}

void CString::Append(const CString& text) {
    m_Text.append(text.m_Text);
}

void CString::Append(const char* text, std::size_t length) {
    if (text != nullptr)
        m_Text.append(text, length);
}

bool CString::operator==(const char* text) const {
    return m_Text == (text != nullptr ? text : "");
}
