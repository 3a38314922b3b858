// Loading a library from the file that was opened and checked: by its path,
// and only when what is loaded is that file, never a file put in its place
// or a library an earlier load left under the same name; without /proc too;
// never under a /proc/self/fd name that a host's own later load would meet;
// and only regular files, so that a FIFO never blocks the loader.
#include "Staging.h"
#include "platform/detail/LibraryLoad.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

bool HasStringTable(HINSTANCE library) {
    return dlsym(library, "RunJournalStringTable") != nullptr;
}

// The file checked was replaced before the load: nothing is loaded, and the
// file now at the path is never run.
TEST(LibraryFile, LoadsNothingWhenItsPathNowNamesAnotherFile) {
    TempDir folder;
    const std::string path = folder.Path() + "/RunJournalRes.dll";
    const std::string replacement = folder.Path() + "/replacement";
    CopyFile(RJ_GERMAN_FILE, path);
    CopyFile(RJ_SHARED_FILE, replacement);
    const LibraryFile file(path.c_str());
    ASSERT_EQ(0, std::rename(replacement.c_str(), path.c_str()));

    EXPECT_EQ(nullptr, LoadLibraryFile(file));
    EXPECT_EQ(static_cast<DWORD>(ENOEXEC), GetLastError());
    EXPECT_EQ(nullptr, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

// The loader answers a load of a path with the library it already has under
// that name, whatever file the path names now: that answer is not kept.
TEST(LibraryFile, NeverKeepsALibraryLoadedEarlierUnderTheSameName) {
    TempDir folder;
    const std::string path = folder.Path() + "/RunJournalRes.dll";
    const std::string replacement = folder.Path() + "/replacement";
    CopyFile(RJ_SHARED_FILE, path);
    CopyFile(RJ_GERMAN_FILE, replacement);
    void* earlier = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, earlier);
    ASSERT_EQ(0, std::rename(replacement.c_str(), path.c_str()));

    const LibraryFile file(path.c_str()); // the translation
    EXPECT_EQ(nullptr, LoadLibraryFile(file));
    EXPECT_EQ(static_cast<DWORD>(ENOEXEC), GetLastError());
    dlclose(earlier);
    const HINSTANCE library = LoadLibraryFile(file);
    ASSERT_NE(nullptr, library) << "once the earlier library is gone the file loads";
    EXPECT_TRUE(HasStringTable(library));
    FreeLibrary(library);
}

// A host loads its own plugin through a memfd that gets the descriptor
// number the loader's file had: it gets its plugin, not the translation.
TEST(LibraryFile, LeavesNoDescriptorNameForAHostsOwnLoad) {
    TempDir folder;
    const std::string translation = folder.Path() + "/RunJournalRes.dll";
    CopyFile(RJ_GERMAN_FILE, translation);
    int descriptor = -1;
    HINSTANCE library = nullptr;
    {
        const LibraryFile file(translation.c_str());
        descriptor = file.Descriptor();
        library = LoadLibraryFile(file);
    }
    ASSERT_NE(nullptr, library);
    ASSERT_TRUE(HasStringTable(library));

    const int plugin = memfd_create("plugin", MFD_CLOEXEC);
    ASSERT_EQ(descriptor, plugin) << "the case this test is about did not arise";
    const std::string bytes = ReadFile(RJ_SHARED_FILE);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(plugin, bytes.data(), bytes.size()));
    void* own = dlopen(("/proc/self/fd/" + std::to_string(plugin)).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, own) << dlerror();
    EXPECT_NE(library, own);
    EXPECT_FALSE(HasStringTable(own)) << "the host's plugin, not the translation";
    dlclose(own);
    close(plugin);
    FreeLibrary(library);
}

// In a mount namespace of its own, a child hides /proc under an empty file
// system and loads the translation.
TEST(LibraryFile, LoadsWithoutProc) {
    TempDir folder;
    const std::string translation = folder.Path() + "/RunJournalRes.dll";
    CopyFile(RJ_GERMAN_FILE, translation);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(77);
        struct stat status;
        if (stat("/proc/self/maps", &status) == 0)
            _exit(3); // /proc is still there
        const LibraryFile file(translation.c_str());
        const HINSTANCE library = LoadLibraryFile(file);
        _exit(library == nullptr ? 1 : HasStringTable(library) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace of its own for this process";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: not loaded, 2: another library, 3: /proc not hidden";
}

// The first library stays loaded under the name of a descriptor that is
// closed at once, and the next file opened is given that descriptor again.
TEST(LibraryFile, NeverGivesBackALibraryLoadedUnderAReusedDescriptor) {
    TempDir folder;
    const std::string shared = folder.Path() + "/SharedUiText.dll";
    const std::string translation = folder.Path() + "/RunJournalRes.dll";
    CopyFile(RJ_SHARED_FILE, shared);
    CopyFile(RJ_GERMAN_FILE, translation);
    int firstDescriptor = -1;
    HINSTANCE first = nullptr;
    {
        const LibraryFile file(shared.c_str());
        firstDescriptor = file.Descriptor();
        first = LoadLibraryFile(file);
    }
    ASSERT_NE(nullptr, first);
    ASSERT_FALSE(HasStringTable(first));

    const LibraryFile file(translation.c_str());
    EXPECT_EQ(firstDescriptor, file.Descriptor()) << "the case this test is about did not arise";
    const HINSTANCE second = LoadLibraryFile(file);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(HasStringTable(second));
    FreeLibrary(second);
    FreeLibrary(first);
}

TEST(LibraryFile, RefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
    TempDir folder;
    const std::string fifo = folder.Path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string text = folder.Path() + "/text";
    WriteFile(text, "not a shared object\n");
    const struct {
        std::string path;
        DWORD code;
        bool readable; // a regular file, which is read
    } cases[] = {
        {fifo, ENOEXEC, false},        {folder.Path(), EISDIR, false},
        {"/dev/null", ENOEXEC, false}, {folder.Path() + "/missing", ENOENT, false},
        {text, ENOEXEC, true},
    };
    for (const auto& c : cases) {
        const LibraryFile file(c.path.c_str());
        EXPECT_EQ(nullptr, LoadLibraryFile(file)) << c.path;
        EXPECT_EQ(c.code, GetLastError()) << c.path;
        unsigned char byte = 0;
        EXPECT_EQ(c.readable, file.Read(0, 1, &byte)) << c.path;
    }
}

} // namespace
