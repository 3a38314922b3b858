// rj junit FILE [-o OUT]: JUnit XML for CI servers.
#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/ExportCommand.h"

void AddJUnitCommand(CLI::App& app) {
    AddExportCommand(app, "junit",
                     "Write JUnit XML: a suite per activity, a case per file and model, FATAL "
                     "messages as failures",
                     [](std::ostream& out, const LoadedJournal& loaded) {
                         runjournal::WriteJUnit(out, loaded.report);
                     });
}
