// The Windows entry point: the C runtime builds the library's static objects,
// the application object among them, and then calls DllMain, which gives the
// application object the instance handle it is passed and starts it. At
// detach DllMain ends it, before the runtime destroys the static objects.
#include "platform/detail/ModuleEntryPoint.h"

#include "platform/windows/WindowsApi.h"

namespace {

// The application object, registered by the one ModuleEntryPoint.
CWinApp* s_pApp = nullptr;

} // namespace

ModuleEntryPoint::ModuleEntryPoint(CWinApp& app) : m_App(app) {
    s_pApp = &m_App;
}

ModuleEntryPoint::~ModuleEntryPoint() {
    s_pApp = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (s_pApp == nullptr)
        return TRUE;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        s_pApp->m_hInstance = instance;
        // Its result is not used: the library loads in any case.
        s_pApp->InitInstance();
        break;
    case DLL_PROCESS_DETACH:
        s_pApp->ExitInstance();
        break;
    default:
        break;
    }
    return TRUE;
}
