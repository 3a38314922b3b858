#include "module/detail/RunJournalApp.h"

#include "module/detail/ResourceLibrary.h"
#include "platform/detail/LibraryLoad.h"
#include "platform/detail/ModuleEntryPoint.h"
#include "platform/detail/ModuleState.h"

namespace {

const char kTranslatedResourceLibrary[] = "RunJournalRes.dll";

} // namespace

CRunJournalApp::CRunJournalApp() : m_hResourceDll(nullptr) {}

BOOL CRunJournalApp::InitInstance() {
    CWinApp::InitInstance();
    const HINSTANCE handle = LoadResourceLibrary(m_hInstance, kTranslatedResourceLibrary);
    m_hResourceDll = handle;
    // The library's own module state is current during start-up; string
    // look-ups under it read the translated table from now on.
    if (handle != nullptr)
        AfxGetModuleState()->m_hCurrentResourceHandle = handle;
    return TRUE;
}

int CRunJournalApp::ExitInstance() {
    if (m_hResourceDll != nullptr) {
        // Hosts may still call the library after exit (an exit handler that
        // ran before this one was registered): the module state names the
        // library's own table again before the translation goes, so that no
        // later look-up reads a released library.
        AFX_MODULE_STATE* state = AfxGetStaticModuleState();
        if (state->m_hCurrentResourceHandle == m_hResourceDll)
            state->m_hCurrentResourceHandle = state->m_hCurrentInstanceHandle;
        FreeLibrary(m_hResourceDll);
        m_hResourceDll = nullptr;
    }
    return CWinApp::ExitInstance();
}

namespace {

// The one application object, and after it in this file the entry point that
// starts it when the library is loaded and ends it when it is unloaded.
CRunJournalApp theApp;
ModuleEntryPoint theEntryPoint(theApp);

} // namespace
