#include "tools/rj/Options.h"

#include <map>

void AddJournalArgument(CLI::App& command, std::string& path) {
    command.add_option("FILE", path, "The journal file")->required();
}

void AddMinStatusOption(CLI::App& command, LogItem::Status& minStatus) {
    static const std::map<std::string, LogItem::Status> statuses{
        {"info", LogItem::INFO}, {"warning", LogItem::WARNING}, {"fatal", LogItem::FATAL}};
    command
        .add_option("--min", minStatus,
                    "Leave out items below this status, with their branches (after the roll-up)")
        ->transform(CLI::CheckedTransformer(statuses, CLI::ignore_case))
        ->default_str("info");
}

void AddColourOption(CLI::App& command, ColourMode& mode) {
    static const std::map<std::string, ColourMode> modes{
        {"auto", ColourMode::AUTO}, {"always", ColourMode::ALWAYS}, {"never", ColourMode::NEVER}};
    command
        .add_option(
            "--color", mode,
            "Colour the output: auto (on a terminal, unless NO_COLOR is set), always or never")
        ->transform(CLI::CheckedTransformer(modes, CLI::ignore_case))
        ->default_str("auto");
}
