/*
 * Lists the problems of a run and prints a set of runs as plain text, GitHub annotations, GitLab
 * code-quality JSON or Markdown. FindProblems makes the list of problems from one report;
 * WriteGate takes runs that already hold theirs, hands them to the writer for the chosen format
 * and flushes at the end. Fails is the single rule for pass or fail wherever the result is worded,
 * through Summary or in the Markdown table.
 */
#include "tools/rj/GateReport.h"

#include "codec/detail/TextOut.h"
#include "report/detail/LogItemAccess.h"
#include "tools/rj/Lines.h"

#include <iostream>
#include <sstream>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// At most this many problems of a run are listed in the plain and Markdown
// forms; annotations and the code-quality report get them all.
constexpr std::size_t kListed = 20;

// Climbs from the item to the top and prints the chain outermost first, leaving messages out. A
// message directly under the root therefore has no step left and gives "(report)".
std::string ItemPath(const RunJournal& report, int idx) {
    std::vector<int> chain;
    // The length limit ends the climb if the parent links form a loop.
    for (int at = idx; at >= 0 && chain.size() <= static_cast<std::size_t>(report.GetItemCount());
         at = LogItemAccess::ParentIdx(report.GetItem(at)))
        chain.push_back(at);
    std::string path;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        const LogItem& item = report.GetItem(*step);
        if (item.GetType() == LogItem::MESSAGE)
            continue;
        if (!path.empty())
            path += " / ";
        const char* type = LogItem::GetTypeName(item.GetType());
        path += *type != '\0' ? type : "type " + std::to_string(item.GetType());
        path += ' ';
        path += Printable(item.GetDescr().c_str());
    }
    return path.empty() ? "(report)" : path;
}

std::string StatusWord(LogItem::Status status) {
    const char* name = LogItem::GetStatusName(status);
    return *name != '\0' ? name : std::to_string(status);
}

// GitHub's workflow-command escapes: of the message, and further of a property.
std::string GitHubData(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}
// Runs after GitHubData, so the percent signs added here are not escaped again: "50%: a,b" becomes
// "50%25: a,b" and then "50%25%3A a%2Cb".
std::string GitHubProperty(const std::string& text) {
    std::string out;
    for (const char c : GitHubData(text)) {
        if (c == ':')
            out += "%3A";
        else if (c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

// A Markdown table cell: no line breaks, pipes escaped.
std::string Cell(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// A run can show no errors and still fail, as Fails also counts a journal that is not whole. An
// unreadable one returns early, without counts or status.
std::string Summary(const GateRun& run) {
    if (!run.readable)
        return run.path + ": unreadable: FAILED";
    return run.path + ": " + Counted(static_cast<std::uint64_t>(run.errors), "error") + ", " +
           Counted(static_cast<std::uint64_t>(run.warnings), "warning") + ", status " +
           StatusWord(run.status) + (run.whole ? "" : ", not whole") + ": " +
           (Fails(run) ? "FAILED" : "passed");
}

void WriteText(const std::vector<GateRun>& runs) {
    for (const GateRun& run : runs) {
        std::size_t listed = 0;
        for (const GateProblem& problem : run.problems) {
            // Compares the count before raising it, so 20 problems print in full, while 25 print
            // 20 and then "5 more".
            if (listed++ == kListed) {
                PutLine("  ... and " + std::to_string(run.problems.size() - kListed) + " more");
                break;
            }
            PutLine("  " + StatusWord(problem.status) + "  " + problem.where + ": " +
                    problem.message);
        }
        PutLine(Summary(run));
    }
}

void WriteGitHub(const std::vector<GateRun>& runs) {
    for (const GateRun& run : runs) {
        const std::string file = GitHubProperty(run.path);
        // That a journal is not whole belongs to no single item, so it gets an annotation of its
        // own with the verdict as its message.
        if (run.readable && !run.whole)
            PutLine("::error file=" + file + ",title=" + GitHubProperty("journal not whole") +
                    "::" + GitHubData(run.verdict));
        for (const GateProblem& problem : run.problems)
            PutLine(std::string(problem.status >= LogItem::FATAL ? "::error" : "::warning") +
                    " file=" + file + ",title=" + GitHubProperty(problem.where) +
                    "::" + GitHubData(problem.message));
        PutLine(Summary(run));
    }
}

void WriteGitLab(const std::vector<GateRun>& runs) {
    // Built in memory and printed in one go; the inner block flushes and ends the TextOut before
    // json.str() is read.
    std::ostringstream json;
    {
        runjournal::TextOut out(json);
        out.Put('[');
        bool first = true;
        const auto issue = [&](const std::string& path, const std::string& description,
                               const char* severity, const std::string& key) {
            // The separator goes before an issue, not after it, so the array has no trailing
            // comma. With no issues the output is still valid JSON, an empty array.
            out.Append(first ? "\n" : ",\n");
            first = false;
            out.Literal("{\"description\":\"");
            out.JsonText(description.data(), description.size());
            out.Literal("\",\"check_name\":\"runjournal\",\"fingerprint\":\"");
            // The path is part of the identity, so the same message in two journals gets two
            // fingerprints.
            const std::string identity = path + '\n' + key;
            out.Hex(XXH3_64bits(identity.data(), identity.size()), 8);
            out.Literal("\",\"severity\":\"");
            out.Append(severity);
            out.Literal("\",\"location\":{\"path\":\"");
            out.JsonText(path.data(), path.size());
            out.Literal("\",\"lines\":{\"begin\":1}}}");
        };
        for (const GateRun& run : runs) {
            if (!run.whole)
                issue(run.path, run.verdict, "critical", "journal");
            // Tells apart problems of one run with the same place and text, which would otherwise
            // share a fingerprint.
            std::size_t k = 0;
            for (const GateProblem& problem : run.problems)
                issue(run.path, problem.where + ": " + problem.message,
                      problem.status >= LogItem::FATAL ? "major" : "minor",
                      problem.where + '\n' + problem.message + '\n' + std::to_string(k++));
        }
        out.Literal("\n]\n");
        out.Flush();
    }
    std::cout << json.str();
    std::cout.flush();
}

void WriteMarkdown(const std::vector<GateRun>& runs, LogItem::Status threshold) {
    PutLine("## RunJournal: " + std::string(LogItem::GetStatusName(threshold)) + " gate");
    PutLine("");
    PutLine("| Journal | Result | Errors | Warnings | Status | Journal end |");
    PutLine("|---|---|---:|---:|---|---|");
    // Each run has a row here, passed or not, with a dash for the status when it could not be
    // read. Only runs with problems get a section further down.
    for (const GateRun& run : runs)
        PutLine("| " + Cell(run.path) + " | " + (Fails(run) ? "**failed**" : "passed") + " | " +
                std::to_string(run.errors) + " | " + std::to_string(run.warnings) + " | " +
                (run.readable ? StatusWord(run.status) : "-") + " | " + Cell(run.verdict) + " |");
    for (const GateRun& run : runs) {
        if (run.problems.empty())
            continue;
        PutLine("");
        PutLine("### " + Cell(run.path));
        PutLine("");
        PutLine("| Status | Where | Message |");
        PutLine("|---|---|---|");
        std::size_t listed = 0;
        for (const GateProblem& problem : run.problems) {
            if (listed++ == kListed) {
                PutLine("| | | ... and " + std::to_string(run.problems.size() - kListed) +
                        " more |");
                break;
            }
            PutLine("| " + StatusWord(problem.status) + " | " + Cell(problem.where) + " | " +
                    Cell(problem.message) + " |");
        }
    }
}

} // namespace

// Goes through the items in index order. With a warning threshold, a step raised by a warning
// message has a warning count above 0 and is left out, as the message is listed itself. A fatal
// step with only warnings below it has an error count of 0, so it is listed with its own status.
std::vector<GateProblem> FindProblems(const RunJournal& report, LogItem::Status threshold) {
    std::vector<GateProblem> problems;
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const LogItem& item = report.GetItem(i);
        const LogItem::Status status = item.GetStatus();
        if (status < threshold)
            continue;
        // An item raised only by a message below it is that message's problem.
        const bool explained = status >= LogItem::FATAL
                                   ? item.GetErrorCount() > 0
                                   : item.GetErrorCount() + item.GetWarningCount() > 0;
        // A message is listed whatever its counts, with its own text; another item has only its
        // status to report.
        if (item.GetType() == LogItem::MESSAGE)
            problems.push_back({status, ItemPath(report, i), Printable(item.GetDescr().c_str())});
        else if (!explained)
            problems.push_back({status, ItemPath(report, i), "status " + StatusWord(status)});
    }
    return problems;
}

// Any one of the three grounds is enough. No threshold is compared here: FindProblems has already
// left out the items below it.
bool Fails(const GateRun& run) {
    return !run.readable || !run.whole || !run.problems.empty();
}

// The threshold only goes into the Markdown heading and filters nothing; run.problems is taken as
// it comes.
void WriteGate(const std::vector<GateRun>& runs, LogItem::Status threshold, GateFormat format) {
    switch (format) {
    case GateFormat::TEXT:
        WriteText(runs);
        break;
    case GateFormat::GITHUB:
        WriteGitHub(runs);
        break;
    case GateFormat::GITLAB:
        WriteGitLab(runs);
        break;
    case GateFormat::MARKDOWN:
        WriteMarkdown(runs, threshold);
        break;
    }
    FlushOutput();
}
