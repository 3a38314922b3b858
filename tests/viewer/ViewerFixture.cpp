// Writes the reports the browser tests open:
//   viewer_fixture example|deep|many OUT
// writes OUT.html and the text forms the page must match: OUT.N.txt for
// minimum status N, OUT.om.txt for the OM version.
//   example  the text form's worked example
//   deep     a branch 300 levels deep with a marked item at its bottom, and
//            hostile descriptions
//   many     20,000 items, for the virtual scrolling
#include "ExampleReport.h"
#include "tools/rj/ViewerWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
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

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string TextForm(const RunJournal& report, LogItem::Status minStatus) {
    CString text;
    report.GetItem(-1).GetTextForm(text, minStatus, 0);
    return text.GetString();
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "example" && kind != "deep" && kind != "many") {
        std::fprintf(stderr, "usage: viewer_fixture example|deep|many OUT\n");
        return 64;
    }
    RunJournal report(kind == "example" ? "Night batch" : "Hostile <b>batch</b> & co");
    if (kind == "example")
        BuildExampleReport(report);
    else if (kind == "deep")
        BuildDeepReport(report);
    else
        BuildManyReport(report);

    const std::string out = argv[2];
    std::ofstream html(out + ".html", std::ios::binary);
    WriteViewer(html, report, ViewerSource{});
    html.close();
    RunJournal om;
    report.CreateOMVersion(om);
    om.GetItem(-1).Refresh();
    bool written =
        static_cast<bool>(html) && WriteFile(out + ".om.txt", TextForm(om, LogItem::INFO));
    for (const LogItem::Status status : {LogItem::INFO, LogItem::WARNING, LogItem::FATAL})
        written = written &&
                  WriteFile(out + "." + std::to_string(status) + ".txt", TextForm(report, status));
    if (!written) {
        std::fprintf(stderr, "viewer_fixture: cannot write %s.*\n", out.c_str());
        return 1;
    }
    return 0;
}
