// CWinApp: the base of a library's application object. The platform entry
// point (ModuleEntryPoint) sets m_hInstance and calls InitInstance when the
// library is loaded, and ExitInstance when it is unloaded.
#pragma once

#include "platform/detail/ApiTypes.h"

class CWinApp {
public:
    CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp() = default;

    // The base's start-up: nothing to do; TRUE.
    virtual BOOL InitInstance() { return TRUE; }
    // The base's exit: nothing to release; the exit code 0.
    virtual int ExitInstance() { return 0; }

    HINSTANCE m_hInstance = nullptr; // the library's own instance
};
