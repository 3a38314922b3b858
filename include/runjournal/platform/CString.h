// CString: a narrow, counted string in the manner of MFC's CString.
//
// It may hold NUL bytes; GetString() and the conversion to const char* give
// the text up to the first of them to C callers. Appending is amortised
// constant time.
//
// It holds at most INT_MAX bytes, the largest length GetLength() can give:
// an operation that would make it longer throws std::length_error and leaves
// the string as it was.
#pragma once

#include "platform/Export.h"

#include <cstddef>
#include <string>

class RJ_API CString {
public:
    CString() = default;
    // A null pointer gives the empty string. Explicit, so that a string
    // literal passed to the report picks its std::string form.
    explicit CString(const char* text);
    // Takes exactly `length` bytes, NUL bytes included; a negative length counts as 0.
    CString(const char* text, int length);
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    ~CString() = default;

    int GetLength() const { return static_cast<int>(m_Text.size()); }
    const char* GetString() const { return m_Text.c_str(); }
    operator const char*() const { return m_Text.c_str(); }
    bool IsEmpty() const { return m_Text.empty(); }
    void Empty() { m_Text.clear(); }
    // Makes room for `length` bytes in all, so that appending up to that
    // length allocates nothing; the text does not change.
    void Preallocate(int length);
    // Keeps the first `length` bytes; a length at or beyond GetLength() (or
    // below 0, which counts as 0) changes nothing else. Never throws.
    void Truncate(int length) noexcept;

    CString& operator+=(const char* text);
    CString& operator+=(const CString& text);
    void Append(const char* text);
    void Append(const CString& text);
    // Appends exactly `length` bytes of `text`.
    void Append(const char* text, std::size_t length);

    bool operator==(const CString& other) const { return m_Text == other.m_Text; }
    bool operator!=(const CString& other) const { return !(*this == other); }
    // Compares with the text of `text` up to its NUL; null compares as empty.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }

    // Replaces the text by the string `id` of the library's string table:
    // the translation's when one was loaded at start-up (a host's calls
    // always read the library's resources), and for an id the translation
    // lacks, the library's own. False, leaving the text empty, when neither
    // has the string.
    int LoadString(unsigned int id);
    // Loads the string `id` as LoadString does and formats it with the insert
    // syntax of Win32 FormatMessage (platform/detail/MessageFormat.h); the variable
    // arguments are the inserts, read in index order with the types their
    // conversions need. Empty text when no table has the string.
    //
    // For an id of the library's own table (1 to 7) the arguments are those
    // its own sentence takes, and a resource library's sentence is used only
    // when it uses no other insert and reads each as the same type (widths,
    // precisions and flags may differ); otherwise the library's own sentence
    // is. A sentence of any other id comes from the host's own resource
    // library alone: that its inserts match the arguments passed is the
    // host's responsibility.
    void FormatMessage(unsigned int id, ...);

private:
    // Throws std::length_error unless `existing` + `added` bytes fit.
    static void CheckLength(std::size_t existing, std::size_t added);

    std::string m_Text;
};
