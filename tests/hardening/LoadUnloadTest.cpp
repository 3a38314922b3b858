// Loading and unloading a staged copy of the library 200 times in one
// process, the way a plug-in host would, with and without a translation
// beside it. Every unload must release the copy and its translation; the
// shared resource library, which the library keeps for the life of the
// process, is loaded once per load of the library: it stays mapped once, and
// the process ends up holding one reference to it per load. LeakSanitizer
// (in the sanitizer build) checks that the cycles leak nothing.
//
// This executable does not link the library: the copy must be the only one
// in the process, or its symbols would bind to the linked one.
#include "Staging.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const int kCycles = 200;

// How many different files of this path are mapped into the process (a file
// appears in several lines of /proc/self/maps, one per mapped segment).
int FilesMappedAt(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> inodes;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, mappedPath;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, mappedPath);
        if (mappedPath == path)
            inodes.insert(device + " " + inode);
    }
    return static_cast<int>(inodes.size());
}

struct Staged {
    std::string library, translation, shared;
};

struct LoadUnloadCase {
    const char* name;
    bool withTranslation;
};

class LoadUnload : public ::testing::TestWithParam<LoadUnloadCase> {
protected:
    Staged Stage() {
        const std::string folder = std::filesystem::canonical(m_Folder.Path()).string();
        Staged staged{folder + "/librunjournal.so", folder + "/RunJournalRes.dll",
                      folder + "/SharedUiText.dll"};
        CopyFile(RJ_LIBRARY_FILE, staged.library);
        if (GetParam().withTranslation)
            CopyFile(RJ_GERMAN_FILE, staged.translation);
        CopyFile(RJ_SHARED_FILE, staged.shared);
        return staged;
    }

    TempDir m_Folder;
};

TEST_P(LoadUnload, EveryUnloadReleasesTheCopyAndItsTranslation) {
    const Staged staged = Stage();
    const int translated = GetParam().withTranslation ? 1 : 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE("load " + std::to_string(cycle));
        void* library = dlopen(staged.library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        EXPECT_EQ(1, FilesMappedAt(staged.library));
        EXPECT_EQ(translated, FilesMappedAt(staged.translation));
        EXPECT_EQ(1, FilesMappedAt(staged.shared));
        ASSERT_EQ(0, dlclose(library)) << dlerror();
        EXPECT_EQ(0, FilesMappedAt(staged.library));
        EXPECT_EQ(0, FilesMappedAt(staged.translation));
        ASSERT_EQ(1, FilesMappedAt(staged.shared)) << "the shared library stays";
    }

    // One reference per load is held: with one more of our own, it takes
    // exactly kCycles + 1 releases to unmap the shared library.
    void* shared = dlopen(staged.shared.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, shared);
    for (int release = 1; release <= kCycles; ++release) {
        ASSERT_EQ(0, dlclose(shared));
        ASSERT_EQ(1, FilesMappedAt(staged.shared)) << "after release " << release;
    }
    ASSERT_EQ(0, dlclose(shared));
    EXPECT_EQ(0, FilesMappedAt(staged.shared));
}

const LoadUnloadCase kCases[] = {{"WithTranslation", true}, {"WithoutTranslation", false}};

INSTANTIATE_TEST_SUITE_P(StagedLibrary, LoadUnload, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoadUnloadCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
