// rj completion bash|zsh and rj man: the shell completion scripts and the
// man page, written from the command definitions (CommandModel). The build
// runs them and installs what they write.
#include "report/RunJournal.h"
#include "tools/rj/CommandModel.h"
#include "tools/rj/Commands.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace {

// The separator goes in only once text is non-empty, so there is none at either end and an empty
// list gives an empty string. With "|" between them, -o and --output become -o|--output, which is
// how the bash writer builds its case patterns.
std::string Join(const std::vector<std::string>& words, const char* between = " ") {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

// A word list safe inside a bash double-quoted string (names only: no quotes).
std::string Words(const CommandModel& command) {
    // Every spelling of an option is a word of its own, so the short and the long name are both
    // offered. The order is that of the definitions.
    std::vector<std::string> words;
    for (const OptionModel& option : command.options)
        words.insert(words.end(), option.names.begin(), option.names.end());
    return Join(words);
}

// Writes one bash function, _rj, with a case branch for each subcommand. Everything that depends
// on the command definitions is settled here, so the script itself never calls rj and has to be
// written again when options change.
void WriteBash(std::ostream& out, const std::vector<CommandModel>& commands) {
    std::vector<std::string> subcommands;
    // Entry 0 is the program itself, whose options are valid before any subcommand; the
    // subcommands start at 1. The other loops over commands in this file rely on the same layout.
    for (std::size_t c = 1; c < commands.size(); ++c)
        subcommands.push_back(commands[c].name);
    // The script takes the first word before the cursor that does not begin with a dash as the
    // subcommand. While there is none, the empty case offers the subcommand names together with
    // the top-level options and returns.
    out << "# bash completion for rj, written by `rj completion bash` from its command "
           "definitions.\n"
           "_rj() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local command= i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; "
           "esac\n"
           "    done\n"
           "    local options= files=-f words=\n"
           "    case $command in\n"
           "    '')\n"
           "        COMPREPLY=($(compgen -W \""
        << Join(subcommands) << ' ' << Words(commands[0])
        << "\" -- \"$cur\"))\n"
           "        return ;;\n";
    // Each branch first looks at the previous word, because an option waiting for its value
    // decides the completion alone. Only if no such option matches does the branch set options,
    // files and words for the shared code after the case.
    for (std::size_t c = 1; c < commands.size(); ++c) {
        const CommandModel& command = commands[c];
        out << "    " << command.name << ")\n        case $prev in\n";
        for (const OptionModel& option : command.options) {
            // A flag takes no value, so the word after it is completed like any other and needs no
            // pattern here.
            if (option.value.empty())
                continue;
            // The three outcomes are the fixed choices, file names, or a bare return. The bare
            // return leaves the reply empty, so a free value such as a number or a time does not
            // get file names suggested.
            out << "        " << Join(option.names, "|") << ")\n";
            if (!option.choices.empty())
                out << "            COMPREPLY=($(compgen -W \"" << Join(option.choices)
                    << "\" -- \"$cur\"))\n            return ;;\n";
            else if (option.File())
                out << "            COMPREPLY=($(compgen -f -- \"$cur\"))\n            return ;;\n";
            else
                out << "            return ;;\n";
        }
        // The inner case may end up with no patterns at all, which bash accepts.
        out << "        esac\n        options=\"" << Words(command) << "\"\n";
        // Arguments are not told apart by position: the settings of all of them apply to any word
        // that is not an option. Without an argument that changes them, files stays -f and words
        // stays empty.
        for (const OptionModel& argument : command.arguments) {
            if (argument.Folder())
                out << "        files=-d\n";
            if (!argument.choices.empty())
                out << "        words=\"" << Join(argument.choices) << "\"\n";
        }
        out << "        ;;\n";
    }
    // A word that begins with a dash is matched against the options; otherwise fixed words win
    // over file names. $files is left unquoted because it holds the compgen flag itself, -f or -d.
    out << "    *) return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    elif [[ -n $words ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen $files -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _rj rj\n";
}

// Text inside a zsh single-quoted _arguments spec: quotes, brackets and colons escaped.
std::string ZshText(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and opens the string again: don't [x] becomes don'\''t \[x\]. A line break
    // becomes a space, which keeps each spec on one line.
    std::string out;
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Writes a completion in two stages: the outer _arguments call sets a state, and the case on that
// state either lists the subcommands or runs a second _arguments call with the specs of the chosen
// one. curcontext is made local because -C lets _arguments change it.
void WriteZsh(std::ostream& out, const std::vector<CommandModel>& commands) {
    out << "#compdef rj\n"
           "# zsh completion for rj, written by `rj completion zsh` from its command "
           "definitions.\n"
           "_rj() {\n"
           "    local curcontext=$curcontext state line\n"
           "    local -a commands\n"
           "    commands=(\n";
    // _describe splits each entry at its first unescaped colon into name and description, so
    // colons in the help text have to go through ZshText.
    for (std::size_t c = 1; c < commands.size(); ++c)
        out << "        '" << commands[c].name << ':' << ZshText(commands[c].help) << "'\n";
    out << "    )\n"
           "    _arguments -C \\\n";
    // The exclusion list (- *) stops zsh from offering anything more once one of these options is
    // present. Each line ends in a backslash because the specs written after the loop belong to
    // the same command.
    for (const OptionModel& option : commands[0].options)
        for (const std::string& name : option.names)
            out << "        '(- *)" << name << '[' << ZshText(option.help) << "]' \\\n";
    // The doubled colon in the second spec narrows words to the arguments themselves, which is why
    // the inner case finds the subcommand in $words[1] and not the program name.
    out << "        '1: :->command' '*:: :->argument'\n"
           "    case $state in\n"
           "    command) _describe -t commands 'rj command' commands ;;\n"
           "    argument)\n"
           "        case $words[1] in\n";
    for (std::size_t c = 1; c < commands.size(); ++c) {
        const CommandModel& command = commands[c];
        out << "        " << command.name << ")\n            _arguments";
        for (const OptionModel& option : command.options) {
            // One spec for each name. The opening quote written here is closed at the end of the
            // loop body, after the optional value part.
            for (const std::string& name : option.names) {
                out << " \\\n                '" << name << '[' << ZshText(option.help) << ']';
                // The value part is :message:action. The action is a list in parentheses, _files,
                // or a single space, which tells zsh that a value is required but cannot be
                // completed.
                if (!option.value.empty()) {
                    out << ':' << ZshText(option.value) << ':';
                    if (!option.choices.empty())
                        out << '(' << Join(option.choices) << ')';
                    else if (option.File())
                        out << "_files";
                    else
                        out << ' ';
                }
                out << '\'';
            }
        }
        // Positional specs have no name: a leading star marks an argument that may repeat, and the
        // action is the list of choices, folders only, or files.
        for (const OptionModel& argument : command.arguments)
            out << " \\\n                '" << (argument.many ? "*" : "") << ':'
                << ZshText(argument.value) << ':'
                << (!argument.choices.empty() ? "(" + Join(argument.choices) + ")"
                    : argument.Folder()       ? std::string("_files -/")
                                              : std::string("_files"))
                << '\'';
        out << " ;;\n";
    }
    out << "        esac ;;\n"
           "    esac\n"
           "}\n"
           "_rj \"$@\"\n";
}

// Text for roff: backslashes and minus signs escaped, no line that starts a request.
std::string Roff(const std::string& text) {
    std::string out;
    // A new text counts as the start of a line, since callers often put it right after a line
    // break. In the middle of a line the extra \& has no width and does not show.
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        // The text .x\n-y, with a real line break in it, comes out as \&.x and then \-y. Roff
        // markup must not pass through here, as its backslashes would be printed; callers escape
        // the words first and add the font changes around them.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// Gives the bold command name, each argument in italics with three dots if it may repeat, and
// [options] if there are any. The result is finished roff and must not be escaped again.
std::string Synopsis(const CommandModel& command) {
    std::string text = "\\fBrj " + Roff(command.name) + "\\fR";
    for (const OptionModel& argument : command.arguments)
        text += " \\fI" + Roff(argument.value) + "\\fR" + (argument.many ? "..." : "");
    if (!command.options.empty())
        text += " [\\fIoptions\\fR]";
    return text;
}

// Writes a .TP entry: a tag line, then the help text. It serves both options and positional
// arguments; an entry without names is positional and gets its value name as the tag.
void WriteOption(std::ostream& out, const OptionModel& option) {
    out << ".TP\n";
    std::vector<std::string> names;
    for (const std::string& name : option.names)
        names.push_back("\\fB" + Roff(name) + "\\fR");
    out << (option.names.empty() ? "\\fI" + Roff(option.value) + "\\fR" : Join(names, ", "));
    // Where there are choices they replace the value name: -o, --output with the choices text and
    // json is shown with {text,json} after the names.
    if (!option.names.empty() && !option.value.empty())
        out << " \\fI"
            << Roff(option.choices.empty() ? option.value : "{" + Join(option.choices, ",") + "}")
            << "\\fR";
    out << '\n' << Roff(option.help) << '\n';
}

// Sections are written in page order. Fixed markup goes out as it is, with its minus signs escaped
// by hand, while prose and everything taken from the definitions passes through Roff.
void WriteMan(std::ostream& out, const CLI::App& app, const std::vector<CommandModel>& commands) {
    out << ".\\\" The man page of rj, written by `rj man` from its command definitions.\n"
           ".TH RJ 1 \"\" \"rj "
        << RunJournal::GetLibraryVersion()
        << "\" \"User Commands\"\n"
           ".SH NAME\nrj \\- read the journal files of RunJournal hosts\n"
           ".SH SYNOPSIS\n\\fBrj\\fR \\fIcommand\\fR [\\fIoptions\\fR] \\fIFILE\\fR...\n"
           ".br\n\\fBrj \\-\\-help\\fR | \\fBrj\\fR \\fIcommand\\fR \\fB\\-\\-help\\fR\n"
           ".SH DESCRIPTION\n"
        << Roff(app.get_description()) << "\n.PP\n"
        << Roff("Every reading command takes a journal or the JSON report that rj json "
                "writes, and shows the report as loaded and then rolled up (Refresh of the "
                "root). Times are in UTC, written with a Z; --local shows local time with its "
                "offset. Errors go to standard error as \"rj: FILE: what is wrong\".")
        << "\n.SH COMMANDS\n";
    for (std::size_t c = 1; c < commands.size(); ++c) {
        const CommandModel& command = commands[c];
        // The heading stands in double quotes so that roff takes the whole synopsis, spaces
        // included, as one argument.
        out << ".SS \"" << Synopsis(command) << "\"\n" << Roff(command.help) << '\n';
        for (const OptionModel& argument : command.arguments)
            WriteOption(out, argument);
        // An option whose first name is -h is left out under each command; the OPTIONS section
        // prints the top-level options unfiltered. front() requires every option of a command to
        // have at least one name.
        for (const OptionModel& option : command.options)
            if (option.names.front() != "-h")
                WriteOption(out, option);
    }
    out << ".SH OPTIONS\n";
    for (const OptionModel& option : commands[0].options)
        WriteOption(out, option);
    // The footer of --help: the exit codes (after their heading), a blank line, notes.
    const std::string footer = app.get_footer();
    // Without a line break find gives npos, and adding 1 wraps it to 0, so the whole footer is
    // used. If the blank line is missing, the length is huge and substr stops at the end of the
    // text.
    const std::size_t codes = footer.find('\n') + 1;
    // .nf turns filling off, so the exit codes keep one line each; .fi turns it on again for the
    // sections that follow.
    out << ".SH \"EXIT STATUS\"\n.nf\n"
        << Roff(footer.substr(codes, footer.find("\n\n") - codes))
        << "\n.fi\n"
           ".SH ENVIRONMENT\n"
           ".TP\n\\fBPAGER\\fR\n"
        << Roff("The pager of rj text, rj tree and rj stats on a terminal (default less; empty "
                "or cat for none).")
        << "\n.TP\n\\fBLESS\\fR\n"
        << Roff("Options of less; FRX when unset.") << "\n.TP\n\\fBNO_COLOR\\fR\n"
        << Roff("When set to anything, no colour unless --color always.") << '\n'
        << ".SH FILES\n"
        << Roff("A host writes one journal per run; the suggested name is {date}-{pid}.rjl in "
                "a folder of its own (for example runs/20261218T163412Z-4711.rjl), which rj ls "
                "lists newest first.")
        << "\n.SH \"SEE ALSO\"\n"
        << Roff("The documents under share/doc/runjournal/: rj.md (this command and the "
                "viewer), exchange-formats.md, journal-format.md.")
        << '\n';
}

} // namespace

void AddGeneratedDocsCommands(CLI::App& app) {
    // The parser writes to this string after the function has returned, so the callback shares
    // ownership of it to keep it alive.
    auto shell = std::make_shared<std::string>();
    CLI::App* completion = app.add_subcommand(
        "completion", "Write the shell completion script for bash or zsh to standard output");
    AddChoiceOption<std::string>(*completion, "SHELL", *shell, {{"bash", "bash"}, {"zsh", "zsh"}},
                                 "The shell", "")
        ->required();
    // The commands are described when the callback runs, not here, so subcommands registered after
    // this one are seen too. app is captured by reference and must outlive the parse.
    completion->callback([&app, shell] {
        const std::vector<CommandModel> commands = DescribeCommands(app);
        if (*shell == "bash")
            WriteBash(std::cout, commands);
        else
            WriteZsh(std::cout, commands);
        std::cout.flush();
    });
    CLI::App* man = app.add_subcommand("man", "Write the man page rj.1 to standard output");
    // An empty group name hides the subcommand from the help listing; it can still be called.
    man->group("");
    man->callback([&app] {
        WriteMan(std::cout, app, DescribeCommands(app));
        std::cout.flush();
    });
}
