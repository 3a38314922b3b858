// The platform entry point of a library with an application object.
//
// Define exactly one, in the file that defines the application object and
// after it: static objects of one file are built in order and destroyed in
// reverse, so start-up runs once the application object exists, when the
// library is loaded (at program start or by dlopen), and exit runs before it
// is destroyed, when the library is unloaded (by dlclose or at exit). On
// Windows the object only registers the application object; DllMain starts
// it at process attach with the instance handle it is given and ends it at
// process detach.
#pragma once

#include "platform/detail/AppObject.h"

class ModuleEntryPoint {
public:
    // Gives `app` the library's own instance handle and calls InitInstance
    // (on Windows, DllMain does); its result is not used: the library loads
    // in any case.
    explicit ModuleEntryPoint(CWinApp& app);
    // Calls ExitInstance (on Windows, DllMain does).
    ~ModuleEntryPoint();

    ModuleEntryPoint(const ModuleEntryPoint&) = delete;
    ModuleEntryPoint& operator=(const ModuleEntryPoint&) = delete;

private:
    CWinApp& m_App;
};
