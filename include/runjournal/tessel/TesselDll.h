// The companion library's reporting interface.
//
// A client listens to the companion library's reports by creating a
// HookReport with a callable; the library calls every installed callable once
// per report, in the order they were installed, until the HookReport is
// destroyed. Installing, removing and reporting are safe from any thread.
#pragma once

#include <boost/function.hpp>

#if defined(_WIN32)
#if defined(tessel_EXPORTS)
#define TESSEL_API __declspec(dllexport)
#else
#define TESSEL_API __declspec(dllimport)
#endif
#else
#define TESSEL_API __attribute__((visibility("default")))
#endif

namespace TesselDll {

class TESSEL_API HookReport {
public:
    // A fixed underlying type, so that any int passes through defined.
    enum Level : int { LEVEL_WARNING = 0, LEVEL_ERROR = 1, LEVEL_INFO = 2 };
    typedef boost::function<void(HookReport::Level, const char*)> Callback;

    // Installs a copy of `callback`.
    explicit HookReport(const Callback& callback);
    // Removes the callable. When it returns, no call of the callable is
    // running on another thread and none begins; a call on the calling
    // thread itself (a callable that removes its own hook) may still be
    // on the stack below.
    ~HookReport();

    HookReport(const HookReport&) = delete;
    HookReport& operator=(const HookReport&) = delete;

private:
    struct Entry;
    Entry* m_pEntry;
};

// The companion library reporting: calls every installed callable once with
// `level` and `text`, in the order they were installed.
TESSEL_API void Report(HookReport::Level level, const char* text);

} // namespace TesselDll
