// Editing a good document into a bad one, for the tests of what a reader
// refuses.
#pragma once

#include <gtest/gtest.h>

#include <string>

// `text` with its first `from` replaced by `to`; a test failure when `text`
// holds no `from` (a case that would test nothing).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
