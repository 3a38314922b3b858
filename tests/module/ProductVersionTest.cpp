// Product versions of the files the build makes, read as the loader reads
// them: from the file, without loading it.
#include "module/detail/ProductVersion.h"
#include "Staging.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

namespace {

const DWORD kProjectMS = RJ_VERSION_MAJOR << 16 | RJ_VERSION_MINOR;
const DWORD kProjectLS = RJ_VERSION_PATCH << 16 | RJ_VERSION_TWEAK;
const DWORD kUntouched = 0xDEADBEEF;

struct ExpectedVersion {
    const char* path;
    DWORD ms, ls;
};

TEST(ProductVersion, EveryBuiltFileCarriesItsVersion) {
    const ExpectedVersion files[] = {
        {RJ_LIBRARY_FILE, kProjectMS, kProjectLS},
        {RJ_TESSEL_FILE, kProjectMS, kProjectLS},
        {RJ_GERMAN_FILE, kProjectMS, kProjectLS},
        {RJ_SHARED_FILE, kProjectMS, kProjectLS},
        {RJ_RELOCATABLE_FILE, kProjectMS, kProjectLS},
        {RJ_NEXT_TWEAK_FILE, kProjectMS, kProjectLS + 1},
        {RJ_NEXT_MINOR_FILE, kProjectMS + 1, kProjectLS},
    };
    for (const ExpectedVersion& file : files) {
        SCOPED_TRACE(file.path);
        DWORD ls = kUntouched, ms = kUntouched;
        EXPECT_TRUE(GetProductVersion(file.path, ls, ms));
        EXPECT_EQ(file.ms, ms);
        EXPECT_EQ(file.ls, ls);
    }
}

TEST(ProductVersion, FilesWithoutAVersionLeaveTheOutputsAlone) {
    TempDir folder;
    const std::string empty = folder.Path() + "/empty";
    const std::string text = folder.Path() + "/text";
    WriteFile(empty, "");
    WriteFile(text, "not an ELF file");
    const std::string paths[] = {
        RJ_NO_NOTE_FILE, empty, text, folder.Path() + "/missing", folder.Path(), "/dev/null",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        DWORD ls = kUntouched, ms = kUntouched;
        EXPECT_FALSE(GetProductVersion(path.c_str(), ls, ms));
        EXPECT_EQ(kUntouched, ls);
        EXPECT_EQ(kUntouched, ms);
    }
}

TEST(ProductVersion, SameVersionNeedsBothReadableAndBothWordsEqual) {
    const struct {
        const char* pathA;
        const char* pathB;
        bool same;
    } cases[] = {
        {RJ_LIBRARY_FILE, RJ_GERMAN_FILE, true},      {RJ_LIBRARY_FILE, RJ_NEXT_TWEAK_FILE, false},
        {RJ_LIBRARY_FILE, RJ_NEXT_MINOR_FILE, false}, {RJ_LIBRARY_FILE, RJ_NO_NOTE_FILE, false},
        {RJ_NO_NOTE_FILE, RJ_NO_NOTE_FILE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.same, HasSameProductVersion(c.pathA, LibraryFile(c.pathB))) << c.pathB;
}

// The version is read from the file that was opened, through its descriptor:
// a file put in its place is not read, and one cut short while it is open
// reads as having no version, without a fault (a mapping of the file would
// end the process with SIGBUS).
TEST(ProductVersion, ReadsTheOpenFileWhateverBecomesOfItsPath) {
    TempDir folder;
    const std::string path = folder.Path() + "/RunJournalRes.dll";
    const std::string replacement = folder.Path() + "/replacement";
    CopyFile(RJ_GERMAN_FILE, path);
    CopyFile(RJ_NEXT_TWEAK_FILE, replacement);
    DWORD ls = kUntouched, ms = kUntouched;
    {
        const LibraryFile file(path.c_str());
        ASSERT_EQ(0, std::rename(replacement.c_str(), path.c_str()));
        EXPECT_TRUE(GetProductVersion(file, ls, ms));
        EXPECT_EQ(kProjectLS, ls);
        EXPECT_TRUE(GetProductVersion(path.c_str(), ls, ms));
        EXPECT_EQ(kProjectLS + 1, ls);
    }
    {
        const LibraryFile file(path.c_str());
        ASSERT_EQ(0, truncate(path.c_str(), 100));
        ls = ms = kUntouched;
        EXPECT_FALSE(GetProductVersion(file, ls, ms));
        EXPECT_EQ(kUntouched, ls);
        EXPECT_EQ(kUntouched, ms);
    }
}

} // namespace
