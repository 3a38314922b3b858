#include "platform/detail/ModuleHandle.h"

#include "platform/windows/WindowsApi.h"

// The linker's symbol at the start of this module's image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

HINSTANCE LibraryInstanceHandle() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}
