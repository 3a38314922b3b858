// rj text FILE [--min STATUS] [--om] [--depth N]: the text form after a
// roll-up, or the OM version's.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"

#include <cstdio>
#include <memory>

namespace {

struct TextOptions {
    std::string path;
    LogItem::Status minStatus = LogItem::INFO;
    bool om = false;
    int depth = 0;
};

void RunText(const TextOptions& options) {
    Progress progress;
    LoadedJournal loaded = LoadForCommand(options.path, progress);
    if (!loaded.info.ended_cleanly)
        NoteCutShort(options.path, loaded.info);
    progress.Phase("building the text form");
    RunJournal& report = loaded.report;
    report.GetItem(-1).Refresh();
    CString text;
    if (options.om) {
        RunJournal om;
        report.CreateOMVersion(om);
        om.GetItem(-1).Refresh();
        om.GetItem(-1).GetTextForm(text, options.minStatus, options.depth);
    } else {
        report.GetItem(-1).GetTextForm(text, options.minStatus, options.depth);
    }
    progress.Done();
    const std::size_t size = static_cast<std::size_t>(text.GetLength());
    if (std::fwrite(text.GetString(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

} // namespace

void AddTextCommand(CLI::App& app) {
    auto options = std::make_shared<TextOptions>();
    CLI::App* command =
        app.add_subcommand("text", "Print the text form of the journal's report, after a roll-up");
    AddJournalArgument(*command, options->path);
    AddMinStatusOption(*command, options->minStatus);
    command->add_flag("--om", options->om, "Print the OM version's text form instead");
    command
        ->add_option("--depth", options->depth,
                     "Indentation depth of the first line (4 blanks a level)")
        ->default_str("0");
    command->callback([options] { RunText(*options); });
}
