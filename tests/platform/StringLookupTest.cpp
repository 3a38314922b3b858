#include "TestStrings.h"
#include "platform/CString.h"
#include "platform/detail/ModuleState.h"
#include "resources/detail/ResourceIds.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace {

const char kModelSentence[] =
    "The Model name '%1' was truncated to '%2' to follow the Cutwise restrictions";
const char kPieceSentence[] =
    "The Piece name '%1' was truncated to '%2' to follow the Cutwise restrictions";

TEST(StringLookup, LibraryStateReadsTheLibrarysOwnTable) {
    CString text("left over");
    EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
    EXPECT_EQ(text, kModelSentence);

    // The full name is used up to its NUL.
    const std::string full("Full\0tail", 9);
    text.FormatMessage(IDS_TRUNCATED_MODEL, full.c_str(), "Short");
    EXPECT_EQ(text,
              "The Model name 'Full' was truncated to 'Short' to follow the Cutwise restrictions");

    for (const UINT missing : {0u, 8u, 0xFFFFFFFFu}) {
        text = "left over";
        EXPECT_FALSE(text.LoadString(missing)) << missing;
        EXPECT_TRUE(text.IsEmpty()) << missing;
        text = "left over";
        text.FormatMessage(missing, "Full", "Short");
        EXPECT_TRUE(text.IsEmpty()) << missing;
    }
}

// A host's own module state whose resource handle is the stand-in resource library.
class HostResourceLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        m_Handle = dlopen(RJ_TEST_STRINGS_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_Handle, nullptr) << dlerror();
        m_State = {nullptr, m_Handle};
    }
    void TearDown() override {
        if (m_Handle != nullptr)
            dlclose(m_Handle);
    }

    void* m_Handle = nullptr;
    AFX_MODULE_STATE m_State = {nullptr, nullptr};
};

TEST_F(HostResourceLibrary, LoadStringReadsTheHostsTableAndFallsBackToTheLibrarys) {
    AFX_MAINTAIN_STATE2 hostGuard(&m_State);
    CString text;
    EXPECT_TRUE(text.LoadString(kTestSwappedId));
    EXPECT_EQ(text, kTestSwappedText);
    // The stand-in has no id 2: the library's own sentence stands in.
    EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_PIECE));
    EXPECT_EQ(text, kPieceSentence);
    EXPECT_FALSE(text.LoadString(8));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(HostResourceLibrary, FormatMessageReadsEachArgumentAsItsConversionNeeds) {
    AFX_MAINTAIN_STATE2 hostGuard(&m_State);
    CString text;
    text.FormatMessage(kTestSwappedId, "Full", "Short");
    EXPECT_EQ(text, "Test model: 'Short' stands for 'Full'");
    text.FormatMessage(kTestCountId, "Style S", 42);
    EXPECT_EQ(text, "Style S has 42 pieces");
    // Insert 2 is not used; it is read as text and skipped.
    text.FormatMessage(kTestSkippedInsertId, "first", "unused", 1234567890123LL);
    EXPECT_EQ(text, "1234567890123|first");
}

// A sentence for an id of the library's own table is formatted with the two
// names its own sentence takes; one that would read another argument, or one
// of them as another type, gives way to the library's own sentence.
TEST_F(HostResourceLibrary, TranslatedSentenceReadsOnlyTheInsertsOfTheOwnSentence) {
    const struct {
        UINT id;
        const char* expected;
    } cases[] = {
        {kTestSwappedId, "Test model: 'second' stands for 'first'"},
        {kTestWidthsId, "[second  |fir]"},
        {kTestThirdInsertId, "The Marker name 'first' was truncated to 'second' to follow the "
                             "Cutwise restrictions"},
        {kTestNumberInsertId, "The Rule table name 'first' was truncated to 'second' to follow "
                              "the Cutwise restrictions"},
    };
    AFX_MAINTAIN_STATE2 hostGuard(&m_State);
    for (const auto& c : cases) {
        CString text;
        text.FormatMessage(c.id, "first", "second");
        EXPECT_EQ(text, c.expected) << c.id;
    }
}

TEST_F(HostResourceLibrary, LibraryStateInsideTheHostsReadsTheLibrarysTable) {
    AFX_MAINTAIN_STATE2 hostGuard(&m_State);
    CString text;
    {
        AFX_MAINTAIN_STATE2 ownGuard(AfxGetStaticModuleState());
        EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
        EXPECT_EQ(text, kModelSentence);
    }
    EXPECT_TRUE(text.LoadString(kTestSwappedId));
    EXPECT_EQ(text, kTestSwappedText);
}

TEST(StringLookup, ResourceLibraryWithoutATableFallsBackToTheLibrarys) {
    // The program's own handle: nothing in its global scope exports a table.
    void* program = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(program, nullptr);
    AFX_MODULE_STATE host = {nullptr, program};
    {
        AFX_MAINTAIN_STATE2 hostGuard(&host);
        CString text;
        EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
        EXPECT_EQ(text, kModelSentence);
    }
    dlclose(program);
}

} // namespace
