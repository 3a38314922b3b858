// The exchange formats and the difference of two runs through the assembly.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Xml;
using NUnit.Framework;
using RunJournal.Interop;

[TestFixture]
public class ExportTests : TempFolderTests {
    [Test]
    public void JsonReadsBackAndTheOtherFormatsParse() {
        using (Report report = Fixtures.BuildNightBatch()) {
            report.Refresh();
            string json = report.ToJson();
            StringAssert.StartsWith("{", json);
            StringAssert.Contains("\"format\":\"runjournal-report\"", json.Replace(" ", ""));
            string path = Path.Combine(folder, "night.json");
            report.WriteFile(path);
            Assert.AreEqual(json, File.ReadAllText(path));
            using (Report back = Report.ReadJson(path)) {
                CollectionAssert.AreEqual(Snapshot(report), Snapshot(back));
                Assert.IsNull(back.LoadInfo);
            }

            var junit = new XmlDocument();
            junit.LoadXml(report.ToJUnit());
            XmlNodeList failures = junit.GetElementsByTagName("failure");
            Assert.AreEqual(1, failures.Count);
            StringAssert.Contains("Rule table not found", failures[0].OuterXml);

            string[] lines = report.ToOtlp().Split(new[] { '\n' },
                                                   StringSplitOptions.RemoveEmptyEntries);
            Assert.IsNotEmpty(lines);
            Assert.IsTrue(lines.All(l => l.StartsWith("{") && (l.Contains("resourceSpans") ||
                                                                l.Contains("resourceLogs"))));
            StringAssert.Contains("\"ph\":\"X\"", report.ToTrace().Replace(" ", ""));
            CollectionAssert.AreEqual(System.Text.Encoding.UTF8.GetBytes(report.ToTrace()),
                                      report.GetExportBytes(ExportFormat.Trace));
        }
    }

    [Test]
    public void ALoadedJournalKeepsItsHeaderThroughJson() {
        string journal = Path.Combine(folder, "night.rjl");
        using (var report = new Report("Night batch")) {
            report.StartJournal(journal);
            Fixtures.FillNightBatch(report);
        }
        string json = Path.Combine(folder, "night.json");
        JournalLoadInfo info;
        using (Report loaded = Report.Load(journal)) {
            info = loaded.LoadInfo;
            loaded.WriteFile(json);
            StringAssert.Contains("\"ended_cleanly\":true", loaded.ToJson().Replace(" ", ""));
        }
        using (Report back = Report.ReadJson(json)) {
            Assert.IsNotNull(back.LoadInfo);
            Assert.AreEqual(info.Records, back.LoadInfo.Records);
            Assert.AreEqual(info.StartNanoseconds, back.LoadInfo.StartNanoseconds);
            Assert.IsTrue(back.LoadInfo.EndedCleanly);
        }
    }

    static Report Run(string descr, bool fatalInFront, bool warningInBack, string extra) {
        var report = new Report(descr);
        using (report.OpenScope("batch1", ItemType.File, saved: SavedState.Saved)) {
            using (report.OpenScope("Front", ItemType.Model))
                if (fatalInFront)
                    report.Error("Rule table not found", ItemType.Model);
            using (report.OpenScope("back", ItemType.Model))
                if (warningInBack)
                    report.Warning("Seam allowance missing", ItemType.Model);
            report.AddItem(extra, ItemType.Model);
        }
        report.Refresh();
        return report;
    }

    [Test]
    public void DiffOfTwoRuns() {
        using (Report yesterday = Run("yesterday", false, true, "Collar"))
        using (Report today = Run("today", true, false, "Cuff"))
        using (RunDiff diff = Report.Diff(yesterday, today)) {
            var found = diff.Select(d => d.Kind + "|" + d.Path + "|" + d.Message + "|" +
                                         d.Regression).ToList();
            CollectionAssert.Contains(found, "NewFatal|FILE batch1 / MODEL Front|Rule table not found|True");
            CollectionAssert.Contains(found, "ResolvedWarning|FILE batch1 / MODEL back|Seam allowance missing|False");
            CollectionAssert.Contains(found, "ObjectAdded|FILE batch1 / MODEL Cuff||False");
            CollectionAssert.Contains(found, "ObjectRemoved|FILE batch1 / MODEL Collar||False");
            Difference status = diff.Single(d => d.Kind == DiffKind.StatusChanged &&
                                                 d.Path.ToString() == "FILE batch1 / MODEL Front");
            CollectionAssert.AreEqual(new[] { new PathStep(ItemType.File, "batch1"),
                                              new PathStep(ItemType.Model, "Front") },
                                      status.Path.ToArray());
            Assert.AreEqual(ItemStatus.Info, status.BaseStatus);
            Assert.AreEqual(ItemStatus.Fatal, status.NewStatus);
            Assert.AreEqual(diff.Count(d => d.Regression), diff.Regressions);
            Assert.Greater(diff.Regressions, 0);

            string text = diff.ToText();
            StringAssert.Contains("FILE batch1 / MODEL Front", text);
            string only = diff.ToText(regressionsOnly: true);
            StringAssert.Contains("Rule table not found", only);
            StringAssert.DoesNotContain("Seam allowance missing", only);
            StringAssert.Contains("runjournal-diff", diff.ToText(json: true));
        }
        using (Report yesterday = Run("yesterday", false, true, "Collar"))
        using (Report same = Run("again", false, true, "COLLAR"))
        using (RunDiff diff = Report.Diff(yesterday, same))
            Assert.AreEqual(0, diff.Count, "names that differ in case name the same objects");
    }

    // A run of one file that took `nanoseconds`, read from its JSON form.
    Report TimedRun(string name, long nanoseconds) {
        const long start = 1797552000000000000;
        string times = "\"begin_ns\":" + start + ",\"end_ns\":" + (start + nanoseconds);
        string path = Path.Combine(folder, name + ".json");
        File.WriteAllText(path,
            "{\"format\":\"runjournal-report\",\"format_version\":1,\"journal\":null," +
            "\"description\":\"" + name + "\",\"current_item\":-1,\"item_count\":1," +
            "\"root\":{\"type_value\":1,\"status_value\":0,\"saved_value\":0,\"errors\":0," +
            "\"warnings\":0," + times + "},\"items\":[{\"index\":0,\"parent\":-1," +
            "\"type_value\":3,\"status_value\":0,\"saved_value\":0,\"errors\":0," +
            "\"warnings\":0," + times + ",\"description\":\"batch1\"}]}");
        return Report.ReadJson(path);
    }

    // 0.4 ms against 0.9 ms: slower by half, but under the default of 1 ms
    // that rj diff and the C and C++ interfaces leave out.
    [Test]
    public void DiffLeavesOutOfTheTimingWhatTookUnderAMillisecond() {
        using (Report baseRun = TimedRun("base", 400000))
        using (Report newRun = TimedRun("new", 900000)) {
            using (RunDiff diff = Report.Diff(baseRun, newRun, slowerPercent: 50))
                Assert.AreEqual(0, diff.Count);
            using (RunDiff diff = Report.Diff(baseRun, newRun, 50, 1000000))
                Assert.AreEqual(0, diff.Count);
            using (RunDiff diff = Report.Diff(baseRun, newRun, 50, 0))
                CollectionAssert.AreEqual(new[] { DiffKind.Slower, DiffKind.Slower },
                                          diff.Select(d => d.Kind).ToArray(),
                                          "the report and its file");
        }
    }

    [Test]
    public void DiffPathsKeepDescriptionsThatHoldTheSeparator() {
        // FILE "x" > MODEL "a / MODEL b" and FILE "x / MODEL a" > MODEL "b" print alike.
        Func<string, string, Report> run = (outer, inner) => {
            var report = new Report("run");
            using (report.OpenScope(outer, ItemType.File))
                report.AddItem(inner, ItemType.Model);
            return report;
        };
        using (Report one = run("x", "a / MODEL b"))
        using (Report other = run("x / MODEL a", "b"))
        using (RunDiff diff = Report.Diff(one, other)) {
            var paths = diff.Where(d => d.Path.Count == 2).Select(d => d.Path).ToList();
            CollectionAssert.AreEquivalent(
                new[] { "FILE x|MODEL a / MODEL b", "FILE x / MODEL a|MODEL b" },
                paths.Select(p => string.Join("|", p.Select(s => s.ToString()))).Distinct());
            CollectionAssert.AreEquivalent(new[] { "FILE x / MODEL a / MODEL b" },
                                           paths.Select(p => p.ToString()).Distinct());
        }
        using (Report empty = new Report("a"))
        using (Report same = new Report("b"))
        using (RunDiff none = Report.Diff(empty, same))
            Assert.AreEqual(0, none.Count);
    }

    // Two chains of 8,000 nested files that differ in every status: 8,000
    // differences whose paths, held whole, would be 32 million steps. Each
    // path shares the one above it, so the diff holds each object once.
    [Test]
    public void TwoDeepChainsDiffInMemoryInProportionToTheirDepth() {
        const int depth = 8000;
        using (var baseRun = new Report("base"))
        using (var newRun = new Report("now")) {
            for (int i = 0; i < depth; ++i) {
                baseRun.OpenItem("file", ItemType.File);
                newRun.OpenItem("file", ItemType.File, ItemStatus.Warning);
            }
            long before = GC.GetTotalMemory(true);
            using (RunDiff diff = Report.Diff(baseRun, newRun)) {
                long held = GC.GetTotalMemory(true) - before;
                Assert.Less(held, 16L << 20, "bytes held by the differences");
                CollectionAssert.AreEqual(Enumerable.Range(1, depth).ToArray(),
                                          diff.Select(d => d.Path.Count).ToArray());
                DiffPath deepest = diff[depth - 1].Path;
                Assert.AreSame(diff[depth - 2].Path, deepest.Parent);
                Assert.AreEqual("(report)", diff[0].Path.Parent.ToString());
                Assert.IsNull(diff[0].Path.Parent.Parent);
                Assert.AreEqual(new PathStep(ItemType.File, "file"), deepest[0]);
                Assert.AreEqual(new PathStep(ItemType.File, "file"), deepest[depth - 1]);
                Assert.Throws<IndexOutOfRangeException>(() => { var step = deepest[depth]; });
                Assert.AreEqual(depth, deepest.Count());
                Assert.AreEqual(string.Join(" / ", Enumerable.Repeat("FILE file", depth)),
                                deepest.ToString());
            }
        }
    }

    static BadCall<string> Case(string name, Action<string> call, Type exception) {
        return BadCall<string>.Case(name, call, exception);
    }

    public static IEnumerable<BadCall<string>> BadCalls() {
        return new[] {
            Case("an unknown format", d => new Report("R").GetExportBytes((ExportFormat)9),
                 typeof(ArgumentOutOfRangeException)),
            Case("write into a missing folder",
                 d => new Report("R").WriteFile(Path.Combine(d, "missing", "x.json")),
                 typeof(DirectoryNotFoundException)),
            Case("write with a null path", d => new Report("R").WriteFile(null),
                 typeof(ArgumentNullException)),
            Case("read a missing document", d => Report.ReadJson(Path.Combine(d, "missing.json")),
                 typeof(FileNotFoundException)),
            Case("read a document that is no report",
                 d => Report.ReadJson(Path.Combine(d, "other.json")),
                 typeof(DocumentFormatException)),
            Case("diff with a null run", d => Report.Diff(new Report("R"), null),
                 typeof(ArgumentNullException)),
            Case("diff with a negative threshold",
                 d => Report.Diff(new Report("R"), new Report("S"), slowerPercent: -1),
                 typeof(ArgumentOutOfRangeException)),
            Case("diff with a disposed run", d => {
                var gone = new Report("gone");
                gone.Dispose();
                Report.Diff(new Report("R"), gone);
            }, typeof(ObjectDisposedException)),
            Case("text of a disposed diff", d => {
                RunDiff diff = Report.Diff(new Report("R"), new Report("S"));
                diff.Dispose();
                diff.ToText();
            }, typeof(ObjectDisposedException)),
        };
    }

    [TestCaseSource("BadCalls")]
    public void BadExportCallsThrow(BadCall<string> bad) {
        File.WriteAllText(Path.Combine(folder, "other.json"), "{\"format\": \"something else\"}");
        Exception thrown = Assert.Catch(() => bad.Call(folder));
        Assert.AreEqual(bad.Exception, thrown.GetType(), thrown.ToString());
    }
}
