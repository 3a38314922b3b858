/*
 * Keeps the text in a std::string and takes a null pointer as no text. Lengths that come from
 * strlen or another string pass CheckLength before m_Text changes, so a length_error leaves the
 * old value intact. Both += operators forward to Append.
 */
#include "platform/CString.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

// In 64-bit arithmetic, which neither length can wrap.
void CString::CheckLength(std::size_t existing, std::size_t added) {
    if (static_cast<std::uint64_t>(existing) + added > static_cast<std::uint64_t>(INT_MAX))
        throw std::length_error("CString: longer than INT_MAX bytes");
}

CString::CString(const char* text) {
    if (text != nullptr) {
        const std::size_t length = std::strlen(text);
        CheckLength(0, length);
        m_Text.assign(text, length);
    }
}

CString::CString(const char* text, int length) {
    // An int cannot exceed INT_MAX, so CheckLength is not needed. The caller must supply `length`
    // readable bytes; a NUL among them is copied too.
    if (text != nullptr && length > 0)
        m_Text.assign(text, static_cast<std::size_t>(length));
}

CString& CString::operator=(const char* text) {
    if (text == nullptr) {
        m_Text.clear();
    } else {
        const std::size_t length = std::strlen(text);
        CheckLength(0, length);
        m_Text.assign(text, length);
    }
    return *this;
}

void CString::Preallocate(int length) {
    if (length > 0)
        m_Text.reserve(static_cast<std::size_t>(length));
}

void CString::Truncate(int length) noexcept {
    const std::size_t keep = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Resizing only downwards needs no allocation, which keeps noexcept true: with 3 bytes stored,
    // 5 changes nothing and -1 empties the text.
    if (keep < m_Text.size())
        m_Text.resize(keep);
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
        Append(text, std::strlen(text));
}

void CString::Append(const CString& text) {
    CheckLength(m_Text.size(), text.m_Text.size());
    m_Text.append(text.m_Text);
}

void CString::Append(const char* text, std::size_t length) {
    if (text != nullptr) {
        CheckLength(m_Text.size(), length);
        m_Text.append(text, length);
    }
}

bool CString::operator==(const char* text) const {
    // Comparing a std::string with a null pointer is undefined, hence the substitute.
    return m_Text == (text != nullptr ? text : "");
}
