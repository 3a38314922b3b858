// The archive on SQLite: what a push writes, what a push again leaves, and
// the fleet queries' answers on a small fleet whose answers are known.
#include "TempDir.h"
#include "archive/detail/ArchivePush.h"
#include "archive/detail/ArchiveSchema.h"
#include "archive/detail/JournalRows.h"
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace runjournal::archive;

namespace {

// Times in this file count nanoseconds, so kDay is one day and kMs one millisecond in that unit;
// expected durations and day numbers below are built from the two.
const std::int64_t kDay = 86400LL * 1000000000LL;
const std::int64_t kMs = 1000000;

// A run of a few items at known times: a FILE with a MODEL below; the model
// gets `fatal` FATAL and `warnings` WARNING messages.
void WriteRun(const std::string& path, const std::string& job, std::int64_t start,
              const std::string& model, int fatal, int warnings, std::int64_t modelMs) {
    // The indices matter: the file becomes item 0, the model item 1 with parent 0, and the
    // messages hang below parent 1. The items must therefore be added in this order. An end of -1,
    // as on the root, stands for a run that has not ended.
    RunJournal report(job);
    LogItemAccess::SetTimes(report, -1, ItemTimes{start, -1});
    // The file encloses the model with a millisecond on either side, so it lasts modelMs + 2 ms
    // while the model lasts exactly modelMs. For modelMs = 10 the file runs from 1 to 13 ms and
    // the model from 2 to 12 ms after the start.
    const ItemTimes fileTimes{start + kMs, start + (modelMs + 3) * kMs};
    LogItemAccess::AddItemWithTimes(report, -1, "shirt.dat", LogItem::FILE, LogItem::INFO,
                                    LogItem::SAVED, &fileTimes);
    const ItemTimes modelTimes{start + 2 * kMs, start + (modelMs + 2) * kMs};
    LogItemAccess::AddItemWithTimes(report, 0, model, LogItem::MODEL, LogItem::INFO, LogItem::NONE,
                                    &modelTimes);
    // Begin and end are equal, so the messages take no time, and at 3 ms they lie inside the
    // model's span for a modelMs of 1 or more.
    const ItemTimes at{start + 3 * kMs, start + 3 * kMs};
    for (int i = 0; i < fatal; ++i)
        LogItemAccess::AddItemWithTimes(report, 1, "Outline not closed", LogItem::MESSAGE,
                                        LogItem::FATAL, LogItem::NONE, &at);
    for (int i = 0; i < warnings; ++i)
        LogItemAccess::AddItemWithTimes(report, 1, "Seam allowance missing", LogItem::MESSAGE,
                                        LogItem::WARNING, LogItem::NONE, &at);
    // Items added with given times do not go through the usual logging calls, so the rollup is
    // asked for from the root, and it must come before the journal starts for the journal to hold
    // the final statuses. Started on a report that already has items, the journal records what is
    // there.
    report.GetItem(-1).Refresh();
    report.StartJournal(path);
    report.StopJournal();
}

// The host is part of a run's identity: the same journal pushed under two hosts gives two runs.
PushOptions Host(const std::string& host) {
    PushOptions options;
    options.host = host;
    return options;
}

// The cells of one column as text, found by its name so that the tests do not depend on column
// positions. Precondition: the table has a column called `name`, as only a match ends the search.
// Cells that are not Text are read from `number`; a real value has to be read from its cell's
// `real` instead, as the field query's test does.
std::vector<std::string> Column(const ResultTable& table, const char* name) {
    std::vector<std::string> values;
    std::size_t i = 0;
    while (std::string(table.columns[i].name) != name)
        ++i;
    for (const std::vector<Value>& row : table.rows)
        values.push_back(table.columns[i].kind == ValueKind::Text ? row[i].text
                                                                  : std::to_string(row[i].number));
    return values;
}

// Opens the archive by itself, so callers close their own store first. For "runs" it gives the
// number of runs; any other name gives the sum of the runs' item counts. The limit of 1000 bounds
// both results and is far above what these tests push.
std::int64_t Count(const std::string& db, const std::string& table) {
    // Through the archive's own queries where one exists; items by the runs' sums.
    auto store = OpenSqliteArchive(db);
    FleetFilter all;
    all.limit = 1000;
    const ResultTable runs = store->Query(FleetQuery::Runs, all);
    std::int64_t items = 0;
    for (const std::string& count : Column(runs, "items"))
        items += std::stoll(count);
    return table == "runs" ? static_cast<std::int64_t>(runs.rows.size()) : items;
}

// Gives each test a fresh folder, an archive path in it and three written journals; the tests open
// the archive and push by themselves. `db` is initialised from `dir`, so `dir` has to stay
// declared before it.
class SqliteArchiveTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string db = dir.File("runs.db");
    std::vector<std::string> journals;

    // Three runs on two days: Blouse fails in the second and third (spelt
    // BLOUSE in the third), warnings in the first and third.
    void SetUp() override {
        // Day 20440 reappears in the trend's answer. Run a starts one hour into it, run b 60 ms
        // into day 20441 and run c two hours into day 20441, so the start order is a, b, c and
        // only the last two share a day.
        const std::int64_t day0 = 20440 * kDay;
        journals = {dir.File("a.rjl"), dir.File("b.rjl"), dir.File("c.rjl")};
        WriteRun(journals[0], "Night batch", day0 + 3600 * 1000 * kMs, "Blouse", 0, 2, 10);
        WriteRun(journals[1], "Night batch", day0 + kDay + 60 * kMs, "Blouse", 1, 0, 30);
        WriteRun(journals[2], "Grading", day0 + kDay + 7200 * 1000 * kMs, "BLOUSE", 2, 1, 20);
    }
};

// Pushes the three runs once and asks each of the five queries about them, then repeats some with
// one filter set at a time. The expected values follow from the arguments SetUp gives to WriteRun.
TEST_F(SqliteArchiveTest, FleetQueriesAnswerForTheRunsPushed) {
    auto store = OpenSqliteArchive(db);
    const PushSummary pushed = PushJournals(*store, journals, Host("host-a"));
    ASSERT_TRUE(pushed.AllPushed());
    // Run a has 4 items (file, model, 2 warnings), b has 3 and c has 5. Objects and run_objects
    // count two rows per journal, the file and the model, even though the three journals name the
    // same two objects. The sum is 3 + 6 + 6 + 12 = 27.
    EXPECT_EQ(pushed.rows, 3u + 3 * 2 + 3 * 2 + 4 + 3 + 5); // runs, objects, run_objects, items
    FleetFilter all;

    const ResultTable runs = store->Query(FleetQuery::Runs, all);
    // Runs come newest start first, which is c, b, a. The statuses are those rolled up to the
    // root: 2 for the runs with a FATAL message and 1 for the run with warnings only.
    EXPECT_EQ(Column(runs, "job"),
              (std::vector<std::string>{"Grading", "Night batch", "Night batch"}));
    EXPECT_EQ(Column(runs, "status"), (std::vector<std::string>{"2", "2", "1"}));
    EXPECT_EQ(Column(runs, "fatal"), (std::vector<std::string>{"2", "1", "0"}));

    // The model failed twice out of three runs, whatever the spelling; its
    // file is above the failure, not a failure of its own.
    const ResultTable failing = store->Query(FleetQuery::Failing, all);
    EXPECT_EQ(Column(failing, "object"),
              (std::vector<std::string>{"FILE shirt.dat / MODEL BLOUSE"}));
    EXPECT_EQ(Column(failing, "failed_runs"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(Column(failing, "seen_runs"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Column(failing, "message"), (std::vector<std::string>{"Outline not closed"}));
    // The fifth cell names the latest run in which the object failed, here run c. Result cells
    // hold signed numbers, so the run id is cast before it is compared.
    EXPECT_EQ(failing.rows[0][4].number, static_cast<std::int64_t>(pushed.journals[2].run));

    // Equal texts are gathered over the runs: 2 warnings in a and 1 in c make a count of 3 in 2
    // runs.
    const ResultTable warnings = store->Query(FleetQuery::Warnings, all);
    EXPECT_EQ(Column(warnings, "message"), (std::vector<std::string>{"Seam allowance missing"}));
    EXPECT_EQ(Column(warnings, "runs"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(Column(warnings, "count"), (std::vector<std::string>{"3"}));

    // The model took 10, 30 and 20 ms: 20 on average, 30 at most, in run b.
    const ResultTable slow = store->Query(FleetQuery::Slow, all);
    // The file ranks first because it lasts 2 ms longer than the model in every run: 12, 32 and 22
    // ms, an average of 22 against the model's 20. That is why the model is looked up in row 1.
    ASSERT_EQ(slow.rows.size(), 2u);
    EXPECT_EQ(Column(slow, "object")[1], "FILE shirt.dat / MODEL BLOUSE");
    EXPECT_EQ(Column(slow, "average")[1], std::to_string(20 * kMs));
    EXPECT_EQ(Column(slow, "max")[1], std::to_string(30 * kMs));
    EXPECT_EQ(slow.rows[1][4].number, static_cast<std::int64_t>(pushed.journals[1].run));

    // A day is the start divided by the length of a day. Both failed runs, b and c, fall on day
    // 20441, so day 20440 shows one run and no failure.
    const ResultTable trend = store->Query(FleetQuery::Trend, all);
    EXPECT_EQ(Column(trend, "day"), (std::vector<std::string>{"20440", "20441"}));
    EXPECT_EQ(Column(trend, "runs"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column(trend, "failed"), (std::vector<std::string>{"0", "2"}));

    // Filters: a job, a host, a time.
    FleetFilter grading;
    // Only run c belongs to this job, so the same object that failed in two runs above now counts
    // one.
    grading.job = "Grading";
    EXPECT_EQ(Column(store->Query(FleetQuery::Failing, grading), "failed_runs"),
              (std::vector<std::string>{"1"}));
    FleetFilter otherHost;
    otherHost.host = "host-b";
    EXPECT_TRUE(store->Query(FleetQuery::Runs, otherHost).rows.empty());
    FleetFilter since;
    // The bound is the first instant of day 20441, which leaves out run a and keeps b and c; both
    // lie on one day, hence a single trend row.
    since.since_ns = 20441 * kDay;
    EXPECT_EQ(store->Query(FleetQuery::Trend, since).rows.size(), 1u);
    FleetFilter one;
    one.limit = 1;
    EXPECT_EQ(store->Query(FleetQuery::Runs, one).rows.size(), 1u);
}

TEST_F(SqliteArchiveTest, APushAgainLeavesOneCopyAndAGrownJournalReplacesItsRun) {
    {
        auto store = OpenSqliteArchive(db);
        ASSERT_TRUE(PushJournals(*store, journals, Host("host-a")).AllPushed());
        // The second push finds the same run ids at the same versions, so it reports UNCHANGED and
        // writes no row at all, not even for the objects.
        const PushSummary again = PushJournals(*store, journals, Host("host-a"));
        for (const PushedJournal& journal : again.journals)
            EXPECT_EQ(journal.outcome, PushedJournal::UNCHANGED) << journal.path;
        EXPECT_EQ(again.rows, 0u);
        // The same journal under another host is another run.
        EXPECT_EQ(PushJournals(*store, {journals[0]}, Host("host-b")).journals[0].outcome,
                  PushedJournal::ADDED);
    }
    // Three runs of host-a and one of host-b. The block above has closed its store by now, and
    // Count opens the archive anew, so the number is read back from the file.
    EXPECT_EQ(Count(db, "runs"), 4);

    // A journal still being written: pushed with 2 items, then with 5 (one
    // copy of each), then after Clear() with 1: the items the run no longer
    // has are gone.
    const std::string live = dir.File("live.rjl");
    // This journal is started before the first item, so it grows with the report, and it is pushed
    // while the report is still writing to it.
    RunJournal report("Live");
    report.StartJournal(live);
    report.OpenItem("one.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.Warning("first", LogItem::FILE);
    auto store = OpenSqliteArchive(db);
    const PushedJournal first = PushJournals(*store, {live}, Host("host-a")).journals[0];
    ASSERT_EQ(first.outcome, PushedJournal::ADDED) << first.error;
    for (int i = 0; i < 3; ++i)
        report.Warning("more", LogItem::FILE);
    const PushedJournal grown = PushJournals(*store, {live}, Host("host-a")).journals[0];
    // The run keeps its id as its journal grows while its version rises; the higher version is
    // what makes the push replace the rows instead of answering UNCHANGED.
    EXPECT_EQ(grown.outcome, PushedJournal::ADDED);
    EXPECT_EQ(grown.run, first.run);
    EXPECT_GT(grown.version, first.version);
    FleetFilter liveOnly;
    liveOnly.job = "Live";
    EXPECT_EQ(Column(store->Query(FleetQuery::Runs, liveOnly), "items"),
              (std::vector<std::string>{"5"}));
    // Warnings are ranked by count: "more" was logged three times, "first" once. Had the second
    // push added to the first one's rows, "first" would count 2 here.
    EXPECT_EQ(Column(store->Query(FleetQuery::Warnings, liveOnly), "count"),
              (std::vector<std::string>{"3", "1"}));
    // Clear makes the run shorter than what the archive holds, so a push that only overwrote rows
    // by item index would leave items 1 to 4 behind. The empty warnings answer and the item count
    // at the end both depend on their removal.
    report.Clear();
    report.AddItem("two.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.StopJournal();
    EXPECT_EQ(PushJournals(*store, {live}, Host("host-a")).journals[0].outcome,
              PushedJournal::ADDED);
    EXPECT_EQ(Column(store->Query(FleetQuery::Runs, liveOnly), "clean_end"),
              (std::vector<std::string>{"1"}));
    EXPECT_TRUE(store->Query(FleetQuery::Warnings, liveOnly).rows.empty());
    store.reset();
    EXPECT_EQ(Count(db, "items"), 4 + 3 + 5 + 4 + 1); // a, b, c, a again, the live run's one
}

TEST_F(SqliteArchiveTest, AJournalThatCannotBeReadFailsAloneAndTheArchiveSaysWhatIsWrong) {
    const std::string notJournal = dir.File("notes.rjl");
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the push reads it.
    std::ofstream(notJournal) << "not a journal at all, just some text in a file of that name\n";
    auto store = OpenSqliteArchive(db);
    const PushSummary pushed = PushJournals(
        *store, {journals[0], notJournal, dir.File("missing.rjl"), journals[1]}, Host("host-a"));
    // Outcomes stand in the order of the paths given. The two unreadable journals sit between two
    // good ones, so the ADDED at index 3 shows that the push goes on after a failure, and the
    // error text names the file concerned.
    EXPECT_FALSE(pushed.AllPushed());
    EXPECT_EQ(pushed.journals[0].outcome, PushedJournal::ADDED);
    EXPECT_EQ(pushed.journals[1].outcome, PushedJournal::FAILED);
    EXPECT_NE(pushed.journals[1].error.find("notes.rjl"), std::string::npos);
    EXPECT_EQ(pushed.journals[2].outcome, PushedJournal::FAILED);
    EXPECT_EQ(pushed.journals[3].outcome, PushedJournal::ADDED);

    // In order: no port, no database, a database name with characters beyond a plain name, no
    // host, a port above 65535, and a file in a folder that does not exist. Each must be refused
    // when the archive is opened, before any push or query.
    const std::string bad[] = {
        "clickhouse://127.0.0.1/rj",           "clickhouse://127.0.0.1:8123",
        "clickhouse://127.0.0.1:8123/rj;DROP", "clickhouse://:8123/rj",
        "clickhouse://127.0.0.1:99999/rj",     dir.File("no/such/dir/runs.db")};
    for (const std::string& address : bad)
        EXPECT_THROW(OpenArchive(address), ArchiveError) << address;
    // A query names an archive that must be there: a mistyped name makes no empty one.
    EXPECT_THROW(OpenArchive(dir.File("typo.db"), Missing::Fail), ArchiveError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("typo.db")));
    // A port nothing listens on: the server is named.
    try {
        OpenArchive("clickhouse://127.0.0.1:1/rj");
        ADD_FAILURE() << "no server answered, yet the archive opened";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:1"), std::string::npos) << e.what();
    }
}

// Each row type writes one field per column of its table, so that a column
// added to the schema and not to the rows (or the other way) is caught.
struct FieldCounter {
    std::size_t fields = 0;
    void Id(std::uint64_t) { ++fields; }
    void Int(std::int64_t) { ++fields; }
    void Real(double) { ++fields; }
    void Text(const std::string&) { ++fields; }
};

// Visits a default-constructed row. The count is that of the row type, so it does not depend on
// what the fields hold.
template <typename Row> std::size_t FieldsOf() {
    FieldCounter counter;
    Row().Visit(counter);
    return counter.fields;
}

TEST(ArchiveSchemaTest, RowsHaveAFieldForEveryColumnAndIdsMatchAsRjDiffMatches) {
    EXPECT_EQ(FieldsOf<RunRow>(), ArchiveTable("runs").columns.size());
    EXPECT_EQ(FieldsOf<ItemRow>(), ArchiveTable("items").columns.size());
    EXPECT_EQ(FieldsOf<ObjectRow>(), ArchiveTable("objects").columns.size());
    EXPECT_EQ(FieldsOf<FieldRow>(), ArchiveTable("item_fields").columns.size());
    EXPECT_EQ(FieldsOf<RunObjectRow>(), ArchiveTable("run_objects").columns.size());

    // An object's id is made from its parent's id, its type and its name. Case does not count in
    // the name, nor does anything from the first NUL on; a different type or parent gives a
    // different id. The explicit length of 10 keeps the NUL and "old" in the string, which a plain
    // literal argument would cut off.
    EXPECT_EQ(ObjectId(0, LogItem::MODEL, "Blouse"), ObjectId(0, LogItem::MODEL, "BLOUSE"));
    EXPECT_EQ(ObjectId(0, LogItem::MODEL, std::string("Blouse\0old", 10)),
              ObjectId(0, LogItem::MODEL, "blouse"));
    EXPECT_NE(ObjectId(0, LogItem::MODEL, "Blouse"), ObjectId(0, LogItem::STYLE, "Blouse"));
    EXPECT_NE(ObjectId(1, LogItem::MODEL, "Blouse"), ObjectId(0, LogItem::MODEL, "Blouse"));
    // The run id takes the journal's 64 header bytes and the host; with equal headers the host
    // alone must make the difference.
    const char header[64] = {'x'};
    EXPECT_NE(RunId(header, "host-a"), RunId(header, "host-b"));
}

// shirt.dat twice (one object, any case) and once still open; a model
// below that never ended; a warning below it.
void WriteTimesRun(const std::string& path) {
    RunJournal report("Times");
    const std::int64_t t = 20440 * kDay;
    LogItemAccess::SetTimes(report, -1, ItemTimes{t, -1});
    // One entry per item, read in step with the arrays below; an end of -1 means still open.
    // Parents are item indices, so Blouse (3) lies below the open third file (2) and the warning
    // (4) below Blouse.
    const ItemTimes times[] = {{t, t + 5 * kMs}, {t, t + 9 * kMs}, {t, -1}, {t, -1}, {t, t}};
    const char* names[] = {"shirt.dat", "SHIRT.DAT", "shirt.dat", "Blouse", "a warning"};
    const int parents[] = {-1, -1, -1, 2, 3};
    const LogItem::Type types[] = {LogItem::FILE, LogItem::FILE, LogItem::FILE, LogItem::MODEL,
                                   LogItem::MESSAGE};
    for (int i = 0; i < 5; ++i)
        LogItemAccess::AddItemWithTimes(report, parents[i], names[i], types[i],
                                        i == 4 ? LogItem::WARNING : LogItem::INFO, LogItem::NONE,
                                        &times[i]);
    report.StartJournal(path);
    report.StopJournal();
}

TEST(RunObjectsTest, EachObjectOfARunGetsOneRowOfItsEndedItemsTimes) {
    // Messages count nowhere.
    TempDir dir;
    const std::string path = dir.File("run.rjl");
    WriteTimesRun(path);
    const RunRows rows = ReadRunRows(path, PushOptions());
    // Five items make two rows: the three files are one object whatever their case, Blouse is the
    // second, and the warning is no object.
    ASSERT_EQ(rows.run_objects.size(), 2u);
    EXPECT_EQ(rows.run.object_count, 2);
    const RunObjectRow& file = rows.run_objects[0];
    const RunObjectRow& model = rows.run_objects[1];
    EXPECT_EQ(file.object_id, rows.objects[0].object_id);
    EXPECT_EQ(model.object_id, rows.objects[1].object_id);
    EXPECT_EQ(rows.objects[1].path, "FILE shirt.dat / MODEL Blouse");
    // The file has 3 items, of which 2 ended, with 5 + 9 = 14 ms in total and 9 ms as the longest.
    // Blouse did not end, so its longest time is -1, which keeps it apart from an item that ended
    // in the instant it began and has a longest time of 0.
    EXPECT_EQ(
        std::vector<std::int64_t>({file.items, file.timed_items, file.timed_ns, file.longest_ns}),
        std::vector<std::int64_t>({3, 2, 14 * kMs, 9 * kMs}));
    EXPECT_EQ(std::vector<std::int64_t>(
                  {model.items, model.timed_items, model.timed_ns, model.longest_ns}),
              std::vector<std::int64_t>({1, 0, 0, -1}));
    EXPECT_EQ(file.run, rows.run.run);
    EXPECT_EQ(model.version, rows.run.version);

    // Durations beyond 64 bits of nanoseconds fail the journal, saying which object.
    RunJournal huge("Times");
    // One such duration still fits into 64 bits; adding the second one overflows. Both items share
    // a name so that their times go into the same object's sum.
    const ItemTimes far[] = {{0, INT64_MAX}, {0, INT64_MAX}};
    for (const ItemTimes& at : far)
        LogItemAccess::AddItemWithTimes(huge, -1, "shirt.dat", LogItem::FILE, LogItem::INFO,
                                        LogItem::NONE, &at);
    const std::string hugePath = dir.File("huge.rjl");
    huge.StartJournal(hugePath);
    huge.StopJournal();
    try {
        ReadRunRows(hugePath, PushOptions());
        ADD_FAILURE() << "the durations overflowed unnoticed";
    } catch (const std::overflow_error& e) {
        EXPECT_NE(std::string(e.what()).find("FILE shirt.dat"), std::string::npos) << e.what();
    }
}

// The item_fields rows of the run at `run` in `db`, one text a row:
// "idx key kind integer real text".
std::vector<std::string> FieldRows(const std::string& db) {
    // Reads the table directly through SQLite, read-only, and not through the archive's queries,
    // so the stored form itself is checked. The ORDER BY fixes the order the expected lists rely
    // on.
    sqlite3* handle = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(handle,
                                            "SELECT idx, key, kind, integer, real, text FROM "
                                            "item_fields ORDER BY run, idx, key",
                                            -1, &statement, nullptr));
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::ostringstream row;
        // The text is taken as bytes with their count, since a C string would end at a NUL inside
        // the value.
        row << sqlite3_column_int64(statement, 0) << ' '
            << reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)) << ' '
            << sqlite3_column_int64(statement, 2) << ' ' << sqlite3_column_int64(statement, 3)
            << ' ' << sqlite3_column_double(statement, 4) << ' '
            << std::string(reinterpret_cast<const char*>(sqlite3_column_blob(statement, 5)),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, 5)));
        rows.push_back(row.str());
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

TEST_F(SqliteArchiveTest, FieldsOfItemsGoIntoItemFieldsAndAPushAgainReplacesThem) {
    const std::string live = dir.File("fields.rjl");
    RunJournal report("Fields");
    report.StartJournal(live);
    // Index -1 is the root, so this field belongs to the run as a whole and is stored with idx -1.
    report.GetItem(-1).SetField("host", "cutter-7");
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE)
        .SetField("points", 3184)
        .SetField("ok", true);
    report.Warning("gap", LogItem::FILE, {{"gap_mm", 0.45}, {"text", std::string("a\0b", 3)}});
    auto store = OpenSqliteArchive(db);
    ASSERT_TRUE(PushJournals(*store, {live}, Host("host-a")).AllPushed());
    // The kind tells which of the three value columns counts: 0 an integer, 1 a real, 2 a truth
    // value kept as 0 or 1 in the integer column, 3 a text. The last row is 13 characters up to
    // the text plus the 3 bytes of "a\0b", hence the length 16.
    EXPECT_EQ(FieldRows(db), (std::vector<std::string>{"-1 host 3 0 0 cutter-7", "0 ok 2 1 0 ",
                                                       "0 points 0 3184 0 ", "1 gap_mm 1 0 0.45 ",
                                                       std::string("1 text 3 0 0 a\0b", 16)}));
    // After Clear the run's items and their fields go; the root's stay.
    report.Clear();
    // The new item takes index 0 again, the index shirt.dat had. A row left from the earlier push
    // would show up as "0 ok" or as the old value of "points".
    report.AddItem("two.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE).SetField("points", -1);
    report.StopJournal();
    ASSERT_TRUE(PushJournals(*store, {live}, Host("host-a")).AllPushed());
    EXPECT_EQ(FieldRows(db),
              (std::vector<std::string>{"-1 host 3 0 0 cutter-7", "0 points 0 -1 0 "}));
}

// rj archive fields: per object, a numeric field's values on its items and
// on the messages below it, across the runs the filter keeps; values of
// other kinds under the same key are left out.
TEST_F(SqliteArchiveTest, TheFieldQueryGivesEachObjectsValuesAcrossRuns) {
    struct Run {
        const char* job;
        runjournal::FieldValue points; // on shirt.dat
        double gap;                    // on a warning below Blouse
    };
    // The values of "points" differ in kind on purpose: an integer and a real, which are to be
    // taken together, and a text, which is to be left out along with its run.
    const Run runs[] = {
        {"Night batch", 3184, 0.45}, {"Night batch", 3200.5, 0.25}, {"Grading", "many", 0.5}};
    std::vector<std::string> paths;
    for (const Run& run : runs) {
        paths.push_back(dir.File("fields-" + std::to_string(paths.size()) + ".rjl"));
        RunJournal report(run.job);
        report.StartJournal(paths.back());
        // Here "gap_mm" is a truth value, so the file must not appear in the answer for that key
        // although it carries the field.
        report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE)
            .SetField("points", run.points)
            .SetField("gap_mm", true);
        report.OpenItem("Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NONE);
        report.Warning("gap", LogItem::MODEL, {{"gap_mm", run.gap}});
        report.Warning("gap", LogItem::MODEL, {{"gap_mm", 2 * run.gap}});
        // A gauge that read nothing: archived, and no value of the field.
        report.Warning("gap", LogItem::MODEL, {{"gap_mm", std::nan("")}});
        report.StopJournal();
    }
    auto store = OpenSqliteArchive(db);
    ASSERT_TRUE(PushJournals(*store, paths, Host("host-a")).AllPushed());
    // Each row becomes "object: runs values least greatest mean". An empty job sets no filter, and
    // the real cells are read from `real`.
    const auto ask = [&](const char* key, const char* job) {
        FleetFilter filter;
        filter.key = key;
        filter.job = job;
        std::vector<std::string> rows;
        for (const std::vector<Value>& row : store->Query(FleetQuery::Fields, filter).rows) {
            std::ostringstream text;
            text << row[0].text << ": " << row[1].number << ' ' << row[2].number << ' '
                 << row[3].real << ' ' << row[4].real << ' ' << row[5].real;
            rows.push_back(text.str());
        }
        return rows;
    };
    // Only the two Night batch runs hold a number: (3184 + 3200.5) / 2 = 3192.25.
    EXPECT_EQ(ask("points", ""),
              (std::vector<std::string>{"FILE shirt.dat: 2 2 3184 3200.5 3192.25"}));
    // The messages' values are credited to the model above them. Each run gives its gap and twice
    // its gap: 0.45, 0.9, 0.25, 0.5, 0.5 and 1, together 3.6 over 6 values, a mean of 0.6. The NaN
    // counts neither as a value nor in the mean.
    EXPECT_EQ(ask("gap_mm", ""),
              (std::vector<std::string>{"FILE shirt.dat / MODEL Blouse: 3 6 0.25 1 0.6"}));
    EXPECT_EQ(ask("gap_mm", "Grading"),
              (std::vector<std::string>{"FILE shirt.dat / MODEL Blouse: 1 2 0.5 1 0.75"}));
    EXPECT_TRUE(ask("no such key", "").empty());
    std::ostringstream json;
    FleetFilter filter;
    filter.key = "points";
    WriteTableJson(json, store->Query(FleetQuery::Fields, filter));
    EXPECT_NE(json.str().find("\"mean\": 3192.25"), std::string::npos) << json.str();
}

} // namespace

// Every query's answer as JSON, over every run and over one job's, then
// the rows of runs and run_objects as stored.
std::string Answers(const std::string& db, Missing missing) {
    // The result is compared as one string between archives, so whatever goes into it must come in
    // a fixed order. The store is closed before the file is opened directly for the stored rows.
    std::ostringstream out;
    {
        auto store = OpenSqliteArchive(db, missing);
        for (const char* job : {"", "Night batch"}) {
            for (FleetQuery query : {FleetQuery::Runs, FleetQuery::Failing, FleetQuery::Warnings,
                                     FleetQuery::Slow, FleetQuery::Trend, FleetQuery::Fields}) {
                FleetFilter filter;
                filter.job = job;
                // The key matters to the Fields query; the filter is otherwise the same for the
                // six queries.
                filter.key = "points";
                WriteTableJson(out, store->Query(query, filter));
            }
        }
    }
    sqlite3* handle = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr));
    for (const char* sql :
         {"SELECT * FROM runs ORDER BY run", "SELECT * FROM run_objects ORDER BY run, object_id"}) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite gives a null pointer for an SQL NULL, which is written out as a word so
                // that it differs from an empty text. SELECT * follows the table's column order,
                // so an upgraded table must match a new one in that too.
                const unsigned char* text = sqlite3_column_text(statement, i);
                out << (text ? reinterpret_cast<const char*>(text) : "NULL") << '|';
            }
            out << '\n';
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return out.str();
}

// Returns void because ASSERT_EQ returns from the function it stands in. sqlite3_open creates a
// missing database, which WriteVersion1Archive relies on to make the old one.
void Exec(const std::string& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &handle));
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error))
        << (error ? error : "") << " in " << sql;
    // The message was allocated by SQLite and has to go back to it; for a null pointer, when the
    // statement succeeded, this does nothing.
    sqlite3_free(error);
    sqlite3_close(handle);
}

// SQLite answers 0 for a database in which the version was not set, so 0 is what an archive
// without a kept version gives.
std::int64_t UserVersion(const std::string& db) {
    sqlite3* handle = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &handle));
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &statement, nullptr);
    sqlite3_step(statement);
    const std::int64_t version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return version;
}

// The archive of the schema before run_objects (version 1, with no version
// kept), holding what the older push wrote: the rows of `fresh` but those.
void WriteVersion1Archive(const std::string& fresh, const std::string& old) {
    // Builds one script that attaches the new archive and copies from it in a single transaction.
    // It sets no user_version, so the file keeps SQLite's 0.
    std::string sql = "ATTACH '" + fresh + "' AS fresh; BEGIN;";
    // `table` is a copy because its column list is cut down below; the schema itself stays as it
    // is for the other tests.
    for (TableSpec table : ArchiveTables()) {
        if (std::string(table.name) == "run_objects")
            continue;
        std::string columns;
        table.columns.erase(std::remove_if(table.columns.begin(), table.columns.end(),
                                           [](const runjournal::archive::Column& column) {
                                               return std::string(column.name) == "object_count";
                                           }),
                            table.columns.end());
        // The columns are named one by one because the source table may have object_count, which
        // the copy lacks; SELECT * would then give one value too many.
        for (const runjournal::archive::Column& column : table.columns)
            columns += (columns.empty() ? "" : ", ") + std::string(column.name);
        sql += SqliteTable(table, table.name) + "; INSERT INTO " + table.name + " SELECT " +
               columns + " FROM fresh." + table.name + ";";
    }
    Exec(old, sql + "COMMIT;");
}

TEST_F(SqliteArchiveTest, AnArchiveOfTheSchemaBeforeRunObjectsIsUpgradedByAPush) {
    journals.push_back(dir.File("times.rjl"));
    // Adds the cases the three plain runs lack: items that did not end, one object in two
    // spellings, and a run whose run_objects rows must count ended and open items apart.
    WriteTimesRun(journals.back());
    journals.push_back(dir.File("fields.rjl"));
    {
        // This run carries the job and the field key that Answers asks for, so the Fields query
        // has something to give both with and without the job filter.
        RunJournal report("Night batch");
        report.StartJournal(journals.back());
        report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE)
            .SetField("points", 3184);
        report.StopJournal();
    }
    journals.push_back(dir.File("instant.rjl")); // an item that ended as it began
    {
        RunJournal report("Grading");
        const ItemTimes at{20441 * kDay, 20441 * kDay};
        LogItemAccess::AddItemWithTimes(report, -1, "empty.dat", LogItem::FILE, LogItem::INFO,
                                        LogItem::NONE, &at);
        report.StartJournal(journals.back());
        report.StopJournal();
    }
    {
        auto store = OpenSqliteArchive(db);
        ASSERT_TRUE(PushJournals(*store, journals, Host("host-a")).AllPushed());
    }
    // The reference answer, taken from an archive written with the current schema; the old archive
    // is made from the same rows afterwards and must come to the same text.
    const std::string fresh = Answers(db, Missing::Fail);
    EXPECT_EQ(UserVersion(db), kSchemaVersion);
    const std::string old = dir.File("old.db");
    WriteVersion1Archive(db, old);

    // A query says what the archive is and how to upgrade it, and leaves it as it was.
    try {
        OpenSqliteArchive(old, Missing::Fail);
        ADD_FAILURE() << "an archive of the older schema was queried";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("made by an older rj"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("rj archive add"), std::string::npos) << e.what();
    }
    // Still 0: the refused query did not start an upgrade.
    EXPECT_EQ(UserVersion(old), 0);

    // Opened to write, it gets what a push of the same journals gives, and
    // a push again finds every run there.
    {
        auto store = OpenSqliteArchive(old);
        const PushSummary again = PushJournals(*store, journals, Host("host-a"));
        EXPECT_TRUE(again.AllPushed());
        // The push writes nothing, so the run_objects rows and object counts compared below were
        // filled in when the archive was opened, from the rows it already held.
        EXPECT_EQ(again.rows, 0u);
    }
    EXPECT_EQ(UserVersion(old), kSchemaVersion);
    EXPECT_EQ(Answers(old, Missing::Fail), fresh);
    // Guards the comparison above, which two equally empty answers would pass as well.
    EXPECT_NE(fresh.find("FILE shirt.dat / MODEL BLOUSE"), std::string::npos);

    // A file of the current schema made before the version was kept is stamped.
    Exec(db, "PRAGMA user_version = 0");
    // Opening for a query is enough to set the version here, since the tables are already those of
    // the current schema; the answers do not change.
    EXPECT_EQ(Answers(db, Missing::Fail), fresh);
    EXPECT_EQ(UserVersion(db), kSchemaVersion);

    // A newer schema is refused to read and to write, and left as it is.
    Exec(db, "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
    for (Missing missing : {Missing::Fail, Missing::Create}) {
        try {
            OpenSqliteArchive(db, missing);
            ADD_FAILURE() << "an archive of a newer schema was opened";
        } catch (const ArchiveError& e) {
            // The 3 in this text is kSchemaVersion + 1, so it has to be raised together with
            // kSchemaVersion.
            EXPECT_NE(std::string(e.what()).find("made by a newer rj (schema version 3"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(UserVersion(db), kSchemaVersion + 1);
}
