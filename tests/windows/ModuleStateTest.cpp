// The library's own module on Windows: its instance handle is RunJournal.dll's,
// its string table the STRINGTABLE resource, and a host's module state whose
// resource handle is a loaded translation reads the translation's table.
#include "platform/detail/ModuleState.h"
#include "platform/CString.h"
#include "resources/detail/ResourceIds.h"

#include "platform/windows/WindowsApi.h"
// <windows.h> would rename CString's members to their ANSI forms.
#undef LoadString
#undef FormatMessage

#include <gtest/gtest.h>

#include <string>

namespace {

const char kModelSentence[] =
    "The Model name '%1' was truncated to '%2' to follow the Cutwise restrictions";
const char kGermanModelSentence[] = "Der Name des Modells '%1' wurde auf '%2' gekürzt, um die "
                                    "Einschränkungen von Cutwise einzuhalten";

TEST(WindowsModuleState, TheInstanceHandleIsRunJournalDllsOwn) {
    const AFX_MODULE_STATE* own = AfxGetStaticModuleState();
    EXPECT_EQ(own->m_hCurrentInstanceHandle, GetModuleHandleA("RunJournal.dll"));
    EXPECT_NE(own->m_hCurrentInstanceHandle, GetModuleHandleA(nullptr));
    // No translation lies beside the library in the build.
    EXPECT_EQ(own->m_hCurrentResourceHandle, own->m_hCurrentInstanceHandle);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(own->m_hCurrentInstanceHandle, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path, length).substr(length - 15), "\\RunJournal.dll");
}

TEST(WindowsModuleState, StringsComeFromTheResourceHandlesStringTable) {
    CString text;
    EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
    EXPECT_EQ(text, kModelSentence);
    text.FormatMessage(IDS_TRUNCATED_MODEL, "Full", "Short");
    EXPECT_EQ(text,
              "The Model name 'Full' was truncated to 'Short' to follow the Cutwise restrictions");
    EXPECT_FALSE(text.LoadString(8));
    EXPECT_TRUE(text.IsEmpty());

    const HMODULE german = LoadLibraryExA(RJ_GERMAN_FILE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(german, nullptr) << GetLastError();
    {
        AFX_MODULE_STATE host = {nullptr, german};
        AFX_MAINTAIN_STATE2 hostGuard(&host);
        EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
        EXPECT_EQ(text, kGermanModelSentence);
        text.FormatMessage(IDS_TRUNCATED_MODEL, "Full", "Short");
        EXPECT_EQ(text, "Der Name des Modells 'Full' wurde auf 'Short' gekürzt, um die "
                        "Einschränkungen von Cutwise einzuhalten");
        // An id the translation lacks falls back to the library's own table.
        EXPECT_FALSE(text.LoadString(8));
        {
            AFX_MAINTAIN_STATE2 ownGuard(AfxGetStaticModuleState());
            EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
            EXPECT_EQ(text, kModelSentence);
        }
    }
    // A module without a string table (the program) falls back too.
    AFX_MODULE_STATE program = {nullptr, GetModuleHandleA(nullptr)};
    {
        AFX_MAINTAIN_STATE2 programGuard(&program);
        EXPECT_TRUE(text.LoadString(IDS_TRUNCATED_MODEL));
        EXPECT_EQ(text, kModelSentence);
    }
    FreeLibrary(german);
}

} // namespace
