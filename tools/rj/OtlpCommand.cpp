// rj otlp FILE [-o OUT] [--batch N]: OTLP/JSON as the OpenTelemetry file
// exporter writes it, for a collector's file receiver.
#include "formats/Exports.h"
#include "tools/rj/Commands.h"
#include "tools/rj/ExportCommand.h"

#include <memory>

void AddOtlpCommand(CLI::App& app) {
    auto options = std::make_shared<runjournal::OtlpOptions>();
    CLI::App* command = AddExportCommand(
        app, "otlp",
        "Write OTLP/JSON, one export request per line: items as spans, messages as span events "
        "and log records (share/doc/runjournal/otlp-mapping.md of the installation)",
        [options](std::ostream& out, const LoadedJournal& loaded) {
            runjournal::WriteOtlp(out, loaded.report, OriginOf(loaded), *options);
        });
    command->add_option("--batch", options->spans_per_line, "Spans or log records per line")
        ->check(CLI::Range(1, 1 << 20))
        ->default_str(std::to_string(options->spans_per_line));
}
