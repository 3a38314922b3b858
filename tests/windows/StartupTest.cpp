// Start-up of the Windows build: a staged copy of RunJournal.dll is loaded
// with RunJournalRes.dll and SharedUiText.dll variants beside it, as a host
// loads it; the messages its start-up writes (in test mode, to standard
// error) are compared with the exact texts, and a shortened name shows which
// string table it reads. The test does not link the library.
#include "capi/runjournal.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

// After <windows.h>: the C++ library's headers define NOMINMAX under MinGW.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kIncompatible[] = "Error loading resource DLL! (RunJournalRes.dll)  Incompatible "
                             "version.\nUntranslated resources will be used.\n";
const std::string kModelName = "A model name of more than twenty bytes";
const std::string kEnglishWarning = "The Model name '" + kModelName + "' was truncated to '" +
                                    kModelName.substr(0, 20) +
                                    "' to follow the Cutwise restrictions";
const std::string kGermanWarning = "Der Name des Modells '" + kModelName + "' wurde auf '" +
                                   kModelName.substr(0, 20) +
                                   "' gekürzt, um die Einschränkungen von Cutwise einzuhalten";

std::string LoadErrorMessage(const char* name, DWORD code) {
    return std::string("Error loading resource DLL! (") + name + ")  Error Code " +
           std::to_string(code) + ".\nUntranslated resources will be used.\n";
}

// A fresh folder with a copy of the library and its companion in it.
class Stage {
public:
    Stage() {
        Put(RJ_LIBRARY_FILE, "RunJournal.dll");
        Put(RJ_TESSEL_FILE, "tessel.dll");
    }

    void Put(const char* from, const char* name) const {
        fs::copy_file(from, Path(name), fs::copy_options::overwrite_existing);
    }
    fs::path Path(const char* name) const { return fs::path(m_Folder.Path()) / name; }

private:
    TempDir m_Folder;
};

// Standard error of this process goes to a file while the object lives; the
// library's messages go to the file instead of a message box.
class CapturedMessages {
public:
    explicit CapturedMessages(const fs::path& file) : m_File(file) {
        m_Previous = GetStdHandle(STD_ERROR_HANDLE);
        m_Capture = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, m_Capture);
        _putenv("RUNJOURNAL_MESSAGES_TO_STDERR=1");
    }
    ~CapturedMessages() { Restore(); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    // Ends the capture and gives what was written.
    std::string Text() {
        Restore();
        std::ifstream in(m_File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void Restore() {
        if (m_Capture == INVALID_HANDLE_VALUE)
            return;
        SetStdHandle(STD_ERROR_HANDLE, m_Previous);
        CloseHandle(m_Capture);
        m_Capture = INVALID_HANDLE_VALUE;
    }

    fs::path m_File;
    HANDLE m_Previous = nullptr;
    HANDLE m_Capture = INVALID_HANDLE_VALUE;
};

template <typename Function> Function Entry(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The warning that the staged library hangs below a shortened model name:
// the sentence of the string table it reads.
std::string ShorteningWarning(HMODULE library) {
    const auto create = Entry<decltype(&rj_report_create)>(library, "rj_report_create");
    const auto open = Entry<decltype(&rj_report_open_item)>(library, "rj_report_open_item");
    const auto record = Entry<decltype(&rj_report_get_record)>(library, "rj_report_get_record");
    const auto destroy = Entry<decltype(&rj_report_destroy)>(library, "rj_report_destroy");
    if (create == nullptr || open == nullptr || record == nullptr || destroy == nullptr)
        return "(the C interface is missing)";
    rj_report* report = nullptr;
    if (create("start-up", &report) != RJ_OK)
        return "(no report)";
    int32_t idx = -1;
    std::string text = "(no warning)";
    rj_record warning;
    if (open(report, kModelName.c_str(), RJ_TYPE_MODEL, RJ_ITEM_INFO, RJ_SAVED_NONE, &idx) ==
            RJ_OK &&
        record(report, 1, &warning) == RJ_OK)
        text.assign(warning.m_Descr, strnlen(warning.m_Descr, sizeof warning.m_Descr));
    destroy(report);
    return text;
}

struct StartupCase {
    const char* name;
    const char* translation; // staged as RunJournalRes.dll, or null
    const char* shared;      // staged as SharedUiText.dll, or null
    std::string messages;    // what start-up writes, in order
    bool translated;         // the German sentence is used
    bool sharedLoads;        // SharedUiText.dll is loaded
};

void PrintTo(const StartupCase& c, std::ostream* out) {
    *out << c.name;
}

class Startup : public ::testing::TestWithParam<StartupCase> {};

TEST_P(Startup, TellsExactlyWhyAndReadsTheRightTable) {
    const StartupCase& c = GetParam();
    Stage stage;
    if (c.translation != nullptr)
        stage.Put(c.translation, "RunJournalRes.dll");
    if (c.shared != nullptr)
        stage.Put(c.shared, "SharedUiText.dll");

    CapturedMessages messages(stage.Path("messages.txt"));
    const std::string libraryPath = stage.Path("RunJournal.dll").string();
    const HMODULE library =
        LoadLibraryExA(libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(library, nullptr) << "the library always loads; error " << GetLastError();
    EXPECT_EQ(messages.Text(), c.messages);
    EXPECT_EQ(ShorteningWarning(library), c.translated ? kGermanWarning : kEnglishWarning);

    // The translation is held while the library is loaded and released at
    // its exit; the shared library stays for the life of the process.
    const std::string translationPath = stage.Path("RunJournalRes.dll").string();
    const std::string sharedPath = stage.Path("SharedUiText.dll").string();
    EXPECT_EQ(GetModuleHandleA(translationPath.c_str()) != nullptr, c.translated);
    const bool sharedLoaded = GetModuleHandleA(sharedPath.c_str()) != nullptr;
    EXPECT_EQ(sharedLoaded, c.sharedLoads);
    ASSERT_TRUE(FreeLibrary(library));
    EXPECT_EQ(GetModuleHandleA(libraryPath.c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleA(translationPath.c_str()), nullptr);
    if (sharedLoaded) {
        const HMODULE shared = GetModuleHandleA(sharedPath.c_str());
        EXPECT_NE(shared, nullptr);
        FreeLibrary(shared); // lets the stage be removed
    }
}

const std::string kSharedNotLoadable = LoadErrorMessage("SharedUiText.dll", ERROR_BAD_EXE_FORMAT);

INSTANTIATE_TEST_SUITE_P(
    Windows, Startup,
    ::testing::Values(
        StartupCase{"NoTranslation", nullptr, nullptr, "", false, false},
        StartupCase{"MatchingGerman", RJ_GERMAN_FILE, nullptr, "", true, false},
        StartupCase{"GermanAndShared", RJ_GERMAN_FILE, RJ_SHARED_FILE, "", true, true},
        StartupCase{"OtherLastVersionPart", RJ_NEXT_TWEAK_FILE, RJ_SHARED_FILE, kIncompatible,
                    false, true},
        StartupCase{"OtherSecondVersionPart", RJ_NEXT_MINOR_FILE, nullptr, kIncompatible, false,
                    false},
        StartupCase{"NoVersionResource", RJ_NO_VERSION_FILE, nullptr, kIncompatible, false, false},
        StartupCase{"NotLoadable", RJ_FAILING_INIT_FILE, nullptr,
                    LoadErrorMessage("RunJournalRes.dll", ERROR_DLL_INIT_FAILED), false, false},
        StartupCase{"SharedNotLoadable", RJ_GERMAN_FILE, RJ_NOT_A_LIBRARY_FILE, kSharedNotLoadable,
                    true, false},
        StartupCase{"BothNotLoadable", RJ_FAILING_INIT_FILE, RJ_NOT_A_LIBRARY_FILE,
                    LoadErrorMessage("RunJournalRes.dll", ERROR_DLL_INIT_FAILED) +
                        kSharedNotLoadable,
                    false, false}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

} // namespace
