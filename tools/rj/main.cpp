// rj: reads the journal files a RunJournal host writes, as text, as a tree
// for the terminal, as statistics, checks them, follows a live one and
// writes the browser viewer.
#include "report/RunJournal.h"
#include "tools/rj/Commands.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char* const kExitCodes =
    "Exit codes:\n"
    "  0   success\n"
    "  1   rj check: the journal was cut short or is damaged (the other commands\n"
    "      show what could be read and say so on standard error), or with\n"
    "      --fail-on a run holds such a message; rj follow: the writer is gone\n"
    "      without an end mark; rj diff: something got worse from BASE to NEW\n"
    "  2   a file cannot be read or written, or is not a journal\n"
    "  64  the command line is wrong\n"
    "\n"
    "The OM version is the merged object view: one item per object, whatever the\n"
    "activities it appeared under. Every reading command takes a journal or the JSON\n"
    "that rj json writes, rolled up. The documents and schemas are installed under\n"
    "share/doc/runjournal/ (rj.md, exchange-formats.md, journal-format.md,\n"
    "otlp-mapping.md) and share/runjournal/schema/; man rj shows this page.";

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads RunJournal journal files and their JSON form: the text form, a tree\n"
                 "for the terminal, statistics, an integrity check and a CI gate, a live\n"
                 "journal as it grows, the runs in a folder, the exchange formats, the\n"
                 "difference of two runs, and a self-contained HTML viewer.",
                 "rj"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("rj ") + RunJournal::GetLibraryVersion());
    app.require_subcommand(1);
    app.fallthrough(false);
#if defined(_WIN32)
    // The same bytes as on Linux: no carriage return before each line feed;
    // and an argument that begins with '/' is a path, not an option.
    _setmode(_fileno(stdout), _O_BINARY);
    app.allow_windows_style_options(false);
#endif

    AddCommands(app);

    // An unknown subcommand: say which one was meant.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-')
            continue;
        const auto named = [&word](const CLI::App* sub) { return sub->check_name(word); };
        if (static_cast<const CLI::App&>(app).get_subcommands(named).empty()) {
            const std::string closest = ClosestCommand(app, word);
            std::fprintf(stderr, "rj: unknown command '%s'%s\nRun with --help for the commands.\n",
                         word.c_str(),
                         closest.empty() ? "" : ("; did you mean " + closest + "?").c_str());
            return EXIT_USAGE;
        }
        break;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code(); // a subcommand's own result; it has said why
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? EXIT_OK : EXIT_USAGE;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rj: %s\n", e.what());
        return EXIT_UNREADABLE;
    }
    return EXIT_OK;
}
