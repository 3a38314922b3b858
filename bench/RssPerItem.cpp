// Resident memory per item: records the typical job (texts of 13 to 38 bytes)
// through the logging path, with as many items as the argument says
// (default 1,000,000), and prints, as one JSON object, how much the
// process's resident set and its peak grew per item, beside sizeof(LogItem).
#include "bench/JobScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A "Vm...:" line of /proc/self/status in bytes; -1 when it is missing.
long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            long long kilobytes = -1;
            value >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
    }
    return -1;
}

// Sets the peak back to the current resident set, so that the peak measured
// afterwards belongs to the report and not to building the script.
bool ResetPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

} // namespace

int main(int argc, char** argv) {
    const int items = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::vector<JobStep> script = MakeJobScript(items, TextLength::TYPICAL);
    const bool peakReset = ResetPeak();
    const long long rssBefore = StatusBytes("VmRSS");
    const long long peakBefore = StatusBytes("VmHWM");

    RunJournal report("Nightly job");
    Replay(script, report);

    const long long rssAfter = StatusBytes("VmRSS");
    const long long peakAfter = StatusBytes("VmHWM");
    const double perItem = static_cast<double>(rssAfter - rssBefore) / report.GetItemCount();
    // Without a reset the peak may still be that of building the script.
    const double peakPerItem =
        peakReset ? static_cast<double>(peakAfter - rssBefore) / report.GetItemCount() : -1.0;
    std::printf("{\"items\": %d, \"sizeof_LogItem\": %zu, \"rss_before\": %lld, "
                "\"rss_after\": %lld, \"peak_before\": %lld, \"peak_after\": %lld, "
                "\"rss_bytes_per_item\": %.2f, \"peak_bytes_per_item\": %.2f}\n",
                report.GetItemCount(), sizeof(LogItem), rssBefore, rssAfter, peakBefore, peakAfter,
                perItem, peakPerItem);
    return 0;
}
