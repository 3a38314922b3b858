// Writes the reports the browser tests open:
//   viewer_fixture KIND OUT.rjl
// writes the journal of one of them:
//   example   the text form's worked example
//   fields    items and a message with fields
//   deep      a branch 300 levels deep with a marked item at its bottom, and
//             hostile descriptions
//   many      20,000 items, for the virtual scrolling
//   huge      400,000 items, more rows than the browser's scroll height holds
//   errors    70,000 errors, more than 16 bits count
//   texts     descriptions that are not UTF-8, hold control characters,
//             bidirectional overrides and letters that fold by Unicode rules
//   showcase  a night batch with activities, files, problems and spread-out
//             times, for the details pane, the lists and the timeline
#include "ExampleReport.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

void BuildDeepReport(RunJournal& report) {
    // Descriptions that must stay text: markup, a script end tag, a
    // separator that ends a JavaScript string, bytes that are not UTF-8.
    report.Warning("<img src=x onerror=\"document.title='pwned'\">", LogItem::ACTIVITY);
    report.Info("</script><script>document.title='pwned'</script>", LogItem::ACTIVITY);
    report.Info(std::string("line\xe2\x80\xa8separator & \"quotes\" caf\xe9"), LogItem::ACTIVITY);
    report.CloseItem();
    for (int level = 0; level < 300; ++level)
        report.OpenItem("level " + std::to_string(level), LogItem::ACTIVITY, LogItem::INFO,
                        LogItem::NONE);
    report.Error("needle at the bottom", LogItem::UNKNOWN);
    for (int level = 0; level < 300; ++level)
        report.CloseItem();
    for (int k = 0; k < 50; ++k)
        report.Info("sibling " + std::to_string(k), LogItem::ACTIVITY);
    report.GetItem(-1).Refresh();
}

void BuildManyReport(RunJournal& report) {
    for (int k = 0; k < 20000; ++k)
        report.AddItem(-1, "item " + std::to_string(k), LogItem::FILE, LogItem::INFO,
                       LogItem::NONE);
    report.GetItem(-1).Refresh();
}

void BuildHugeReport(RunJournal& report) {
    report.AddItem(-1, "all", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    for (int k = 0; k < 400000; ++k)
        report.AddItem(0, "row " + std::to_string(k), LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.GetItem(-1).Refresh();
}

void BuildErrorsReport(RunJournal& report) {
    report.OpenItem("checks", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    for (int k = 0; k < 70000; ++k)
        report.Error("check " + std::to_string(k) + " failed", LogItem::UNKNOWN);
    report.CloseItem();
    report.GetItem(-1).Refresh();
}

void BuildTextsReport(RunJournal& report) {
    report.Info(std::string("caf\xe9 cr\xc3\xa8me \xff\xfe"), LogItem::FILE);
    report.Info("title\x1b]0;pwned\x07 clear\x1b[2J tab\there", LogItem::FILE);
    report.Info("invoice_\xe2\x80\xaegpj.exe", LogItem::FILE);   // U+202E before "gpj.exe"
    report.Info("next\xc2\x85line", LogItem::FILE);              // U+0085, a C1 control
    report.Info("Flight to \xc4\xb0stanbul", LogItem::ACTIVITY); // U+0130
    report.Info("Stra\xc3\x9f"
                "e closed",
                LogItem::ACTIVITY); // U+00DF
    report.GetItem(-1).Refresh();
}

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void BuildShowcaseReport(RunJournal& report) {
    report.OpenItem("Import customer orders", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    for (const char* file : {"orders-eu.csv", "orders-us.csv", "orders-apac.csv"}) {
        report.OpenItem(file, LogItem::FILE, LogItem::INFO, LogItem::SAVED);
        Pause(std::string(file) == "orders-us.csv" ? 60 : 15);
        report.Info("4,812 rows read", LogItem::UNKNOWN);
        if (std::string(file) == "orders-apac.csv")
            report.Warning("Row 1,207: currency missing, assumed USD", LogItem::UNKNOWN);
        report.CloseItem();
    }
    report.CloseItem();
    report.OpenItem("Build pattern models", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    for (const char* model : {"Blouse B-114", "Shirt S-201", "Trousers T-330"}) {
        report.OpenItem(model, LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED);
        Pause(20);
        report.OpenItem("Sizes 38 to 52", LogItem::SIZE, LogItem::INFO, LogItem::NONE);
        Pause(10);
        if (std::string(model) == "Shirt S-201")
            report.Error("Rule table R-17 not found: grading stopped for sizes 44 to 52",
                         LogItem::UNKNOWN);
        report.CloseItem();
        if (std::string(model) == "Trousers T-330")
            report.Warning("Seam allowance missing on piece 3 (back yoke)", LogItem::UNKNOWN);
        report.CloseItem();
    }
    report.CloseItem();
    report.OpenItem("Export cutting plans", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    Pause(25);
    report.Info("3 plans written to /srv/plans/2026-12-18", LogItem::UNKNOWN);
    report.CloseItem();
    report.GetItem(-1).Refresh();
}

// Fields on files and on a message: numbers, a boolean and a text with markup.
void BuildFieldsReport(RunJournal& report) {
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE)
        .SetField("points", 3184)
        .SetField("host", "press <4>")
        .SetField("ok", true);
    report.Warning("gap of 0.45 mm at point 17", LogItem::FILE,
                   {{"arg0", 0.452}, {"arg1", 17}, {"rj.format", "gap of {:.2f} mm at point {}"}});
    report.CloseItem();
    report.AddItem("trousers.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE)
        .SetField("points", 12);
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    const std::map<std::string, void (*)(RunJournal&)> kinds = {
        {"example", BuildExampleReport},   {"deep", BuildDeepReport},
        {"many", BuildManyReport},         {"huge", BuildHugeReport},
        {"errors", BuildErrorsReport},     {"texts", BuildTextsReport},
        {"showcase", BuildShowcaseReport}, {"fields", BuildFieldsReport}};
    const auto build = kinds.find(kind);
    if (build == kinds.end()) {
        std::fprintf(
            stderr,
            "usage: viewer_fixture example|deep|many|huge|errors|texts|showcase|fields OUT.rjl\n");
        return 64;
    }
    RunJournal report(kind == "example"    ? "Night batch"
                      : kind == "showcase" ? "Night batch 2026-12-18"
                                           : "Hostile <b>batch</b> & co");
    report.StartJournal(argv[2]);
    build->second(report);
    report.StopJournal();
    if (report.JournalError()) {
        std::fprintf(stderr, "viewer_fixture: %s: %s\n", argv[2],
                     report.JournalError().message().c_str());
        return 1;
    }
    return 0;
}
