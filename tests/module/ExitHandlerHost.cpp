// A test host whose exit handler uses the library after the library's own
// exit: the handler is registered before the library is loaded, so it runs
// after the library's ExitInstance has released its translation.
//
//   module_exit_handler_host <library> <probe>
//
// Prints the shortening warnings the library gives once from main and once
// more from the exit handler, after the line "after exit:". The library stays
// loaded to the end.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void (*g_PrintWarnings)() = nullptr;

void PrintWarningsAfterExit() {
    std::printf("after exit:\n");
    g_PrintWarnings();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <library> <probe>\n", argv[0]);
        return 2;
    }
    if (std::atexit(PrintWarningsAfterExit) != 0)
        return 1;
    void* probe = nullptr;
    if (dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) == nullptr ||
        (probe = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL)) == nullptr) {
        std::printf("cannot open: %s\n", dlerror());
        std::_Exit(1);
    }
    g_PrintWarnings = reinterpret_cast<void (*)()>(dlsym(probe, "PrintShorteningWarnings"));
    if (g_PrintWarnings == nullptr) {
        std::printf("the probe has no PrintShorteningWarnings\n");
        std::_Exit(1);
    }
    g_PrintWarnings();
    return 0;
}
