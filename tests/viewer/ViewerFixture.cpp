// Writes the reports the browser tests open:
//   viewer_fixture example|deep|many OUT.rjl
// writes the journal of one of them:
//   example  the text form's worked example
//   deep     a branch 300 levels deep with a marked item at its bottom, and
//            hostile descriptions
//   many     20,000 items, for the virtual scrolling
#include "ExampleReport.h"

#include <cstdio>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "example" && kind != "deep" && kind != "many") {
        std::fprintf(stderr, "usage: viewer_fixture example|deep|many OUT.rjl\n");
        return 64;
    }
    RunJournal report(kind == "example" ? "Night batch" : "Hostile <b>batch</b> & co");
    report.StartJournal(argv[2]);
    if (kind == "example")
        BuildExampleReport(report);
    else if (kind == "deep")
        BuildDeepReport(report);
    else
        BuildManyReport(report);
    report.StopJournal();
    if (report.JournalError()) {
        std::fprintf(stderr, "viewer_fixture: %s: %s\n", argv[2],
                     report.JournalError().message().c_str());
        return 1;
    }
    return 0;
}
