// Checks that stop the fuzzer with a report of what failed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Both macros print file, line and what failed to stderr and then call abort, which libFuzzer
// reports as a crash of the current input. Unlike assert they stay active when NDEBUG is defined.
// The do/while (false) wrapper makes each one a single statement, so it can stand in an unbraced
// if before an else. FUZZ_CHECK_NO_FAULT evaluates its argument once, into a string of its own; a
// comma outside parentheses would split the argument of either macro.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// For the checkers that describe a failure in a string and give "" when all is well.
#define FUZZ_CHECK_NO_FAULT(description)                                                           \
    do {                                                                                           \
        const std::string fault_ = (description);                                                  \
        if (!fault_.empty()) {                                                                     \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, fault_.c_str());               \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
