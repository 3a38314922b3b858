// Options that several subcommands share. An option with a fixed set of
// values names them in its type, "{a,b,c}", which --help shows and the
// shell completion offers.
#pragma once

#include "report/LogItem.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Terminal.h"
#include "tools/rj/Times.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

// FILE: a journal, or a report in the JSON form `rj json` writes.
CLI::Option* AddInputArgument(CLI::App& command, std::string& path);
// -o,--output FILE.
CLI::Option* AddOutputOption(CLI::App& command, std::string& path, const std::string& help);
// --min info|warning|error|fatal: the text form's minimum status ("error"
// is FATAL, as the counts call it).
void AddMinStatusOption(CLI::App& command, LogItem::Status& minStatus);
// --color auto|always|never.
void AddColourOption(CLI::App& command, ColourMode& mode);
// --local: times in local time with their offset instead of UTC.
void AddTimeZoneOption(CLI::App& command, TimeZone& zone);

// An option that takes one of the names in `values`, case-insensitively.
template <typename T>
CLI::Option* AddChoiceOption(CLI::App& command, const std::string& name, T& variable,
                             const std::vector<std::pair<std::string, T>>& values,
                             const std::string& help, const std::string& shown) {
    std::map<std::string, T> table(values.begin(), values.end());
    std::string type = "{";
    for (const auto& [value, unused] : values)
        type += (type.size() > 1 ? "," : "") + value;
    type += "}";
    return command.add_option(name, variable, help)
        ->transform(CLI::CheckedTransformer(table, CLI::ignore_case).description(""))
        ->type_name(type)
        ->default_str(shown);
}

// The choices of an option made with AddChoiceOption, from its type; empty
// for any other option.
std::vector<std::string> ChoicesOf(const CLI::Option& option);
