// Each cost is a difference or a ratio of two contenders of the same rounds:
// "items" adds `items` items and "items with a field" adds them and sets one
// integer field on each through the reference AddItem returns (the common
// case: a field on the newest item), so their difference per item is the
// field's cost; the same pair again with a journal attached. "plain warning"
// logs texts formatted beforehand, "formatted warning" formats the same
// texts from a format string and two arguments, which become three fields,
// and "compiled formatted warning" from the same format string compiled
// with FMT_COMPILE. A formatted message's text is made when it is first
// read: "formatted warning, text read" logs the formatted warnings and then
// reads every message's text once, so that its difference to "formatted
// warning" is what making the texts costs. Every contender ends with every
// text equal to the plain warnings' (checked untimed), so that each compares
// like with like.
#include "bench/FieldsRace.h"
#include "bench/PairedRuns.h"

#include "report/Format.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kGapFormat = "gap of {:.2f} mm at point {}";

double GapOf(int i) {
    return 0.01 * (i % 97);
}

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "race: %s\n", what);
        std::exit(1);
    }
}

} // namespace

void RaceFields(int items, int rounds) {
    std::string dir = (std::filesystem::temp_directory_path() / "rj-fields-race-XXXXXX").string();
    Check(mkdtemp(dir.data()) != nullptr, "mkdtemp failed");
    const std::string path = dir + "/fields.rjl";
    const std::string descr = "Front panel"; // one text for every item: the add is the same
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i)
        texts.push_back(fmt::format(kGapFormat, GapOf(i), i));

    std::optional<RunJournal> report;
    const auto fresh = [&] { report.emplace("Nightly job"); };
    const auto journaled = [&] {
        std::filesystem::remove(path);
        report.emplace("Nightly job");
        report->StartJournal(path);
    };
    // The warnings go below one open piece: no anchor item is added for them.
    const auto piece = [&] {
        report.emplace("Nightly job");
        report->OpenItem("piece", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    };
    const auto done = [&](const char* what, int extra = 0) {
        return [&, what, extra] {
            Check(report->GetItemCount() == items + extra, what);
            report->StopJournal();
            report.reset();
        };
    };
    // The formatted warnings have the same texts as the plain ones.
    const auto sameText = [&](const char* what) {
        return [&, what] {
            for (int i = 0; i < items; ++i)
                Check(report->GetItem(i + 1).GetDescr() == texts[static_cast<std::size_t>(i)],
                      "a formatted warning has another text than the plain one");
            done(what, 1)();
        };
    };
    const auto logFormatted = [&] {
        for (int i = 0; i < items; ++i)
            report->Warning(LogItem::PIECE, kGapFormat, GapOf(i), i);
    };
    const auto addItems = [&] {
        for (int i = 0; i < items; ++i)
            report->AddItem(-1, descr, LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    };
    const auto addItemsWithField = [&] {
        for (int i = 0; i < items; ++i)
            report->AddItem(-1, descr, LogItem::PIECE, LogItem::INFO, LogItem::NONE)
                .SetField("points", i);
    };
    const std::vector<Contender> contenders = {
        {"items", fresh, addItems, done("items: another number of items")},
        {"items with a field", fresh, addItemsWithField, done("fields: another number of items")},
        {"items journaled", journaled, addItems, done("journaled: another number of items")},
        {"items with a field journaled", journaled, addItemsWithField,
         done("journaled fields: another number of items")},
        {"plain warning", piece,
         [&] {
             for (int i = 0; i < items; ++i)
                 report->Warning(texts[static_cast<std::size_t>(i)], LogItem::PIECE);
         },
         sameText("plain warnings: another number of items")},
        {"formatted warning", piece, logFormatted,
         sameText("formatted warnings: another number of items")},
        {"formatted warning, text read", piece,
         [&] {
             logFormatted();
             std::size_t bytes = 0;
             for (int i = 1; i <= items; ++i)
                 bytes += report->GetItem(i).GetDescr().size();
             Check(bytes != 0, "the formatted warnings have no texts");
         },
         sameText("formatted warnings read: another number of items")},
        {"compiled formatted warning", piece,
         [&] {
             for (int i = 0; i < items; ++i)
                 report->Warning(LogItem::PIECE, FMT_COMPILE("gap of {:.2f} mm at point {}"),
                                 GapOf(i), i);
         },
         sameText("compiled formatted warnings: another number of items")},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::printf("{\"items\": %d, ", items);
    PrintTimes(times);
    std::printf("}");
}
