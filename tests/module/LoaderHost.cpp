// The test host of the resource loader: a program that does not link the
// library but loads a staged copy of it with dlopen, the way a plug-in host
// would.
//
//   module_loader_host <library> <probe> [<held file>]
//
// With a held file, the host opens that file itself before it loads the
// library and closes it last. In between it prints, on standard output, the
// shortening warnings the library gives (through the probe) and, after the
// load, after the unload and after closing the held file, which files of the
// names librunjournal*, RunJournalRes* and SharedUiText* are mapped into the
// process. Standard error is left to the library.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

bool IsFileOfInterest(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const char* prefix : {"librunjournal", "RunJournalRes", "SharedUiText"}) {
        if (name.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// Each line of /proc/self/maps ends, after five fields, with the path of the
// mapped file, if any.
void PrintMappedFiles(const char* stage) {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string skipped, path;
        for (int i = 0; i < 5; ++i)
            fields >> skipped;
        std::getline(fields >> std::ws, path);
        if (!path.empty() && path[0] == '/' && IsFileOfInterest(path))
            paths.insert(path);
    }
    std::printf("mapped after %s:\n", stage);
    for (const std::string& path : paths)
        std::printf("  %s\n", path.c_str());
}

void* Open(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        std::printf("cannot open %s: %s\n", path, dlerror());
    return handle;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <library> <probe> [<held file>]\n", argv[0]);
        return 2;
    }
    void* held = nullptr;
    if (argc == 4 && (held = Open(argv[3])) == nullptr)
        return 1;
    void* library = Open(argv[1]);
    if (library == nullptr)
        return 1;
    PrintMappedFiles("load");
    void* probe = Open(argv[2]);
    if (probe == nullptr)
        return 1;
    auto printWarnings = reinterpret_cast<void (*)()>(dlsym(probe, "PrintShorteningWarnings"));
    if (printWarnings == nullptr) {
        std::printf("the probe has no PrintShorteningWarnings\n");
        return 1;
    }
    printWarnings();
    if (dlclose(probe) != 0 || dlclose(library) != 0) {
        std::printf("cannot close: %s\n", dlerror());
        return 1;
    }
    PrintMappedFiles("unload");
    if (held != nullptr) {
        if (dlclose(held) != 0) {
            std::printf("cannot close %s: %s\n", argv[3], dlerror());
            return 1;
        }
        PrintMappedFiles("release");
    }
    return 0;
}
