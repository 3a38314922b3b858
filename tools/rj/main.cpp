// rj: reads the journal files a RunJournal host writes, as text, as a tree
// for the terminal, as statistics, checks them, follows a live one and
// writes the browser viewer.
#include "report/RunJournal.h"
#include "tools/rj/Commands.h"

#include <cstdio>
#include <exception>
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
    "      show what could be read and say so on standard error);\n"
    "      rj diff: something got worse from BASE to NEW\n"
    "  2   a file cannot be read or written, or is not a journal\n"
    "  64  the command line is wrong";

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads RunJournal journal files: the text form, a tree for the terminal,\n"
                 "statistics, an integrity check, a live journal as it grows, and a\n"
                 "self-contained HTML viewer.",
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

    AddTextCommand(app);
    AddTreeCommand(app);
    AddStatsCommand(app);
    AddCheckCommand(app);
    AddFollowCommand(app);
    AddHtmlCommand(app);
    AddJsonCommand(app);
    AddJUnitCommand(app);
    AddOtlpCommand(app);
    AddTraceCommand(app);
    AddImportCommand(app);
    AddDiffCommand(app);
#if defined(RJ_WITH_ARCHIVE)
    AddArchiveCommand(app);
#endif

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
