/*
 * Turns the CLI11 definitions of the application into plain models that no longer depend on CLI11.
 * DescribeCommands describes the root and then each visible direct subcommand through DescribeOne,
 * which calls Describe for each visible option and sorts the results into options and positional
 * arguments. Nothing is parsed or run, so the commands must have been added to the application
 * before.
 */
#include "tools/rj/CommandModel.h"

#include "tools/rj/Options.h"

namespace {

OptionModel Describe(const CLI::Option& option) {
    OptionModel model;
    for (const std::string& name : option.get_snames())
        model.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames())
        model.names.push_back("--" + name);
    // A flag takes no value and has a type size of 0; its value and choices stay empty, which is
    // how a reader of the model recognises it.
    if (option.get_type_size_max() > 0) {
        model.value = option.get_type_name();
        if (model.value.empty())
            model.value = "VALUE";
        model.choices = ChoicesOf(option);
    }
    model.help = option.get_description();
    // Set for positional arguments only; an option that may be repeated is not marked.
    model.many = !option.nonpositional() && option.get_items_expected_max() > 1;
    return model;
}

CommandModel DescribeOne(const CLI::App& app, const std::string& name) {
    CommandModel command;
    command.name = name;
    command.help = app.get_description();
    for (const CLI::Option* option : app.get_options()) {
        // In CLI11 an empty group hides an option from --help. DescribeCommands uses the same test
        // for subcommands.
        if (option->get_group().empty())
            continue; // hidden
        OptionModel model = Describe(*option);
        if (option->nonpositional())
            command.options.push_back(model);
        else
            command.arguments.push_back(model);
    }
    return command;
}

} // namespace

std::vector<CommandModel> DescribeCommands(const CLI::App& app) {
    std::vector<CommandModel> commands{DescribeOne(app, "rj")};
    for (const CLI::App* sub :
         app.get_subcommands([](const CLI::App* a) { return !a->get_group().empty(); }))
        commands.push_back(DescribeOne(*sub, sub->get_name()));
    return commands;
}
