#include "platform/Win32Library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

thread_local DWORD t_LastError = 0;

// Why `path` could not be loaded: the errno of opening or reading it if
// either fails, otherwise ENOEXEC.
DWORD LoadFailureCode(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return static_cast<DWORD>(errno);
    unsigned char firstByte = 0;
    const DWORD code = read(fd, &firstByte, 1) < 0 ? static_cast<DWORD>(errno) : ENOEXEC;
    close(fd);
    return code;
}

} // namespace

HINSTANCE LoadLibraryFile(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        dlerror(); // the failure is reported here; leave no message for the host's dlerror()
        t_LastError = LoadFailureCode(path);
    }
    return library;
}

BOOL FreeLibrary(HINSTANCE library) {
    return dlclose(library) == 0;
}

DWORD GetLastError() {
    return t_LastError;
}
