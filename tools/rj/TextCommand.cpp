// rj text FILE [--min STATUS] [--om] [--depth N] [-n N] [--since T]
// [--until T] [-o text|json]: the text form after a roll-up, or the OM
// version's; with -n, --since or --until only those items' lines.
#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/ItemSelection.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

struct TextOptions {
    std::string path;
    SelectionOptions selection;
    bool om = false;
    int depth = 0;
    bool noPager = false;
};

// A short count from fwrite means that the output failed, and it ends the command through Fail.
void WriteBytes(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, stdout) != size)
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

// JSON is tested first, so it goes through SelectRows even when nothing narrows the selection;
// then come the narrowed lines, then the whole text form.
void RunText(const TextOptions& options) {
    const Selection selection = ResolveSelection(options.selection);
    Progress progress;
    LoadedJournal loaded = LoadReportForCommand(options.path, progress);
    RunJournal om;
    if (options.om) {
        progress.Phase("building the OM version");
        loaded.report.CreateOMVersion(om);
        om.GetItem(-1).Refresh();
        progress.Done();
    }
    const RunJournal& report = options.om ? om : loaded.report;
    // Made before the first byte is written, because it redirects standard output. Declared after
    // progress, it is destroyed first on each return, flushing the output and waiting for the
    // pager.
    const Pager pager(!options.noPager);
    if (selection.format == ItemFormat::JSON) {
        for (const TreeRow& row : SelectRows(report, selection)) {
            if (row.idx >= 0)
                runjournal::WriteJsonItemLine(std::cout, report, row.idx);
        }
        // A write that failed in the stream's buffer may show only after the flush, so the state
        // is tested here and not per line.
        std::cout.flush();
        if (!std::cout)
            Fail("standard output", "cannot write", EXIT_UNREADABLE);
        return;
    }
    if (selection.Narrowed()) {
        // The text form's lines of the items picked, each as GetTextForm prints it.
        for (const TreeRow& row : SelectRows(report, selection)) {
            // The row's own depth is added to --depth: a row at depth 2 with --depth 1 is printed
            // at depth 3.
            std::string line = TextFormLine(report.GetItem(row.idx), row.depth + options.depth);
            line += '\n';
            WriteBytes(line.data(), line.size());
        }
        FlushOutput();
        return;
    }
    CString text;
    report.GetItem(-1).GetTextForm(text, selection.minStatus, options.depth);
    WriteBytes(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    FlushOutput();
}

} // namespace

void AddTextCommand(CLI::App& app) {
    // The options are bound by reference and filled when the command line is parsed, after this
    // function has returned; the callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<TextOptions>();
    CLI::App* command =
        app.add_subcommand("text", "Print the text form of the journal's report, after a roll-up");
    AddInputArgument(*command, options->path);
    AddSelectionOptions(*command, options->selection, "all");
    command->add_flag(
        "--om", options->om,
        "Print the OM version's text form instead: the merged object view, one item per "
        "object whatever the activities it appeared under");
    // default_str sets only what the help shows; the value used without the option is the member's
    // initial 0.
    command
        ->add_option("--depth", options->depth,
                     "Indentation depth of the first line (4 blanks a level)")
        ->default_str("0");
    command->add_flag("--no-pager", options->noPager, "Never page the output on a terminal");
    command->callback([options] { RunText(*options); });
}
