// Loading a library from the file that was opened and checked: the file's
// own bytes whatever becomes of its path, never a library that an earlier
// load left under a reused descriptor's name, and only regular files, so
// that a FIFO never blocks the loader.
#include "Staging.h"
#include "platform/detail/LibraryLoad.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

bool HasStringTable(HINSTANCE library) {
    return dlsym(library, "RunJournalStringTable") != nullptr;
}

TEST(LibraryFile, LoadsTheOpenFileWhenItsPathNowNamesAnother) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/RunJournalRes.dll";
    const std::string replacement = folder.Path() + "/replacement";
    CopyFile(RJ_GERMAN_FILE, path);
    CopyFile(RJ_SHARED_FILE, replacement);
    const LibraryFile file(path.c_str());
    ASSERT_EQ(0, std::rename(replacement.c_str(), path.c_str()));

    const HINSTANCE library = LoadLibraryFile(file);
    ASSERT_NE(nullptr, library);
    EXPECT_TRUE(HasStringTable(library)) << "the translation, not the file now at its path";
    FreeLibrary(library);
}

// The first library stays loaded under the name of a descriptor that is
// closed at once, and the next file opened is given that descriptor again.
TEST(LibraryFile, NeverGivesBackALibraryLoadedUnderAReusedDescriptor) {
    TemporaryFolder folder;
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
    TemporaryFolder folder;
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
