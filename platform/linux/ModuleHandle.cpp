#include "platform/detail/ModuleHandle.h"

#include <dlfcn.h>

namespace {

// Any object of the library: dladdr on its address names librunjournal.so.
const char g_LibraryAnchor = 0;

} // namespace

HINSTANCE LibraryInstanceHandle() {
    Dl_info info{};
    if (dladdr(&g_LibraryAnchor, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}
