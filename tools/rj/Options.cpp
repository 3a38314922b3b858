/*
 * Registers options that several subcommands use, and reads the choices of an option back. The
 * variables are bound by reference, so the caller has to keep them alive until parsing is over.
 * AddChoiceOption puts the allowed names into the option's type as "{a,b,c}" and ChoicesOf takes
 * that text apart, so both must agree on its form.
 */
#include "tools/rj/Options.h"

CLI::Option* AddInputArgument(CLI::App& command, std::string& path) {
    return command.add_option("FILE", path, "The journal, or a report in the JSON form of rj json")
        ->required()
        ->type_name("FILE");
}

CLI::Option* AddOutputOption(CLI::App& command, std::string& path, const std::string& help) {
    return command.add_option("-o,--output", path, help)->type_name("FILE");
}

void AddMinStatusOption(CLI::App& command, LogItem::Status& minStatus) {
    AddChoiceOption<LogItem::Status>(
        command, "--min", minStatus,
        {{"info", LogItem::INFO},
         {"warning", LogItem::WARNING},
         {"error", LogItem::FATAL},
         {"fatal", LogItem::FATAL}},
        "Leave out items below this status, with their branches (after the roll-up); error "
        "is FATAL",
        "info");
}

void AddColourOption(CLI::App& command, ColourMode& mode) {
    AddChoiceOption<ColourMode>(
        command, "--color", mode,
        {{"auto", ColourMode::AUTO}, {"always", ColourMode::ALWAYS}, {"never", ColourMode::NEVER}},
        "Colour the output: auto (on a terminal, unless NO_COLOR is set), always or never", "auto");
}

// Without the flag the callback does not run, and `zone` keeps the value the caller gave it.
void AddTimeZoneOption(CLI::App& command, TimeZone& zone) {
    command
        .add_flag_callback(
            "--local", [&zone] { zone = TimeZone::LOCAL; },
            "Show times in local time with their offset from UTC (default: UTC, with a Z)")
        ->default_str("");
}

std::vector<std::string> ChoicesOf(const CLI::Option& option) {
    const std::string type = option.get_type_name();
    std::vector<std::string> choices;
    if (type.size() < 2 || type.front() != '{' || type.back() != '}')
        return choices;
    std::string value;
    // The closing brace ends the last name as a comma ends the others: "{a,b}" yields a at the
    // comma and b at the brace.
    for (std::size_t i = 1; i < type.size(); ++i) {
        if (type[i] == ',' || type[i] == '}') {
            choices.push_back(value);
            value.clear();
        } else {
            value += type[i];
        }
    }
    return choices;
}
