// Formatted messages whose text is made when it is first read: every reader
// sees the text and the fields that formatting in the call gives. A report
// with a journal formats in the call; the same messages logged into one
// without a journal keep their texts unmade until read, and both must read
// alike. Run under ThreadSanitizer and AddressSanitizer by `./run test`.
#include "capi/detail/Handle.h"
#include "diff/RunDiff.h"
#include "formats/Exports.h"
#include "report/Format.h"
#include "report/RunJournal.h"
#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using runjournal::Field;
using runjournal::Fields;

namespace {

enum Unscoped { kUnscoped = 3 };

struct Point {
    int x, y;
};

} // namespace

template <> struct fmt::formatter<Point> : fmt::formatter<int> {
    auto format(const Point& p, fmt::format_context& ctx) const {
        return fmt::format_to(ctx.out(), "({}, {})", p.x, p.y);
    }
};

namespace {

// Fields alike, a REAL's bits included (NaN is not equal to itself).
void ExpectSameFields(const Fields& expected, const Fields& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].key, actual[i].key);
        ASSERT_EQ(expected[i].value.GetKind(), actual[i].value.GetKind());
        if (expected[i].value.GetKind() == runjournal::FieldValue::Kind::REAL) {
            const double a = expected[i].value.GetReal(), b = actual[i].value.GetReal();
            EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << expected[i].key;
        } else {
            EXPECT_EQ(expected[i].value, actual[i].value) << expected[i].key;
        }
    }
}

// Whether the text of the item with index `idx` is still unmade.
bool Unmade(const RunJournal& report, int idx) {
    const runjournal::detail::FieldTable* table = LogItemAccess::FieldTableOf(report);
    return table != nullptr && table->UnmadeText(idx) != nullptr;
}

class ScratchJournal {
public:
    ScratchJournal() {
        m_Dir =
            std::filesystem::temp_directory_path() /
            ("rj-deferred-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    ~ScratchJournal() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    std::string Path(const std::string& name) const { return (m_Dir / name).string(); }

private:
    std::filesystem::path m_Dir;
};

// One formatted message of a kind of arguments: logged into a report, and
// whether its text is to stay unmade until read.
struct KindCase {
    const char* what;
    bool deferred;
    std::function<LogItem&(RunJournal&)> log;
};

#define RJ_CASE(deferred, ...)                                                                     \
    KindCase {                                                                                     \
#__VA_ARGS__, deferred,                                                                    \
            [=                                                                                     \
        ](RunJournal & report) -> LogItem& { return report.Warning(LogItem::PIECE, __VA_ARGS__); } \
    }

const std::string kWithNul("a\0b", 3);
const char kLiteral[] = "literal";
const int kValue = 7;

std::vector<KindCase> Cases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* noText = nullptr;
    return {
        // Kinds whose text the stored values give back: made when read.
        RJ_CASE(true, "{} {} {}", -7, 4000000000u, static_cast<short>(-3)),
        RJ_CASE(true, "{:x} {:#o} {:b} {:X}", -255, 8u, 5LL, 255UL),
        RJ_CASE(true, "{} {}", std::numeric_limits<long long>::min(),
                static_cast<unsigned long long>(std::numeric_limits<long long>::max())),
        RJ_CASE(true, "{} {}", static_cast<signed char>(-5), static_cast<unsigned char>(200)),
        RJ_CASE(true, "{:+} {:08.3f} {:e} {:g} {}", 42LL, 3.14159, 1e300, -0.0, 0.1),
        RJ_CASE(true, "{} {} {} {:.2f}", nan, -inf, 5e-324, 0.005),
        RJ_CASE(true, "{:c}{:c} {:d} {}", 65, 66u, true, false),
        RJ_CASE(true, "[{:>8}|{:<6}|{:^7.3}]", "abc", std::string("de"), std::string_view("fghij")),
        RJ_CASE(true, "{}|{}|{}", kWithNul, kLiteral, std::string()),
        RJ_CASE(true, "{} at {}", fmt::arg("file", std::string("x.dat")), fmt::arg("line", 12)),
        RJ_CASE(true, "{line}:{file} {}", fmt::arg("file", "y.dat"), fmt::arg("line", 3), 4.5),
        RJ_CASE(true, "{points:>6} {Length:.1f}", fmt::arg("points", 12), fmt::arg("Length", 2.25)),
        RJ_CASE(true, "{1} then {0} {{{0}}}", 1, 2),
        RJ_CASE(true, "{:*^9}|{:07.2f}", kValue, -1.5),
        // Kinds formatted in the call.
        RJ_CASE(false, "{}", std::numeric_limits<unsigned long long>::max()),
        RJ_CASE(false, "{} {}", 'x', 1),
        RJ_CASE(false, "{} {}", 1.5f, 1),
        RJ_CASE(false, "{}", 1.5L),
        RJ_CASE(false, "{}", static_cast<const void*>(&kValue)),
        RJ_CASE(false, "{}", Point{1, 2}),
        RJ_CASE(false, "{}", kUnscoped),
        RJ_CASE(false, "{:>{}}", 5, 8),
        RJ_CASE(false, "{:.{}f}", 2.5, 3),
        RJ_CASE(false, "{:L}", 1234567),
        RJ_CASE(false, "{:.1000000f}", 1.0),
        RJ_CASE(false, "{} {}", fmt::arg("k", 1), fmt::arg("k", 2)),
        RJ_CASE(false, "{}", fmt::arg("rj.format", 1)),
        // Formats that do not fit their arguments: the format string and rj.format_error.
        RJ_CASE(false, "{:+}", 5u),
        RJ_CASE(false, "{} {}", 1),
        RJ_CASE(false, "{:.2f}", std::string("x")),
        RJ_CASE(false, "{named}", 1),
        RJ_CASE(false, "{} {} {:>8}", fmt::arg("gap", 0.5), fmt::arg("points", 3)),
        RJ_CASE(false, "{2}", fmt::arg("gap", 0.5), 3),
        RJ_CASE(false, "file {}", noText),
    };
}

#undef RJ_CASE

TEST(DeferredTexts, EveryKindReadsAsFormattedInTheCall) {
    ScratchJournal scratch;
    for (const KindCase& kind : Cases()) {
        SCOPED_TRACE(kind.what);
        // Formatted in the call: a journaled report.
        RunJournal now("now");
        now.StartJournal(scratch.Path("now.rjl"));
        const LogItem& formatted = kind.log(now);
        const std::string text = formatted.GetDescr();
        const Fields fields = formatted.GetFields();
        now.StopJournal();
        std::filesystem::remove(scratch.Path("now.rjl"));

        // Twice without a journal: the signature is met, then known.
        RunJournal later("later");
        for (int time = 0; time < 2; ++time) {
            const LogItem& message = kind.log(later);
            const int idx = LogItemAccess::Idx(message);
            EXPECT_EQ(kind.deferred, Unmade(later, idx));
            // The fields read alike before the text is made, and after.
            ExpectSameFields(fields, message.GetFields());
            EXPECT_EQ(text, message.GetDescr());
            EXPECT_FALSE(Unmade(later, idx));
            ExpectSameFields(fields, message.GetFields());
            EXPECT_EQ(text, later.GetItem(idx).GetDescr());
        }
        // A text that did not fit is the format string, with the error.
        const bool unfit = !fields.empty() && fields.back().key == runjournal::kFormatErrorFieldKey;
        if (unfit) {
            EXPECT_EQ(fields[fields.size() - 2].value.GetText(), text);
        }
    }
}

// A report with formatted messages of several kinds below several items.
RunJournal BuildJob() {
    RunJournal report("Nightly job");
    report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.OpenItem("Sleeve", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    for (int i = 0; i < 40; ++i) {
        report.Warning(LogItem::PIECE, "gap of {:.2f} mm at point {}", 0.01 * i, i);
        if (i % 7 == 0)
            report.Error(LogItem::FILE, "{} points in {}", fmt::arg("points", 3184 + i),
                         "shirt.dat");
        if (i % 5 == 0)
            report.Info(LogItem::MODEL, "scale {} ({})", 1.25 * i, i % 2 == 0);
    }
    report.Warning(LogItem::PIECE, "{}", std::string()); // a text made empty
    report.CloseItem();
    report.CloseItem();
    report.Info(LogItem::ACTIVITY, "{} files", 1);
    return report;
}

// A copy of `report` whose texts are all made.
RunJournal Made(const RunJournal& report) {
    RunJournal made(report);
    for (int idx = 0; idx < made.GetItemCount(); ++idx)
        made.GetItem(idx).GetDescr();
    return made;
}

// The indices of the items whose texts are unmade.
std::vector<int> UnmadeItems(const RunJournal& report) {
    std::vector<int> unmade;
    for (int idx = 0; idx < report.GetItemCount(); ++idx)
        if (Unmade(report, idx))
            unmade.push_back(idx);
    return unmade;
}

int UnmadeCount(const RunJournal& report) {
    return static_cast<int>(UnmadeItems(report).size());
}

std::string TextForm(const RunJournal& report) {
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    return std::string(text.GetString());
}

std::string CText(RunJournal&& report) {
    rj_report handle(std::move(report));
    std::string out;
    int32_t count = 0;
    EXPECT_EQ(RJ_OK, rj_report_item_count(&handle, &count));
    for (int32_t idx = 0; idx < count; ++idx) {
        char descr[512];
        size_t size = 0;
        EXPECT_EQ(RJ_OK, rj_report_get_descr(&handle, idx, descr, sizeof descr, &size));
        rj_record record;
        EXPECT_EQ(RJ_OK, rj_report_get_record(&handle, idx, &record));
        out.append(descr).append("|").append(record.m_Descr).append("\n");
    }
    char* text = nullptr;
    size_t size = 0;
    EXPECT_EQ(RJ_OK, rj_report_text_form_alloc(&handle, -1, 0, 0, &text, &size));
    out.append(text, size);
    rj_text_free(text);
    return out;
}

TEST(DeferredTexts, EveryReaderSeesTheTextsAsMade) {
    const RunJournal job = BuildJob();
    const RunJournal made = Made(job);
    ASSERT_EQ(0, UnmadeCount(made));
    ScratchJournal scratch;
    using Reader = std::function<std::string(RunJournal&)>;
    // An export into a string.
    const auto stream = [](void (*write)(std::ostream&, const RunJournal&)) {
        return Reader([write](RunJournal& report) {
            std::ostringstream out;
            write(out, report);
            return out.str();
        });
    };
    const std::vector<std::pair<const char*, Reader>> readers = {
        {"text form", [](RunJournal& report) { return TextForm(report); }},
        {"json", stream([](std::ostream& out, const RunJournal& report) {
             runjournal::WriteJson(out, report);
         })},
        {"junit", stream(&runjournal::WriteJUnit)},
        {"otlp", stream([](std::ostream& out, const RunJournal& report) {
             runjournal::WriteOtlp(out, report);
         })},
        {"trace events", stream(&runjournal::WriteTraceEvents)},
        {"records",
         [](RunJournal& report) {
             const _NET_RunJournal records(report);
             std::string out;
             for (int i = 0; i < records.m_ItemCount; ++i)
                 out.append(records.m_pItems[i].m_Descr).append("\n");
             return out;
         }},
        {"OM version",
         [](RunJournal& report) {
             RunJournal om("OM");
             report.CreateOMVersion(om);
             return TextForm(om);
         }},
        {"journal",
         [&scratch](RunJournal& report) {
             const std::string path = scratch.Path("job.rjl");
             std::filesystem::remove(path);
             report.StartJournal(path);
             report.StopJournal();
             return TextForm(RunJournal::LoadJournal(path));
         }},
        {"C interface", [](RunJournal& report) { return CText(RunJournal(report)); }},
        {"item copies",
         [](RunJournal& report) {
             std::string out;
             for (int idx = 0; idx < report.GetItemCount(); ++idx) {
                 const LogItem copy(report.GetItem(idx));
                 out.append(copy.GetDescr()).append("\n");
             }
             return out;
         }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        RunJournal fresh(job); // a copy keeps the texts unmade
        ASSERT_EQ(UnmadeCount(job), UnmadeCount(fresh));
        ASSERT_GT(UnmadeCount(fresh), 40);
        RunJournal readyMade(made);
        EXPECT_EQ(read(readyMade), read(fresh));
    }
    // The difference of a report with unmade texts and one with made ones.
    RunJournal fresh(job);
    EXPECT_TRUE(runjournal::DiffRuns(made, fresh).empty());
    EXPECT_TRUE(runjournal::DiffRuns(fresh, made).empty());
}

TEST(DeferredTexts, CopiesAssignmentsAndChangesKeepEachTextAsItWasLogged) {
    ScratchJournal scratch;
    const RunJournal job = BuildJob();
    const RunJournal made = Made(job);
    const std::vector<int> unmade = UnmadeItems(job);
    ASSERT_GT(unmade.size(), 10u);
    const int gap = unmade[0]; // "gap of 0.00 mm at point 0"

    // Copies and moves of the report, and its assignment.
    RunJournal copy(job);
    RunJournal moved(std::move(copy));
    RunJournal assigned("other");
    assigned = moved;
    RunJournal moveAssigned("other");
    moveAssigned = std::move(moved);
    for (RunJournal* report : {&assigned, &moveAssigned}) {
        EXPECT_EQ(UnmadeCount(job), UnmadeCount(*report));
        EXPECT_EQ(TextForm(made), TextForm(*report));
    }
    // Assigning the report into a journaled one: the journal has the texts
    // (and the report assigned from has them made).
    RunJournal journaled("journaled");
    journaled.StartJournal(scratch.Path("assigned.rjl"));
    journaled = job;
    EXPECT_EQ(0, UnmadeCount(job));
    EXPECT_EQ(0, UnmadeCount(journaled));
    journaled.StopJournal();
    EXPECT_EQ(TextForm(made), TextForm(RunJournal::LoadJournal(scratch.Path("assigned.rjl"))));
    // Starting a journal makes every text; messages logged then are made too.
    RunJournal started(job);
    started.StartJournal(scratch.Path("started.rjl"));
    EXPECT_EQ(0, UnmadeCount(started));
    started.Warning(LogItem::PIECE, "gap of {:.2f} mm at point {}", 0.5, 99);
    EXPECT_FALSE(Unmade(started, started.GetItemCount() - 1));
    started.StopJournal();
    const RunJournal loaded = RunJournal::LoadJournal(scratch.Path("started.rjl"));
    EXPECT_EQ(TextForm(started), TextForm(loaded));
    EXPECT_EQ(started.GetItemFields(gap), loaded.GetItemFields(gap));

    // Items: a copy and an assignment take the text as made; an item given
    // a text of its own keeps it.
    {
        RunJournal report(BuildJob());
        const LogItem itemCopy(report.GetItem(gap));
        EXPECT_EQ("gap of 0.00 mm at point 0", itemCopy.GetDescr());
        LogItem& target = report.GetItem(unmade[1]);
        target = report.GetItem(unmade[3]);
        EXPECT_FALSE(Unmade(report, unmade[1]));
        EXPECT_FALSE(Unmade(report, unmade[3]));
        EXPECT_EQ(made.GetItem(unmade[3]).GetDescr(), target.GetDescr());
        EXPECT_EQ(made.GetItemFields(unmade[1]), report.GetItemFields(unmade[1]));
        LogItem& moveTarget = report.GetItem(unmade[4]);
        moveTarget = std::move(report.GetItem(unmade[5]));
        EXPECT_EQ(made.GetItem(unmade[5]).GetDescr(), moveTarget.GetDescr());
        LogItem& renamed = report.GetItem(unmade[6]);
        renamed.SetDescr("");
        EXPECT_EQ("", renamed.GetDescr());
        renamed.SetDescr("renamed");
        EXPECT_EQ("renamed", renamed.GetDescr());
        EXPECT_EQ(made.GetItemFields(unmade[6]), report.GetItemFields(unmade[6]));
        // An item assigned into a journaled report: the journal has its text.
        RunJournal journaledItems("items");
        journaledItems.StartJournal(scratch.Path("items.rjl"));
        journaledItems.AddItem(-1, "x", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
        RunJournal source(BuildJob());
        ASSERT_TRUE(Unmade(source, unmade[7]));
        journaledItems.GetItem(0) = source.GetItem(unmade[7]);
        journaledItems.StopJournal();
        EXPECT_EQ(made.GetItem(unmade[7]).GetDescr(),
                  RunJournal::LoadJournal(scratch.Path("items.rjl")).GetItem(0).GetDescr());
    }
    // A field set on a message whose text is unmade: the text stays as
    // logged, the fields change as set and keep their order.
    {
        RunJournal report(BuildJob());
        LogItem& message = report.GetItem(gap);
        ASSERT_TRUE(Unmade(report, gap));
        message.SetField("arg1", 1000).SetField("extra", true);
        EXPECT_EQ("gap of 0.00 mm at point 0", message.GetDescr());
        Fields expected = made.GetItemFields(gap);
        expected[1].value = runjournal::FieldValue(1000);
        expected.push_back(Field{"extra", runjournal::FieldValue(true)});
        EXPECT_EQ(expected, message.GetFields());
    }
    // Clear drops the unmade texts with the items; the report logs on.
    {
        RunJournal report(BuildJob());
        report.Clear();
        EXPECT_EQ(0, report.GetItemCount());
        LogItem& again = report.Warning(LogItem::PIECE, "gap of {:.2f} mm at point {}", 0.25, 1);
        EXPECT_TRUE(Unmade(report, 1));
        EXPECT_EQ("gap of 0.25 mm at point 1", again.GetDescr());
    }
}

TEST(DeferredTexts, ManyTextFieldsAndTheirReplacementsKeepEveryTextRight) {
    // Text arguments live beside the other fields' texts; replacing texts
    // again and again makes the report move them all to fresh storage.
    RunJournal report("R");
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        const std::string file = "file-" + std::to_string(i) + std::string(40, 'x');
        report.Warning(LogItem::FILE, "{} in {}", i, file);
        expected.push_back(std::to_string(i) + " in " + file);
        report.GetItem(-1).SetField("status", std::string(200, 'a' + i % 26));
    }
    int seen = 0;
    for (int idx = 0; idx < report.GetItemCount(); ++idx) {
        const LogItem& item = report.GetItem(idx);
        if (item.GetType() != LogItem::MESSAGE)
            continue;
        EXPECT_EQ(expected[static_cast<std::size_t>(seen)], item.GetDescr());
        EXPECT_EQ(expected[static_cast<std::size_t>(seen)].substr(
                      expected[static_cast<std::size_t>(seen)].find(" in ") + 4),
                  item.GetFields()[1].value.GetText());
        ++seen;
    }
    EXPECT_EQ(2000, seen);
}

TEST(DeferredTexts, ACompanionReportAppendsWhileTextsAreMade) {
    RunJournal report("hooked");
    report.OpenItem("batch.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.HookToTesselDll(true);
    constexpr int kCompanions = 3;
    constexpr int kMessages = 2000;
    std::vector<std::thread> companions;
    for (int thread = 0; thread < kCompanions; ++thread)
        companions.emplace_back([thread] {
            for (int n = 0; n < kMessages / 4; ++n)
                TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING,
                                  ("companion " + std::to_string(thread)).c_str());
        });
    std::vector<LogItem*> logged;
    for (int i = 0; i < kMessages; ++i) {
        logged.push_back(&report.Warning(LogItem::FILE, "point {} at {:.1f}", i, 0.5 * i));
        // Read some texts as they come, older ones later.
        if (i % 3 == 0) {
            EXPECT_EQ(fmt::format("point {} at {:.1f}", i / 2, 0.5 * (i / 2)),
                      logged[static_cast<std::size_t>(i / 2)]->GetDescr());
        }
    }
    for (std::thread& companion : companions)
        companion.join();
    report.HookToTesselDll(false);
    int companionMessages = 0;
    for (int idx = 0; idx < report.GetItemCount(); ++idx)
        companionMessages += report.GetItem(idx).GetDescr().rfind("companion ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(kCompanions * (kMessages / 4), companionMessages);
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(fmt::format("point {} at {:.1f}", i, 0.5 * i),
                  logged[static_cast<std::size_t>(i)]->GetDescr());
}

} // namespace
