// The run archive through the assembly, on the journals of a generated fleet
// (examples/fleet_journals): pushes, every question with and without filters
// answered as `rj archive QUERY --json` answers it, the typed rows, the
// errors; and the same answers from a three-server ClickHouse cluster.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Json;
using System.Linq;
using System.Net;
using System.Text;
using NUnit.Framework;
using RunJournal.Interop;

// The fleet, the tools, and a SQLite archive of it made through the assembly.
public static class Fleet {
    public static readonly string[] Queries = { "runs", "failing", "warnings", "slow", "trend" };

    // A build without the archive has neither its library nor the fleet's
    // generator: the archive's tests are then left out, saying so.
    public static string Tool(string variable) {
        string path = Environment.GetEnvironmentVariable(variable);
        if (string.IsNullOrEmpty(path))
            Assert.Ignore(variable + " is not set: this build has no run archive");
        return path;
    }

    // Runs a program and gives its standard output; a failure fails the test.
    public static string Run(string program, IEnumerable<string> arguments,
                             bool withoutPreload = false) {
        var start = new ProcessStartInfo(program, string.Join(" ", arguments.Select(Quoted))) {
            UseShellExecute = false, RedirectStandardOutput = true,
            RedirectStandardError = true, StandardOutputEncoding = Encoding.UTF8
        };
        // The sanitizer runtimes preloaded into the tests are not for servers.
        if (withoutPreload)
            start.EnvironmentVariables.Remove("LD_PRELOAD");
        using (Process process = Process.Start(start)) {
            var error = process.StandardError.ReadToEndAsync();
            string output = process.StandardOutput.ReadToEnd();
            process.WaitForExit();
            Assert.AreEqual(0, process.ExitCode, program + " " + string.Join(" ", arguments) +
                                                     ": " + error.Result);
            return output;
        }
    }

    static string Quoted(string argument) {
        return "\"" + argument.Replace("\"", "\\\"") + "\"";
    }

    public static string TempDir() {
        string dir = Path.Combine(Path.GetTempPath(), "rj-dotnet-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(dir);
        return dir;
    }

    // DIR/HOST/JOB-N.rjl: 15 runs over five days.
    public static string[] Hosts(string dir) {
        Run(Tool("RJ_FLEET_JOURNALS"), new[] { dir, "15", "300", "5" });
        return Directory.GetDirectories(dir).OrderBy(d => d, StringComparer.Ordinal).ToArray();
    }

    public static string[] Journals(string host) {
        return Directory.GetFiles(host, "*.rjl").OrderBy(f => f, StringComparer.Ordinal).ToArray();
    }

    public static void AddAll(Archive archive, IEnumerable<string> hosts) {
        foreach (string host in hosts) {
            AddedJournals added = archive.Add(Journals(host), host: Path.GetFileName(host));
            Assert.AreEqual(Journals(host).Length, added.Added, host);
            Assert.AreEqual(0, added.Unchanged, host);
        }
    }

    // The filters each question is asked with: none, and each of since, host
    // and job, and all three.
    public struct Filter {
        public DateTime? Since;
        public string Host, Job;
        public int Limit;

        public IEnumerable<string> Options() {
            var options = new List<string> { "--json", "--limit", Limit.ToString() };
            if (Since.HasValue)
                options.AddRange(new[] { "--since", Since.Value.ToString(
                                                        "yyyy-MM-dd HH:mm:ss",
                                                        CultureInfo.InvariantCulture) });
            if (Host != null)
                options.AddRange(new[] { "--host", Host });
            if (Job != null)
                options.AddRange(new[] { "--job", Job });
            return options;
        }

        public override string ToString() {
            return string.Join(" ", Options());
        }
    }

    public static readonly Filter[] Filters = {
        new Filter { Limit = 50 },
        new Filter { Limit = 3 },
        new Filter { Since = new DateTime(2025, 12, 19, 12, 0, 0, DateTimeKind.Utc), Limit = 50 },
        new Filter { Host = "host-b", Limit = 50 },
        new Filter { Job = "Grading", Limit = 50 },
        new Filter { Since = new DateTime(2025, 12, 18, 0, 0, 0, DateTimeKind.Utc),
                     Host = "host-a", Job = "Night batch", Limit = 50 },
    };

    public static string Ask(Archive archive, string query, Filter filter) {
        return archive.QueryJson(query, filter.Since, filter.Host, filter.Job, filter.Limit);
    }

    // The fleet's numeric fields (an integer, a real that is NaN now and
    // then), and one no item has.
    public static readonly string[] FieldKeys = { "points", "scale", "no-such-field" };

    public static string AskFields(Archive archive, string key, Filter filter) {
        return archive.FieldsJson(key, filter.Since, filter.Host, filter.Job, filter.Limit);
    }

    // A question's typed rows as the JSON objects rj archive prints.
    public static List<Dictionary<string, object>> Typed(Archive archive, string query,
                                                         Filter f) {
        switch (query) {
        case "runs":
            return archive.Runs(f.Since, f.Host, f.Job, f.Limit).Select(r => Row(
                "run", Id(r.Run), "host", r.Host, "job", r.Job, "start", r.StartNanoseconds,
                "duration", r.DurationNanoseconds, "status", (long)r.Status, "items", r.Items,
                "fatal", r.Fatal, "warnings", r.Warnings, "clean_end", r.CleanEnd ? 1L : 0L,
                "source", r.Source)).ToList();
        case "failing":
            return archive.Failing(f.Since, f.Host, f.Job, f.Limit).Select(r => Row(
                "object", r.Path, "failed_runs", r.FailedRuns, "seen_runs", r.SeenRuns,
                "last_failed", r.LastFailedNanoseconds, "last_run", Id(r.LastRun),
                "message", r.Message)).ToList();
        case "warnings":
            return archive.Warnings(f.Since, f.Host, f.Job, f.Limit).Select(r => Row(
                "message", r.Message, "runs", r.Runs, "count", r.Count,
                "first_seen", r.FirstSeenNanoseconds, "last_seen", r.LastSeenNanoseconds,
                "last_run", Id(r.LastRun))).ToList();
        case "slow":
            return archive.Slow(f.Since, f.Host, f.Job, f.Limit).Select(r => Row(
                "object", r.Path, "runs", r.Runs, "average", r.AverageNanoseconds,
                "max", r.MaxNanoseconds, "slowest_run", Id(r.SlowestRun))).ToList();
        default:
            return archive.Trend(f.Since, f.Host, f.Job, f.Limit).Select(r => Row(
                "day", r.Day.ToString("yyyy-MM-dd", CultureInfo.InvariantCulture),
                "runs", r.Runs, "failed", r.Failed,
                "warned", r.Warned, "fatal", r.Fatal, "warnings", r.Warnings, "items", r.Items,
                "duration", r.DurationNanoseconds)).ToList();
        }
    }

    static string Id(ulong id) {
        return id.ToString("x16");
    }

    static Dictionary<string, object> Row(params object[] pairs) {
        var row = new Dictionary<string, object>();
        for (int i = 0; i < pairs.Length; i += 2)
            row.Add((string)pairs[i], pairs[i + 1]);
        return row;
    }

    // rj's JSON rows with the same value types.
    public static List<Dictionary<string, object>> Parsed(string json) {
        var rows = new List<Dictionary<string, object>>();
        foreach (JsonObject row in (JsonArray)JsonValue.Parse(json))
            rows.Add(row.ToDictionary(
                column => column.Key,
                column => column.Value.JsonType == JsonType.String ? (object)(string)column.Value
                                                                   : (long)column.Value));
        return rows;
    }
}

[TestFixture]
public class ArchiveTests {
    string dir, db;
    string[] hosts;

    [TestFixtureSetUp]
    public void MakeTheFleet() {
        dir = Fleet.TempDir();
        hosts = Fleet.Hosts(Path.Combine(dir, "fleet"));
        db = Path.Combine(dir, "runs.db");
        using (var archive = new Archive(db))
            Fleet.AddAll(archive, hosts);
    }

    [TestFixtureTearDown]
    public void RemoveTheFleet() {
        if (dir != null)
            Directory.Delete(dir, true);
    }

    [Test]
    public void APushRepeatedLeavesOneCopyOfEachRun() {
        using (var archive = new Archive(db)) {
            string[] journals = Fleet.Journals(hosts[0]);
            AddedJournals again = archive.Add(journals, host: Path.GetFileName(hosts[0]));
            Assert.AreEqual(0, again.Added);
            Assert.AreEqual(journals.Length, again.Unchanged);
            IReadOnlyList<ArchivedRun> runs = archive.Runs(limit: 100);
            Assert.AreEqual(hosts.Sum(h => Fleet.Journals(h).Length), runs.Count);
            Assert.AreEqual(runs.Count, runs.Select(r => r.Run).Distinct().Count());
        }
    }

    [Test]
    public void EveryQuestionAnswersAsRjArchiveDoes() {
        string rj = Fleet.Tool("RJ_TOOL");
        using (var archive = new Archive(db)) {
            foreach (string query in Fleet.Queries)
                foreach (Fleet.Filter filter in Fleet.Filters) {
                    string what = query + " " + filter;
                    string cli = Fleet.Run(rj, new[] { "archive", query, "--archive", db }
                                                   .Concat(filter.Options()));
                    Assert.AreEqual(cli, Fleet.Ask(archive, query, filter), what);
                    List<Dictionary<string, object>> expected = Fleet.Parsed(cli);
                    Assert.AreEqual(expected, Fleet.Typed(archive, query, filter), what);
                    if (filter.Host == null && filter.Job == null)
                        Assert.That(expected.Count, Is.GreaterThan(0),
                                    what + ": the fleet has rows for it");
                }
        }
    }

    [Test]
    public void TheFieldQueryAnswersAsRjArchiveDoes() {
        string rj = Fleet.Tool("RJ_TOOL");
        using (var archive = new Archive(db)) {
            foreach (string key in Fleet.FieldKeys)
                foreach (Fleet.Filter filter in Fleet.Filters) {
                    string what = "fields " + key + " " + filter;
                    string cli = Fleet.Run(rj, new[] { "archive", "fields", key, "--archive", db }
                                                   .Concat(filter.Options()));
                    Assert.AreEqual(cli, Fleet.AskFields(archive, key, filter), what);
                    var rows = (JsonArray)JsonValue.Parse(cli);
                    IReadOnlyList<ObjectFieldValues> typed =
                        archive.Fields(key, filter.Since, filter.Host, filter.Job, filter.Limit);
                    Assert.AreEqual(rows.Count, typed.Count, what);
                    for (int i = 0; i < rows.Count; ++i) {
                        var row = (JsonObject)rows[i];
                        Assert.AreEqual((string)row["object"], typed[i].Path, what);
                        Assert.AreEqual((long)row["runs"], typed[i].Runs, what);
                        Assert.AreEqual((long)row["values"], typed[i].Values, what);
                        Assert.AreEqual((double)row["min"], typed[i].Min, what);
                        Assert.AreEqual((double)row["max"], typed[i].Max, what);
                        Assert.AreEqual((double)row["mean"], typed[i].Mean, what);
                    }
                    if (key == "points" && filter.Host == null && filter.Job == null)
                        Assert.That(rows.Count, Is.GreaterThan(0), what + ": the fleet has values");
                }
            Assert.Throws<ArgumentOutOfRangeException>(() => archive.Fields("points", limit: 0));
            Assert.Throws<ArgumentNullException>(() => archive.Fields(null));
        }
    }

    [Test]
    public void TheRowsCarryTheirTypes() {
        using (var archive = new Archive(db)) {
            ArchivedRun newest = archive.Runs(limit: 1).Single();
            Assert.AreEqual(DateTimeKind.Utc, newest.Start.Kind);
            var epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
            Assert.AreEqual(newest.StartNanoseconds / 100, (newest.Start - epoch).Ticks);
            Assert.AreEqual(newest.DurationNanoseconds / 100, newest.Duration.Ticks);
            StringAssert.EndsWith(".rjl", newest.Source);
            Assert.That(archive.Runs(limit: 100).Any(r => r.Status == ItemStatus.Fatal));
            Assert.AreEqual("Outline not closed", archive.Failing().First().Message);
            TrendDay first = archive.Trend().First();
            Assert.AreEqual(archive.Runs(limit: 100).Min(r => r.Start).Date, first.Day);
            Assert.AreEqual(DateTimeKind.Utc, first.Day.Kind);
            // A local time means the same instant as its UTC form.
            DateTime since = new DateTime(2025, 12, 19, 6, 0, 0, DateTimeKind.Utc);
            Assert.AreEqual(archive.QueryJson("runs", since),
                            archive.QueryJson("runs", since.ToLocalTime()));
        }
    }

    [Test]
    public void ErrorsSayWhatIsWrong() {
        string bad = Path.Combine(dir, "bad.rjl");
        File.WriteAllText(bad, "no journal here");
        string good = Fleet.Journals(hosts[1])[0];
        using (var archive = new Archive(Path.Combine(dir, "errors.db"))) {
            var e = Assert.Throws<ArchiveException>(() => archive.Add(new[] { bad, good }));
            StringAssert.StartsWith("rj_archive_add: ", e.Message);
            StringAssert.Contains("bad.rjl", e.Message);
            Assert.AreEqual(StatusCode.Failed, e.Status);
            Assert.AreEqual(1, archive.Add(new[] { good }).Unchanged, "the good one went in");

            var table = new Dictionary<TestDelegate, Type> {
                { () => archive.QueryJson("nonsense"), typeof(ArgumentException) },
                { () => archive.Runs(limit: 0), typeof(ArgumentOutOfRangeException) },
                { () => archive.Runs(since: new DateTime(2025, 12, 19)),
                  typeof(ArgumentException) },
                { () => archive.Runs(host: "a\0b"), typeof(ArgumentException) },
                { () => archive.Add(null), typeof(ArgumentNullException) },
                { () => archive.Add(new string[] { null }), typeof(ArgumentNullException) },
                { () => new Archive(null), typeof(ArgumentNullException) },
            };
            foreach (KeyValuePair<TestDelegate, Type> call in table)
                Assert.Throws(call.Value, call.Key);
        }
        var away =
            Assert.Throws<ArchiveException>(() => new Archive("clickhouse://127.0.0.1:1/rj"));
        StringAssert.Contains("127.0.0.1:1", away.Message);
        var missing = Assert.Throws<ArchiveException>(
            () => new Archive(Path.Combine(dir, "no such folder", "runs.db")));
        StringAssert.StartsWith("rj_archive_open: ", missing.Message);
        var closed = new Archive(db);
        closed.Dispose();
        closed.Dispose();
        Assert.Throws<ObjectDisposedException>(() => closed.Runs());
    }
}

// The same fleet in a three-server ClickHouse cluster started here
// (tests/archive/clickhouse-cluster.sh), every run sent straight to its
// shard, then once more through the first server: every question answers as
// it does from the SQLite file.
[TestFixture, Category("ClickHouse")]
public class ArchiveClickHouseTests {
    string dir, cluster;
    string[] hosts;

    [TestFixtureSetUp]
    public void StartTheCluster() {
        cluster = Fleet.Tool("RJ_CLICKHOUSE_CLUSTER");
        dir = Fleet.TempDir();
        hosts = Fleet.Hosts(Path.Combine(dir, "fleet"));
        Fleet.Run("bash", new[] { cluster, "start", Path.Combine(dir, "cluster") }, true);
        string schema =
            Fleet.Run(Fleet.Tool("RJ_TOOL"), new[] { "archive", "schema", "--clickhouse" });
        using (var http = new WebClient())
            foreach (int port in Ports())
                foreach (string statement in schema.Split(new[] { ";\n" }, StringSplitOptions.None))
                    if (statement.Trim().Length > 0)
                        http.UploadString("http://127.0.0.1:" + port + "/", statement);
    }

    [TestFixtureTearDown]
    public void StopTheCluster() {
        if (dir == null)
            return;
        if (Directory.Exists(Path.Combine(dir, "cluster")))
            Fleet.Run("bash", new[] { cluster, "stop", Path.Combine(dir, "cluster") }, true);
        Directory.Delete(dir, true);
    }

    IEnumerable<int> Ports() {
        return Directory.GetDirectories(Path.Combine(dir, "cluster"), "server*")
            .OrderBy(d => d, StringComparer.Ordinal)
            .Select(d => int.Parse(File.ReadAllText(Path.Combine(d, "http_port")).Trim()));
    }

    [Test]
    public void TheClusterAnswersAsTheSqliteFileDoes() {
        string shards = "clickhouse://" +
                        string.Join(",", Ports().Select(p => "127.0.0.1:" + p)) + "/rj";
        string first = "clickhouse://127.0.0.1:" + Ports().First() + "/rj";
        using (var sqlite = new Archive(Path.Combine(dir, "runs.db")))
        using (var clickhouse = new Archive(shards))
        using (var viaFirst = new Archive(first)) {
            Fleet.AddAll(sqlite, hosts);
            Fleet.AddAll(clickhouse, hosts);
            // Through the first server's Distributed tables: every run is there.
            Assert.AreEqual(Fleet.Journals(hosts[0]).Length,
                            viaFirst.Add(Fleet.Journals(hosts[0]),
                                         host: Path.GetFileName(hosts[0])).Unchanged);
            foreach (string query in Fleet.Queries)
                foreach (Fleet.Filter filter in Fleet.Filters) {
                    string what = query + " " + filter;
                    string answer = Fleet.Ask(sqlite, query, filter);
                    Assert.AreEqual(answer, Fleet.Ask(clickhouse, query, filter), what);
                    Assert.AreEqual(answer, Fleet.Ask(viaFirst, query, filter), what);
                    Assert.AreEqual(Fleet.Typed(sqlite, query, filter),
                                    Fleet.Typed(clickhouse, query, filter), what);
                }
            foreach (string key in Fleet.FieldKeys)
                foreach (Fleet.Filter filter in Fleet.Filters) {
                    string what = "fields " + key + " " + filter;
                    string answer = Fleet.AskFields(sqlite, key, filter);
                    Assert.AreEqual(answer, Fleet.AskFields(clickhouse, key, filter), what);
                    Assert.AreEqual(answer, Fleet.AskFields(viaFirst, key, filter), what);
                }
        }
    }
}
