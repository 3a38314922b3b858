#include "platform/detail/FileSearch.h"

#include <fcntl.h>
#include <unistd.h>

// A search is an O_PATH descriptor of the path: it proves the path exists
// without reading, running or blocking on what is there.
HANDLE FindFirstFileA(const char* path) {
    const int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

BOOL FindClose(HANDLE search) {
    return close(static_cast<int>(reinterpret_cast<std::intptr_t>(search))) == 0;
}
