// rj trace FILE [-o OUT]: trace events, to see in a trace viewer where the
// time went.
#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/ExportCommand.h"

void AddTraceCommand(CLI::App& app) {
    AddExportCommand(app, "trace",
                     "Write trace events for trace viewers: items as complete events nested by "
                     "time, messages as instant events",
                     [](std::ostream& out, const LoadedJournal& loaded) {
                         runjournal::WriteTraceEvents(out, loaded.report);
                     });
}
