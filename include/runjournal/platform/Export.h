// The one export macro of the library. On Linux, librunjournal.so is built
// with hidden visibility and only declarations marked RJ_API are visible to
// hosts. On Windows, RJ_API exports them from RunJournal.dll while it is
// built (CMake defines runjournal_EXPORTS) and imports them in a host.
#pragma once

#if defined(_WIN32)
#if defined(runjournal_EXPORTS)
#define RJ_API __declspec(dllexport)
#else
#define RJ_API __declspec(dllimport)
#endif
#else
#define RJ_API __attribute__((visibility("default")))
#endif
