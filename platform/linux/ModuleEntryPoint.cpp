/*
 * Ties InitInstance and ExitInstance to the lifetime of one object; the instance handle is set
 * first, so that InitInstance can use it.
 */
#include "platform/detail/ModuleEntryPoint.h"

#include "platform/detail/ModuleState.h"

ModuleEntryPoint::ModuleEntryPoint(CWinApp& app) : m_App(app) {
    m_App.m_hInstance = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
    m_App.InitInstance();
}

ModuleEntryPoint::~ModuleEntryPoint() {
    m_App.ExitInstance();
}
