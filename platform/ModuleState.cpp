#include "platform/detail/ModuleState.h"

#include "platform/detail/ModuleHandle.h"

namespace {

// This thread's current state; null stands for the library's own. Constant
// initialised, so it is valid before any constructor of the library runs.
thread_local AFX_MODULE_STATE* t_pCurrentState = nullptr;

} // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    // Built on first use, so that constructors of other translation units may
    // ask for it while the library is being loaded.
    static AFX_MODULE_STATE state = {LibraryInstanceHandle(), LibraryInstanceHandle()};
    return &state;
}

AFX_MODULE_STATE* AfxGetModuleState() {
    return t_pCurrentState != nullptr ? t_pCurrentState : AfxGetStaticModuleState();
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevState(t_pCurrentState) {
    t_pCurrentState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    t_pCurrentState = m_pPrevState;
}
