// Product versions of the files the Windows build makes, read as the loader
// reads them: from their VS_VERSIONINFO resource, without loading them.
#include "module/detail/ProductVersion.h"

#include <gtest/gtest.h>

namespace {

// Checks the version numbers read from built files and the comparison of two files built on them.
// A product version is two 32-bit words: major and minor parts in the first, patch and tweak in
// the second, each part taking 16 bits, so 1.2 in the first word is 0x00010002. The tests cover
// files with a version, paths that give none, and pairs of files.
const DWORD kProjectMS = RJ_VERSION_MAJOR << 16 | RJ_VERSION_MINOR;
const DWORD kProjectLS = RJ_VERSION_PATCH << 16 | RJ_VERSION_TWEAK;
// A marker put in both outputs before each call, so that a write, or a missing one, shows.
const DWORD kUntouched = 0xDEADBEEF;

TEST(VersionResource, EveryBuiltFileCarriesItsProductVersion) {
    const struct {
        const char* path;
        DWORD ms, ls;
    } files[] = {
        {RJ_LIBRARY_FILE, kProjectMS, kProjectLS},
        {RJ_TESSEL_FILE, kProjectMS, kProjectLS},
        {RJ_GERMAN_FILE, kProjectMS, kProjectLS},
        {RJ_SHARED_FILE, kProjectMS, kProjectLS},
        {RJ_FAILING_INIT_FILE, kProjectMS, kProjectLS},
        {RJ_NEXT_TWEAK_FILE, kProjectMS, kProjectLS + 1},
        {RJ_NEXT_MINOR_FILE, kProjectMS + 1, kProjectLS},
    };
    for (const auto& file : files) {
        DWORD ls = kUntouched, ms = kUntouched;
        // The low word is passed before the high one, the reverse of the table's column order.
        ASSERT_TRUE(GetProductVersion(file.path, ls, ms)) << file.path;
        EXPECT_EQ(ms, file.ms) << file.path;
        EXPECT_EQ(ls, file.ls) << file.path;
    }
}

TEST(VersionResource, FilesWithoutOneHaveNoVersionAndTheOutputsStayUntouched) {
    // Four different ways to have no version, the last two being a path where no file exists and a
    // folder.
    for (const char* path :
         {RJ_NO_VERSION_FILE, RJ_NOT_A_LIBRARY_FILE, "no-such-file.dll", RJ_FIXTURE_FOLDER}) {
        DWORD ls = kUntouched, ms = kUntouched;
        EXPECT_FALSE(GetProductVersion(path, ls, ms)) << path;
        EXPECT_EQ(ls, kUntouched) << path;
        EXPECT_EQ(ms, kUntouched) << path;
    }
}

TEST(VersionResource, SameVersionNeedsBothWordsOfBothFiles) {
    const struct {
        const char* other;
        bool same;
    } cases[] = {
        {RJ_GERMAN_FILE, true},      {RJ_NEXT_TWEAK_FILE, false}, {RJ_NEXT_MINOR_FILE, false},
        {RJ_NO_VERSION_FILE, false}, {"no-such-file.dll", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasSameProductVersion(RJ_LIBRARY_FILE, LibraryFile(c.other)), c.same) << c.other;
    // A library without a version of its own refuses every other file.
    EXPECT_FALSE(HasSameProductVersion(RJ_NO_VERSION_FILE, LibraryFile(RJ_NO_VERSION_FILE)));
}

} // namespace
