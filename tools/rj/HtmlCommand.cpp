// rj html FILE [-o OUT]: the self-contained browser viewer of the journal.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Options.h"
#include "tools/rj/ReportInput.h"
#include "tools/rj/Terminal.h"
#include "tools/rj/ViewerWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

struct HtmlOptions {
    std::string path;
    std::string out;
};

std::string DefaultOutput(const std::string& path) {
    return std::filesystem::path(path).replace_extension(".html").string();
}

// Writes the page beside `out` first and renames it into place, so that a
// failure leaves no half-written page and never an earlier one destroyed.
void WriteFileAtomically(const std::string& out, const RunJournal& report,
                         const ViewerSource& source) {
    const std::string temporary = out + ".tmp-" + std::to_string(getpid());
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file)
        Fail(out, "cannot create " + temporary, EXIT_UNREADABLE);
    WriteViewer(file, report, source);
    file.close();
    std::error_code error;
    if (!file) {
        std::filesystem::remove(temporary, error);
        Fail(out, "cannot write " + temporary, EXIT_UNREADABLE);
    }
    std::filesystem::rename(temporary, out, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        Fail(out, "cannot rename " + temporary + " into place: " + error.message(),
             EXIT_UNREADABLE);
    }
}

void RunHtml(HtmlOptions options) {
    if (options.out.empty())
        options.out = DefaultOutput(options.path);
    if (options.out != "-")
        RefuseInputAsOutput(options.out, {options.path});

    Progress progress;
    LoadedJournal loaded = LoadForCommand(options.path, progress);
    if (!loaded.info.ended_cleanly)
        NoteCutShort(options.path, loaded.info);
    progress.Phase("writing the viewer");
    loaded.report.GetItem(-1).Refresh();
    ViewerSource source;
    source.name = std::filesystem::path(options.path).filename().string();
    source.journal = true;
    source.endedCleanly = loaded.info.ended_cleanly;
    source.tornBytes = loaded.info.torn_bytes;
    source.damagedOffset = loaded.info.damaged_offset;
    if (options.out == "-") {
        WriteViewer(std::cout, loaded.report, source);
        std::cout.flush();
        if (!std::cout)
            Fail("standard output", "cannot write", EXIT_UNREADABLE);
    } else {
        WriteFileAtomically(options.out, loaded.report, source);
    }
}

} // namespace

void AddHtmlCommand(CLI::App& app) {
    auto options = std::make_shared<HtmlOptions>();
    CLI::App* command = app.add_subcommand(
        "html", "Write the journal's viewer: one HTML file that works offline in any browser");
    AddJournalArgument(*command, options->path);
    command->add_option(
        "-o,--output", options->out,
        "The page to write (default: FILE with the extension .html; - for standard output)");
    command->callback([options] { RunHtml(*options); });
}
