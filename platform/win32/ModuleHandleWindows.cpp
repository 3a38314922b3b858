#include "platform/ModuleHandle.h"

#include "platform/win32/WindowsApi.h"

// The linker's symbol at the start of this module's image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

HINSTANCE LibraryInstanceHandle() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}
