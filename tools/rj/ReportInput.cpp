/*
 * Loads a report from a journal or a JSON document and writes it out through an export subcommand.
 * LoadReportForCommand looks at the file's first visible character to choose the reader, and both
 * ways yield a LoadedJournal. The subcommand that AddExportCommand makes loads first and opens the
 * output only afterwards, so a failed load leaves an existing output file untouched.
 */
#include "tools/rj/ReportInput.h"

#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/Terminal.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

// Only a regular file is looked into, so that a FIFO is never waited on;
// anything else is left to the journal reader, which refuses it.
bool LooksLikeJson(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    // An empty file, one of white space alone and one that cannot be opened all give false, which
    // leaves the error message to the journal reader.
    std::ifstream in(path, std::ios::binary);
    char c;
    while (in.get(c))
        if (!std::isspace(static_cast<unsigned char>(c)))
            return c == '{';
    return false;
}

} // namespace

LoadedJournal LoadReportForCommand(const std::string& path, Progress& progress) {
    if (!LooksLikeJson(path)) {
        LoadedJournal loaded = LoadForCommand(path, progress);
        if (!loaded.info.ended_cleanly)
            NoteCutShort(path, loaded.info);
        return loaded;
    }
    // The JSON reader fills `loaded.info` too. Progress is ended before either failure is
    // reported.
    progress.Phase("reading " + path);
    LoadedJournal loaded{RunJournal(), JournalLoadInfo()};
    try {
        loaded.report = runjournal::ReadJsonFile(path, &loaded.info);
    } catch (const std::filesystem::filesystem_error& e) {
        progress.Done();
        // Only the code's message is used, since Fail is given the path already.
        Fail(path, e.code().message(), EXIT_UNREADABLE);
    } catch (const runjournal::JsonImportError& e) {
        progress.Done();
        Fail(path, e.what(), EXIT_UNREADABLE);
    }
    return loaded;
}

// The pointer leads into `loaded` and is valid only as long as that object. Format version 0
// stands for no journal fields.
const JournalLoadInfo* OriginOf(const LoadedJournal& loaded) {
    return loaded.info.format_version == 0 ? nullptr : &loaded.info;
}

void RefuseInputAsOutput(const std::string& output, std::initializer_list<std::string> inputs) {
    for (const std::string& input : inputs) {
        std::error_code error;
        if (std::filesystem::equivalent(input, output, error))
            Fail(output, "is the input file " + input + "; name another output with -o",
                 EXIT_USAGE);
    }
}

// Opening the file truncates it, so the comparison with the inputs has to come first; otherwise an
// input named as output would be emptied. The name "-" and an empty path skip that comparison.
void WriteOutput(const std::string& path, std::initializer_list<std::string> inputs,
                 const std::function<void(std::ostream&)>& write) {
    const bool toStdout = path.empty() || path == "-";
    const std::string name = toStdout ? "standard output" : path;
    if (!toStdout)
        RefuseInputAsOutput(path, inputs);
    try {
        if (toStdout) {
            write(std::cout);
            std::cout.flush();
            if (!std::cout)
                Fail(name, "cannot write", EXIT_UNREADABLE);
            return;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            Fail(name, "cannot be created", EXIT_UNREADABLE);
        write(file);
        // Closing flushes what is still buffered, so the state is tested after it to catch a late
        // write error.
        file.close();
        if (!file)
            Fail(name, "cannot write", EXIT_UNREADABLE);
    } catch (const std::ios_base::failure&) {
        Fail(name, "cannot write", EXIT_UNREADABLE);
    }
}

CLI::App* AddExportCommand(CLI::App& app, const std::string& name, const std::string& help,
                           ReportWriter write) {
    struct Paths {
        std::string input, output;
    };
    // The options are bound to these strings and the callback reads them after this function has
    // returned, so the callback shares their ownership.
    auto paths = std::make_shared<Paths>();
    CLI::App* command = app.add_subcommand(name, help);
    command->add_option("FILE", paths->input, "The journal, or a report in JSON form")->required();
    command->add_option("-o,--output", paths->output,
                        "Write to this file instead of standard output");
    command->callback([paths, write] {
        Progress progress;
        const LoadedJournal loaded = LoadReportForCommand(paths->input, progress);
        progress.Phase("writing");
        // The braces around the input select the overload that takes an initializer_list as its
        // second argument.
        WriteOutput(paths->output, {paths->input},
                    [&](std::ostream& out) { write(out, loaded); });
        progress.Done();
    });
    return command;
}
