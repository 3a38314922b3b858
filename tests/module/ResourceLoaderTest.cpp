// Start-up and unload of staged copies of the library: each case stages a
// folder with a copy of librunjournal.so and the files beside it, runs the
// loader host on that copy and checks, to the byte, the messages on standard
// error, the sentences the shortening warnings get, and which files are
// mapped after the load, after the unload and, when the host holds the
// translation itself, after the host lets it go.
#include "Staging.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kLibrary[] = "librunjournal.so";
const char kTranslated[] = "RunJournalRes.dll";
const char kShared[] = "SharedUiText.dll";

// What a case puts at a name in a staged folder.
struct Fixture {
    enum Kind { COPY, TEXT, FOLDER, FIFO } kind;
    std::string source; // the file to copy, or the text to write
    std::string name;
};

Fixture Copy(const char* source, const char* name) {
    return {Fixture::COPY, source, name};
}
Fixture Text(const char* text, const char* name) {
    return {Fixture::TEXT, text, name};
}
Fixture Folder(const char* name) {
    return {Fixture::FOLDER, "", name};
}
Fixture Fifo(const char* name) {
    return {Fixture::FIFO, "", name};
}

void Stage(const std::string& folder, const std::vector<Fixture>& fixtures) {
    MakeFolders(folder);
    for (const Fixture& fixture : fixtures) {
        const std::string path = folder + "/" + fixture.name;
        switch (fixture.kind) {
        case Fixture::COPY:
            CopyFile(fixture.source, path);
            break;
        case Fixture::TEXT:
            WriteFile(path, fixture.source);
            break;
        case Fixture::FOLDER:
            MakeFolders(path);
            break;
        case Fixture::FIFO:
            if (mkfifo(path.c_str(), 0600) != 0)
                throw std::runtime_error("cannot make the FIFO " + path);
            break;
        }
    }
}

// A folder below `root` whose path, with the '/' that ends it, has exactly
// `length` bytes; made of several components, none longer than a file name
// may be.
std::string FolderOfLength(const std::string& root, std::size_t length) {
    if (root.size() + 3 > length)
        throw std::invalid_argument("the temporary folder's path is too long for " + root);
    std::string folder = root;
    while (length - 1 - folder.size() > 101)
        folder += "/" + std::string(100, 'd');
    folder += "/" + std::string(length - 2 - folder.size(), 'd');
    return folder;
}

enum class Sentences { ENGLISH, GERMAN };

const char kFullName[] = "ABCDEFGHIJKLMNOPQRSTU";
const char kShortName[] = "ABCDEFGHIJKLMNOPQRST";

// The warnings the probe prints, for the types in the order of ids 1 to 7.
std::string Warnings(Sentences sentences) {
    static const char* const english[] = {"Model",  "Piece",      "Style",        "Notch table",
                                          "Marker", "Rule table", "Digitize data"};
    static const char* const german[] = {
        "des Modells",          "des Schnittteils", "des Stils",
        "der Knipstabelle",     "des Schnittbilds", "der Regeltabelle",
        "der Digitalisierdaten"};
    std::string text;
    for (int i = 0; i < 7; ++i) {
        if (sentences == Sentences::ENGLISH)
            text += std::string("warning: The ") + english[i] + " name '" + kFullName +
                    "' was truncated to '" + kShortName + "' to follow the Cutwise restrictions\n";
        else
            text += std::string("warning: Der Name ") + german[i] + " '" + kFullName +
                    "' wurde auf '" + kShortName +
                    "' gekürzt, um die Einschränkungen von Cutwise einzuhalten\n";
    }
    return text;
}

std::string IncompatibleVersion(const char* name) {
    return std::string("Error loading resource DLL! (") + name +
           ")  Incompatible version.\nUntranslated resources will be used.\n";
}

std::string LoadError(const char* name, int code) {
    return std::string("Error loading resource DLL! (") + name + ")  Error Code " +
           std::to_string(code) + ".\nUntranslated resources will be used.\n";
}

struct LoaderCase {
    const char* name;
    std::vector<Fixture> besideLibrary;
    // When not empty, the host runs from a folder of its own that holds a
    // copy of it and these files, and that is its working folder.
    std::vector<Fixture> besideHost;
    // The length of the library folder's path with its '/'; 0 for a short one.
    std::size_t libraryFolderLength;
    // The host opens the staged RunJournalRes.dll itself before loading the
    // library and closes it after unloading the library.
    bool hostHoldsTranslation;
    std::string messages;
    Sentences sentences;
    // Names of files in the library's folder that are mapped at each stage.
    std::set<std::string> afterLoad, afterUnload, afterRelease;
};

std::string MappedFiles(const char* stage, const std::string& folder,
                        const std::set<std::string>& names) {
    std::string text = std::string("mapped after ") + stage + ":\n";
    for (const std::string& name : names)
        text += "  " + folder + "/" + name + "\n";
    return text;
}

// The library's path is 16 bytes longer than its folder's with the '/'; the
// candidates are 17 (RunJournalRes.dll) and 16 (SharedUiText.dll) bytes
// longer. Windows' paths may have 259 bytes and the NUL; Linux sets no such
// limit of its own.
const std::size_t kLongestWindowsFolderForTheLibrary = 259 - 16;

const LoaderCase kCases[] = {
    {"NothingBesideTheLibrary", {}, {}, 0, false, "", Sentences::ENGLISH, {kLibrary}, {}, {}},
    {"OnlyTheSharedLibrary",
     {Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     false,
     "",
     Sentences::ENGLISH,
     {kLibrary, kShared},
     {kShared},
     {}},
    {"GermanTranslation",
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     false,
     "",
     Sentences::GERMAN,
     {kLibrary, kTranslated, kShared},
     {kShared},
     {}},
    // The host's own reference keeps the translation mapped after the
    // library's release and lets it go with its own: the library released it
    // exactly once.
    {"GermanTranslationReleasedExactlyOnce",
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     true,
     "",
     Sentences::GERMAN,
     {kLibrary, kTranslated, kShared},
     {kTranslated, kShared},
     {kShared}},
    {"VersionDiffersInTheLastPart",
     {Copy(RJ_NEXT_TWEAK_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     false,
     IncompatibleVersion(kTranslated),
     Sentences::ENGLISH,
     {kLibrary, kShared},
     {kShared},
     {}},
    {"VersionDiffersInTheMostSignificantWord",
     {Copy(RJ_NEXT_MINOR_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     false,
     IncompatibleVersion(kTranslated),
     Sentences::ENGLISH,
     {kLibrary, kShared},
     {kShared},
     {}},
    {"TranslationWithoutVersion",
     {Copy(RJ_NO_NOTE_FILE, kTranslated)},
     {},
     0,
     false,
     IncompatibleVersion(kTranslated),
     Sentences::ENGLISH,
     {kLibrary},
     {},
     {}},
    {"TranslationIsAFolder",
     {Folder(kTranslated)},
     {},
     0,
     false,
     IncompatibleVersion(kTranslated),
     Sentences::ENGLISH,
     {kLibrary},
     {},
     {}},
    // A relocatable object with the right note reads fine but does not load.
    {"TranslationNotLoadable",
     {Copy(RJ_RELOCATABLE_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     false,
     LoadError(kTranslated, ENOEXEC),
     Sentences::ENGLISH,
     {kLibrary, kShared},
     {kShared},
     {}},
    {"NeitherLibraryLoadable",
     {Copy(RJ_RELOCATABLE_FILE, kTranslated), Text("not a shared object\n", kShared)},
     {},
     0,
     false,
     LoadError(kTranslated, ENOEXEC) + LoadError(kShared, ENOEXEC),
     Sentences::ENGLISH,
     {kLibrary},
     {},
     {}},
    // A file that cannot be read gives the errno of reading it.
    {"SharedLibraryIsAFolder",
     {Copy(RJ_GERMAN_FILE, kTranslated), Folder(kShared)},
     {},
     0,
     false,
     LoadError(kShared, EISDIR),
     Sentences::GERMAN,
     {kLibrary, kTranslated},
     {},
     {}},
    // Nothing waits for a writer: a FIFO is refused as not a regular file.
    {"TranslationIsAFifo",
     {Fifo(kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     0,
     false,
     IncompatibleVersion(kTranslated),
     Sentences::ENGLISH,
     {kLibrary, kShared},
     {kShared},
     {}},
    {"SharedLibraryIsAFifo",
     {Copy(RJ_GERMAN_FILE, kTranslated), Fifo(kShared)},
     {},
     0,
     false,
     LoadError(kShared, ENOEXEC),
     Sentences::GERMAN,
     {kLibrary, kTranslated},
     {},
     {}},
    {"LibrariesOnlyBesideTheHost",
     {},
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     0,
     false,
     "",
     Sentences::ENGLISH,
     {kLibrary},
     {},
     {}},
    // Paths longer than Windows' 260 bytes: the library's own, the
    // translation's only, and far longer ones.
    {"LibraryPathLongerThan260Bytes",
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     kLongestWindowsFolderForTheLibrary + 1,
     false,
     "",
     Sentences::GERMAN,
     {kLibrary, kTranslated, kShared},
     {kShared},
     {}},
    {"TranslationPathLongerThan260Bytes",
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     kLongestWindowsFolderForTheLibrary,
     false,
     "",
     Sentences::GERMAN,
     {kLibrary, kTranslated, kShared},
     {kShared},
     {}},
    {"PathsOfAThousandBytes",
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     {},
     1000,
     false,
     "",
     Sentences::GERMAN,
     {kLibrary, kTranslated, kShared},
     {kShared},
     {}},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LoaderCase& c, std::ostream* out) {
    *out << c.name;
}

class ResourceLoader : public testing::TestWithParam<LoaderCase> {};

TEST_P(ResourceLoader, StartsAndUnloadsAsStaged) {
    const LoaderCase& c = GetParam();
    TempDir stage;
    const std::string libraryFolder = c.libraryFolderLength == 0
                                          ? stage.Path() + "/library"
                                          : FolderOfLength(stage.Path(), c.libraryFolderLength);
    ASSERT_TRUE(c.libraryFolderLength == 0 || libraryFolder.size() + 1 == c.libraryFolderLength);
    Stage(libraryFolder, c.besideLibrary);
    const std::string library = libraryFolder + "/" + kLibrary;
    CopyFile(RJ_LIBRARY_FILE, library);

    std::string host = RJ_HOST_FILE;
    std::string workingFolder = stage.Path();
    if (!c.besideHost.empty()) {
        workingFolder = stage.Path() + "/host";
        Stage(workingFolder, c.besideHost);
        host = workingFolder + "/module_loader_host";
        CopyFile(RJ_HOST_FILE, host);
    }
    std::vector<std::string> arguments = {library, RJ_PROBE_FILE};
    if (c.hostHoldsTranslation)
        arguments.push_back(libraryFolder + "/" + kTranslated);

    const ProgramRun run = RunProgram(host, arguments, workingFolder, stage.Path());

    std::string expectedOut = MappedFiles("load", libraryFolder, c.afterLoad) +
                              Warnings(c.sentences) +
                              MappedFiles("unload", libraryFolder, c.afterUnload);
    if (c.hostHoldsTranslation)
        expectedOut += MappedFiles("release", libraryFolder, c.afterRelease);
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(c.messages, run.err);
    EXPECT_EQ(expectedOut, run.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceLoader, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LoaderCase>& info) {
                             return std::string(info.param.name);
                         });

// The library linked at program start: it starts before main and releases
// its translation at exit.
struct LinkedCase {
    const char* name;
    std::vector<Fixture> besideLibrary;
    std::string messages;
    Sentences sentences;
};

void PrintTo(const LinkedCase& c, std::ostream* out) {
    *out << c.name;
}

const LinkedCase kLinkedCases[] = {
    {"GermanTranslation",
     {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     "",
     Sentences::GERMAN},
    {"VersionDiffersInTheLastPart",
     {Copy(RJ_NEXT_TWEAK_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)},
     IncompatibleVersion(kTranslated),
     Sentences::ENGLISH},
};

class LinkedResourceLoader : public testing::TestWithParam<LinkedCase> {};

TEST_P(LinkedResourceLoader, StartsWithTheProgramAndEndsAtItsExit) {
    const LinkedCase& c = GetParam();
    TempDir stage;
    const std::string folder = stage.Path() + "/program";
    Stage(folder, c.besideLibrary);
    CopyFile(RJ_LIBRARY_FILE, folder + "/librunjournal.so.4");
    // The host may need the companion library itself (it does when built
    // with the sanitizers), and looks for it only beside itself.
    CopyFile(RJ_TESSEL_FILE, folder + "/libtessel.so");
    const std::string host = folder + "/module_linked_host";
    CopyFile(RJ_LINKED_HOST_FILE, host);

    const ProgramRun run = RunProgram(host, {}, stage.Path(), stage.Path());

    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(c.messages, run.err);
    EXPECT_EQ(Warnings(c.sentences), run.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedResourceLoader, testing::ValuesIn(kLinkedCases),
                         [](const testing::TestParamInfo<LinkedCase>& info) {
                             return std::string(info.param.name);
                         });

// An exit handler that runs after the library's exit still shortens names:
// with the translation released, the sentences come from the library's own
// table.
TEST(ResourceLoaderExit, LaterLookUpsReadTheOwnTableOnceTheTranslationIsReleased) {
    TempDir stage;
    const std::string folder = stage.Path() + "/library";
    Stage(folder, {Copy(RJ_GERMAN_FILE, kTranslated), Copy(RJ_SHARED_FILE, kShared)});
    CopyFile(RJ_LIBRARY_FILE, folder + "/" + kLibrary);

    const ProgramRun run =
        RunProgram(RJ_EXIT_HANDLER_HOST_FILE, {folder + "/" + kLibrary, RJ_PROBE_FILE},
                   stage.Path(), stage.Path());

    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(Warnings(Sentences::GERMAN) + "after exit:\n" + Warnings(Sentences::ENGLISH),
              run.out);
}

} // namespace
