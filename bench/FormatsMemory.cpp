// The memory each exchange format and the difference of two runs take beyond
// the reports they read:
//   runjournal_formats_memory JOURNAL [OTHER_JOURNAL]
// Loads the journal(s), then for each writer resets the process's peak
// resident size (/proc/self/clear_refs) and writes the report to a stream
// that discards its bytes; the growth of the peak over the resident size
// before is what the writer took. Prints one JSON object.
#include "diff/RunDiff.h"
#include "formats/Exports.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

// Counts what it is given and keeps none of it.
class DiscardBuffer : public std::streambuf {
public:
    unsigned long long bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += static_cast<unsigned long long>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        ++bytes;
        return traits_type::not_eof(c);
    }
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kb = -1;
    while (status >> key) {
        if (key == std::string(field) + ":") {
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Bytes by which `work` raised the peak resident size, and bytes it wrote.
std::pair<long long, unsigned long long> Beyond(const std::function<void(std::ostream&)>& work) {
    DiscardBuffer sink;
    std::ostream out(&sink);
    ResetPeak();
    const long long before = StatusBytes("VmRSS");
    work(out);
    return {StatusBytes("VmHWM") - before, sink.bytes};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: runjournal_formats_memory JOURNAL [OTHER_JOURNAL]\n");
        return 64;
    }
    JournalLoadInfo info;
    const RunJournal report = RunJournal::LoadJournal(argv[1], &info);
    const RunJournal other = argc == 3 ? RunJournal::LoadJournal(argv[2]) : RunJournal(report);
    const std::pair<const char*, std::function<void(std::ostream&)>> writers[] = {
        {"json", [&](std::ostream& o) { runjournal::WriteJson(o, report, &info); }},
        {"junit", [&](std::ostream& o) { runjournal::WriteJUnit(o, report); }},
        {"otlp", [&](std::ostream& o) { runjournal::WriteOtlp(o, report, &info); }},
        {"trace", [&](std::ostream& o) { runjournal::WriteTraceEvents(o, report); }},
        {"diff",
         [&](std::ostream& o) {
             runjournal::DiffOptions options;
             options.slower_percent = 25;
             runjournal::WriteDiffJson(o, runjournal::DiffRuns(other, report, options), false);
         }},
    };
    std::printf("{\"items\": %d, \"report_rss_bytes\": %lld", report.GetItemCount(),
                StatusBytes("VmRSS"));
    for (const auto& [name, write] : writers) {
        const auto [beyond, bytes] = Beyond(write);
        std::printf(", \"%s\": {\"beyond_bytes\": %lld, \"output_bytes\": %llu}", name, beyond,
                    bytes);
    }
    std::printf("}\n");
    return 0;
}
