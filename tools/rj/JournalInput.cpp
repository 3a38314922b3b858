#include "tools/rj/JournalInput.h"

#include "tools/rj/Commands.h"
#include "tools/rj/Terminal.h"

#include <cstdio>
#include <filesystem>

void Fail(const std::string& path, const std::string& what, int code) {
    // Errors of the journal reader name the path already.
    if (what.find(path) == std::string::npos)
        std::fprintf(stderr, "rj: %s: %s\n", path.c_str(), what.c_str());
    else
        std::fprintf(stderr, "rj: %s\n", what.c_str());
    throw CLI::RuntimeError(code);
}

void NoteCutShort(const std::string& path, const JournalLoadInfo& info) {
    std::string note = "no end mark: the host was stopped before it closed the journal, or "
                       "is still writing it";
    if (info.torn_bytes > 0)
        note += "; " + std::to_string(info.torn_bytes) + " bytes of a torn last record dropped";
    std::fprintf(stderr, "rj: %s: %s\n", path.c_str(), note.c_str());
}

LoadedJournal LoadForCommand(const std::string& path, Progress& progress, bool salvage) {
    progress.Phase("reading " + path);
    LoadedJournal loaded{RunJournal(), JournalLoadInfo()};
    loaded.info.salvage = salvage;
    try {
        loaded.report = RunJournal::LoadJournal(path, &loaded.info);
    } catch (const JournalFormatError& e) {
        progress.Done();
        Fail(path,
             std::string(e.what()) +
                 (salvage ? "" : " (rj check --salvage reads up to the damage)"),
             EXIT_UNREADABLE);
    } catch (const std::exception& e) {
        progress.Done();
        Fail(path, e.what(), EXIT_UNREADABLE);
    }
    return loaded;
}
