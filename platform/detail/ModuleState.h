// Module state: which module's resources string look-ups read.
//
// Each thread has a current module state. Until a thread makes another one
// current, its current state is the library's own static state, whose
// instance handle identifies the library's own module. Another state, whose
// resource handle is the handle of a loaded resource library (dlopen on
// Linux, LoadLibrary on Windows), is made current with AFX_MAINTAIN_STATE2;
// the library makes its own state current the same way before it loads one
// of its own strings.
//
// Internal: neither installed nor exported from the library (the linker's
// version script keeps it local). RJ_API makes it reachable from the tests'
// own build of the library, which has no version script.
#pragma once

#include "platform/Export.h"
#include "platform/detail/ApiTypes.h"

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
};

// This thread's current module state.
RJ_API AFX_MODULE_STATE* AfxGetModuleState();
// The library's own module state. Its instance handle is the library's own
// (platform/detail/ModuleHandle.h); its resource handle starts equal to it.
RJ_API AFX_MODULE_STATE* AfxGetStaticModuleState();

// Makes `state` this thread's current module state for the guard's scope and
// restores the previous one when the scope ends, on every path.
class RJ_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevState;
};
