// The command line as rj defines it, read back from its definitions: what
// the shell completion and the man page are generated from, so that they
// never disagree with --help.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

struct OptionModel {
    std::vector<std::string> names;   // "-n", "--lines"; empty for an argument
    std::string value;                // the value's name ("FILE", "N"); empty for a flag
    std::vector<std::string> choices; // the values it takes, when they are fixed
    std::string help;
    bool many = false; // an argument that takes any number of values
    bool Folder() const { return value == "DIR"; }
    bool File() const { return value == "FILE"; }
};

struct CommandModel {
    std::string name; // "rj" for the command itself
    std::string help;
    std::vector<OptionModel> options;   // --help first
    std::vector<OptionModel> arguments; // in order
};

// rj itself first, then its subcommands as --help lists them (hidden ones left out).
std::vector<CommandModel> DescribeCommands(const CLI::App& app);

// Adds `rj completion bash|zsh` and the hidden `rj man`, which write the
// completion script and the man page rj.1 to standard output.
void AddGeneratedDocsCommands(CLI::App& app);
