/*
 * Finds out what kind of report a path holds, reads it, and turns failures into one line on
 * standard error and an exit code. LoadReportForCommand is the main path: it checks the file,
 * picks the JSON or the journal reader, adds hints about damage and rolls the report up. Fail ends
 * a command by throwing CLI::RuntimeError, so code between it and the top must let that exception
 * pass. JournalFormatError alone leaves ReadJournalFile as it is, for the caller to handle.
 */
#include "tools/rj/JournalInput.h"

#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/Terminal.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The system's text for an error, lower-cased to run on after "rj: PATH: ".
std::string Reason(const std::error_code& error) {
    // Only a single leading capital is lowered, so "No such file" becomes "no such file" while a
    // word that begins with two capitals keeps them.
    std::string text = error.message();
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        (text.size() < 2 || !std::isupper(static_cast<unsigned char>(text[1]))))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

LoadedJournal ReadJsonFile(const std::string& path) {
    LoadedJournal loaded;
    loaded.json = true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailWithReason(path, "cannot open", errno, EXIT_UNREADABLE);
    try {
        loaded.report = runjournal::ReadJson(in, &loaded.info);
    } catch (const runjournal::JsonImportError& e) {
        Fail(path, e.what(), EXIT_UNREADABLE);
    }
    if (in.bad())
        FailWithReason(path, "cannot read", errno, EXIT_UNREADABLE);
    return loaded;
}

// Whether reading the damaged journal at `path` up to its damage gives
// anything: only then is `rj check --salvage` worth naming.
bool SalvageReadsSomething(const std::string& path) {
    // Loads the journal a second time in salvage mode and throws the report away; only the record
    // count matters. Any exception counts as nothing readable, so this probe cannot replace the
    // error being reported.
    try {
        JournalLoadInfo info;
        info.salvage = true;
        RunJournal::LoadJournal(path, &info);
        return info.records > 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void Fail(const std::string& path, const std::string& what, int code) {
    // The reader's own messages begin with the path already.
    if (what.rfind(path + ": ", 0) != 0)
        std::fprintf(stderr, "rj: %s: %s\n", path.c_str(), what.c_str());
    else
        std::fprintf(stderr, "rj: %s\n", what.c_str());
    throw CLI::RuntimeError(code);
}

// An empty what leaves the system's reason to stand alone, without a stray colon before it.
void FailWithReason(const std::string& path, const std::string& what, int error, int code) {
    const std::string reason = Reason(std::error_code(error, std::generic_category()));
    Fail(path, what.empty() ? reason : what + ": " + reason, code);
}

void CheckInputFile(const std::string& path) {
    std::error_code error;
    // status follows symbolic links, so a link to a regular file passes.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error)
        Fail(path, Reason(error), EXIT_UNREADABLE);
    // No call has failed at this point; EISDIR is used to get the system's own wording for a
    // folder.
    if (status.type() == std::filesystem::file_type::directory)
        FailWithReason(path, "", EISDIR, EXIT_UNREADABLE);
    if (status.type() != std::filesystem::file_type::regular)
        Fail(path, "not a regular file", EXIT_UNREADABLE);
}

LoadedJournal ReadJournalFile(const std::string& path, bool salvage) {
    CheckInputFile(path);
    LoadedJournal loaded;
    loaded.info.salvage = salvage;
    try {
        // The order of the handlers matters. The format error must be rethrown before the general
        // handler could take it, and filesystem_error comes before its base system_error. Both use
        // the bare error code, since Fail adds the path itself.
        loaded.report = RunJournal::LoadJournal(path, &loaded.info);
    } catch (const JournalFormatError&) {
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        Fail(path, Reason(e.code()), EXIT_UNREADABLE);
    } catch (const std::system_error& e) {
        Fail(path, Reason(e.code()), EXIT_UNREADABLE);
    } catch (const std::exception& e) {
        Fail(path, e.what(), EXIT_UNREADABLE);
    }
    return loaded;
}

LoadedJournal LoadReportForCommand(const std::string& path, Progress& progress, bool rollUp) {
    progress.Phase("reading " + path);
    CheckInputFile(path);
    LoadedJournal loaded;
    if (IsJsonReport(path)) {
        loaded = ReadJsonFile(path);
    } else {
        try {
            loaded = ReadJournalFile(path);
        } catch (const JournalFormatError& e) {
            progress.Done();
            Fail(path,
                 std::string(e.what()) + (SalvageReadsSomething(path)
                                              ? " (rj check --salvage reads up to the damage)"
                                              : ""),
                 EXIT_UNREADABLE);
        }
        // A missing end mark is no failure: the note is written and the report is used. JSON
        // documents do not reach this test.
        if (!loaded.info.ended_cleanly) {
            progress.Done();
            NoteCutShort(path, loaded.info);
        }
    }
    if (rollUp) {
        progress.Phase("rolling up " + path);
        // Index -1 is the root. The refresh changes the loaded report, so a caller that needs the
        // stored statuses passes false for rollUp.
        loaded.report.GetItem(-1).Refresh();
    }
    progress.Done();
    return loaded;
}

bool IsJsonReport(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char c;
    // A file that is empty, blank or cannot be opened gives false and so goes to the journal
    // reader. The stream is local, so the real reader starts again from the first byte.
    while (in.get(c))
        if (!std::isspace(static_cast<unsigned char>(c)))
            return c == '{';
    return false;
}

const JournalLoadInfo* OriginOf(const LoadedJournal& loaded) {
    // The pointer leads into loaded, which must outlive its use.
    return loaded.info.format_version == 0 ? nullptr : &loaded.info;
}

void NoteCutShort(const std::string& path, const JournalLoadInfo& info) {
    std::string note = "no end mark: the host was stopped before it closed the journal, or "
                       "is still writing it";
    if (info.torn_bytes > 0)
        note += "; " + std::to_string(info.torn_bytes) + " bytes of a torn last record dropped";
    std::fprintf(stderr, "rj: %s: %s\n", path.c_str(), note.c_str());
}
