// Product versions of the files the build makes, read as the loader reads
// them: from the file, without loading it.
#include "module/ProductVersion.h"
#include "Staging.h"

#include <gtest/gtest.h>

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
    TemporaryFolder folder;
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
    EXPECT_TRUE(HasSameProductVersion(RJ_LIBRARY_FILE, RJ_GERMAN_FILE));
    EXPECT_FALSE(HasSameProductVersion(RJ_LIBRARY_FILE, RJ_NEXT_TWEAK_FILE));
    EXPECT_FALSE(HasSameProductVersion(RJ_LIBRARY_FILE, RJ_NEXT_MINOR_FILE));
    EXPECT_FALSE(HasSameProductVersion(RJ_LIBRARY_FILE, RJ_NO_NOTE_FILE));
    EXPECT_FALSE(HasSameProductVersion(RJ_NO_NOTE_FILE, RJ_NO_NOTE_FILE));
}

} // namespace
