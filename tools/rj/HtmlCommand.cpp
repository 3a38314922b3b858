// rj html FILE [-o OUT]: the self-contained browser viewer of the journal.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Options.h"
#include "tools/rj/OutputFile.h"
#include "tools/rj/Terminal.h"
#include "tools/rj/ViewerWriter.h"

#include <filesystem>
#include <memory>

namespace {

struct HtmlOptions {
    std::string path;
    std::string out;
};

std::string DefaultOutput(const std::string& path) {
    // Works on the text of the path only: runs/a.rjl gives runs/a.html, and a name without an
    // extension gets .html added.
    return std::filesystem::path(path).replace_extension(".html").string();
}

// Takes the options by value because it fills in the default output name. The output is checked
// before the journal is read, so a refusal comes before the long work.
void RunHtml(HtmlOptions options) {
    if (options.out.empty())
        options.out = DefaultOutput(options.path);
    RefuseInputAsOutput(options.out, {options.path});
    Progress progress;
    const LoadedJournal loaded = LoadReportForCommand(options.path, progress);
    progress.Phase("writing the viewer");
    ViewerSource source;
    source.name = std::filesystem::path(options.path).filename().string();
    // False only for a JSON document without journal fields. A JSON report that carries a format
    // version still counts as a journal, so its end mark and damage details mean something to the
    // viewer.
    source.journal = !loaded.json || loaded.info.format_version != 0;
    source.endedCleanly = loaded.info.ended_cleanly;
    source.tornBytes = loaded.info.torn_bytes;
    source.damagedOffset = loaded.info.damaged_offset;
    WriteOutput(options.out, [&](std::ostream& out) { WriteViewer(out, loaded.report, source); },
                {options.path});
    progress.Done();
}

} // namespace

void AddHtmlCommand(CLI::App& app) {
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<HtmlOptions>();
    CLI::App* command = app.add_subcommand(
        "html", "Write the journal's viewer: one HTML file that works offline in any browser");
    AddInputArgument(*command, options->path);
    AddOutputOption(
        *command, options->out,
        "The page to write (default: FILE with the extension .html; - for standard output)");
    command->callback([options] { RunHtml(*options); });
}
