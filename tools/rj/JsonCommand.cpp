// rj json FILE [-o OUT]: the report as one JSON document.
#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/ExportCommand.h"

void AddJsonCommand(CLI::App& app) {
    AddExportCommand(app, "json",
                     "Write the report as one JSON document "
                     "(share/runjournal/schema/report.schema.json of the installation)",
                     [](std::ostream& out, const LoadedJournal& loaded) {
                         runjournal::WriteJson(out, loaded.report, OriginOf(loaded));
                     });
}
