// rj archive schema: the statements that create the archive's tables.
#include "archive/detail/ArchiveSchema.h"
#include "tools/rj/ArchiveCommands.h"

#include <cstdio>
#include <memory>

namespace {

// The database and the cluster are used only together with --clickhouse; the SQLite statements
// take neither.
struct SchemaOptions {
    bool clickhouse = false;
    std::string database = "rj";
    std::string cluster = "rj";
};

} // namespace

void AddArchiveSchemaCommand(CLI::App& archive) {
    auto options = std::make_shared<SchemaOptions>();
    CLI::App* command = archive.add_subcommand(
        "schema", "Print the statements that create the archive's tables (SQLite, or with "
                  "--clickhouse those to run on every server of the cluster)");
    command->add_flag("--clickhouse", options->clickhouse, "ClickHouse's statements");
    // A CLI11 check returns an empty string for a good value and the error text for a bad one. It
    // runs while the command line is parsed, so ClickHouseSchema gets no name from the command
    // line that IsSqlName refused.
    const auto name = [](const std::string& value) {
        return runjournal::archive::IsSqlName(value)
                   ? std::string()
                   : std::string("a name of letters, digits and _");
    };
    command->add_option("--database", options->database, "ClickHouse: the database")
        ->capture_default_str()
        ->check(name);
    command
        ->add_option("--cluster", options->cluster,
                     "ClickHouse: the cluster (remote_servers) the Distributed tables span")
        ->capture_default_str()
        ->check(name);
    command->callback([options] {
        const std::vector<std::string> statements =
            options->clickhouse
                ? runjournal::archive::ClickHouseSchema(options->database, options->cluster)
                : runjournal::archive::SqliteSchema();
        // The semicolon and the blank line are added here, so that the output can be fed to an SQL
        // client as a script.
        for (const std::string& statement : statements)
            std::printf("%s;\n\n", statement.c_str());
    });
}
