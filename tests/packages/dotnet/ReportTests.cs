// Building a report and reading it back through the assembly.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using NUnit.Framework;
using RunJournal.Interop;

[TestFixture]
public class ReportTests {
    [Test]
    public void RecordLayoutsMatchTheCInterface() {
        Assert.AreEqual(284, Marshal.SizeOf(typeof(NativeRecord)));
        Assert.AreEqual(3 * IntPtr.Size, Marshal.SizeOf(typeof(NativeExport)));
        Assert.AreEqual(IntPtr.Size, Marshal.OffsetOf(typeof(NativeExport), "m_pItems").ToInt32());
    }

    [Test]
    public void AReportIsAReadOnlyListOfItsItems() {
        using (var report = new Report("R")) {
            report.AddItem("a.dat", ItemType.File);
            report.AddItem("b.dat", ItemType.File);
            IReadOnlyList<Item> items = report;
            Assert.AreEqual(2, items.Count);
            CollectionAssert.AreEqual(new[] { "a.dat", "b.dat" }, items.Select(i => i.Description));
            Assert.Throws<ArgumentOutOfRangeException>(() => { var unused = items[2]; });
        }
    }

    [Test]
    public void ExceptionsHaveTheStandardConstructors() {
        var cause = new InvalidOperationException("cause");
        foreach (Exception e in new Exception[] {
                     new RunJournalException("m", cause), new JournalFormatException("m", cause),
                     new DocumentFormatException("m", cause), new ArchiveException("m", cause) }) {
            Assert.AreEqual("m", e.Message);
            Assert.AreSame(cause, e.InnerException);
        }
        Assert.AreEqual(StatusCode.Failed, new RunJournalException("m").Status);
        Assert.AreEqual(-1, new JournalFormatException("m").Offset);
        Assert.IsNotEmpty(new RunJournalException().Message);
        Assert.IsNotEmpty(new JournalFormatException().Message);
        Assert.IsNotEmpty(new DocumentFormatException().Message);
        Assert.IsNotEmpty(new ArchiveException().Message);
        Assert.AreEqual(StatusCode.Failed, new ArchiveException("m").Status);
    }

    [Test]
    public void ItemsKeepWhatTheyWereGiven() {
        using (Report report = Fixtures.BuildNightlyRun()) {
            Assert.AreEqual(Fixtures.NightlyRun.Length, report.Count);
            int i = 0;
            foreach (Item item in report) {
                Fixtures.Row row = Fixtures.NightlyRun[i];
                Assert.AreEqual(i, item.Index);
                Assert.AreEqual(row.Parent, item.Parent.Index, "parent of " + i);
                Assert.AreEqual(row.Type, item.Type);
                Assert.AreEqual(row.Descr, item.Description);
                Assert.AreEqual(row.Status, item.Status);
                Assert.AreEqual(row.Saved, item.Saved);
                ++i;
            }
            Assert.AreEqual(ItemType.Root, report.Root.Type);
            Assert.AreEqual("Nightly run", report.Root.Description);
            Assert.IsNull(report.Root.Parent);
            Assert.AreEqual(report[2], report[8].Parent.Parent);
            Assert.AreEqual("FILE: batch1 (SAVED) \n    MODEL: Back \n        FILE: extra \n" +
                                "            FATAL: Lost \n    WARNING: Done \n",
                            report.TextForm(report[13]));
        }
    }

    [Test]
    public void ExportIsTheWorkedExample() {
        List<string> expected = Fixtures.ExpectedRecords();
        Records records;
        using (Report report = Fixtures.BuildNightlyRun()) {
            records = report.Export();
            Assert.AreEqual(0, report.Root.WarningCount, "the report is only read");
        }
        // An independent copy: it outlives the report.
        Assert.IsFalse(records.Success);
        CollectionAssert.AreEqual(expected, records.Select(r => r.ToString()).ToList());
        Assert.AreEqual("Front", records.Parent(records[3]).Description);
        Assert.IsNull(records.Parent(records.Root));
    }

    [Test]
    public void OMVersionIsAReportOfItsOwn() {
        List<string> expected = Fixtures.ExpectedRecords();
        using (Report report = Fixtures.BuildNightlyRun())
        using (Report om = report.OMVersion()) {
            om.Refresh();
            var rows = new List<Item> { om.Root };
            rows.AddRange(om);
            CollectionAssert.AreEqual(
                expected, rows.Select(i => string.Join("\t", (int)i.Type, i.Index,
                                                       i.IsRoot ? -1 : i.Parent.Index,
                                                       (int)i.Status, (int)i.Saved, i.ErrorCount,
                                                       i.WarningCount, i.Description)).ToList());
            om.AddItem("new", ItemType.File);
            Assert.AreEqual(18, report.Count);
        }
    }

    [Test]
    public void NightBatchTextFormAndRollUp() {
        using (Report report = Fixtures.BuildNightBatch()) {
            Assert.AreEqual(report.Root, report.Current, "every scope closed");
            Assert.AreEqual(ItemStatus.Info, report.Root.Status);
            report.Refresh();
            Assert.AreEqual(Fixtures.NightBatchText, report.TextForm());
            Assert.AreEqual("Night batch \n    MODEL: Blouse (NOT_SAVED) \n" +
                                "        FATAL: Rule table not found \n",
                            report.TextForm(minStatus: ItemStatus.Fatal));
            Item blouse = report[4];
            Assert.AreEqual("    MODEL: Blouse (NOT_SAVED) \n        : NT-3 \n" +
                                "        FATAL: Rule table not found \n",
                            report.TextForm(blouse, depth: 1));
            Assert.AreEqual(ItemStatus.Fatal, report.Root.Status);
            Assert.AreEqual(1, report.Root.ErrorCount);
            Assert.AreEqual(1, report.Root.WarningCount);
        }
    }

    [Test]
    public void ScopeClosesWhatIsLeftOpenAndSurvivesExceptions() {
        using (var report = new Report("R")) {
            Item outer = report.OpenItem("outer", ItemType.Activity);
            Assert.Throws<InvalidOperationException>(() => {
                using (ItemScope scope = report.OpenScope("a.dat", ItemType.File)) {
                    Assert.AreEqual(scope.Item, report.Current);
                    report.OpenItem("left open", ItemType.Model);
                    throw new InvalidOperationException("boom");
                }
            });
            Assert.AreEqual(outer, report.Current);
            using (report.OpenScope("closed inside", ItemType.File))
                Assert.IsTrue(report.CloseItem());
            Assert.AreEqual(outer, report.Current, "a scope closed by its body closes nothing more");
        }
    }

    [Test]
    public void MessagesAndShortening() {
        const string full = "A model name longer than twenty bytes";
        using (var report = new Report("R")) {
            Item file = report.OpenItem("a.dat", ItemType.File);
            report.Error("broken", ItemType.Piece);
            Item piece = report[1];
            Assert.AreEqual(ItemType.Piece, piece.Type);
            Assert.AreEqual(file, piece.Parent);
            Assert.AreEqual(ItemStatus.Fatal, report[2].Status);
            Assert.AreEqual(piece, report[2].Parent);

            Item model = report.AddItem(full, ItemType.Model, parent: report.Root);
            Assert.AreEqual(full.Substring(0, 20), model.Description);
            Assert.AreEqual(file, model.Parent, "below the open item");
            Assert.AreEqual(model, report.Current, "and opened");
            Item warning = report[model.Index + 1];
            Assert.AreEqual(ItemStatus.Warning, warning.Status);
            StringAssert.Contains(full, warning.Description);

            report.Clear();
            Assert.AreEqual(0, report.Count);
            Assert.AreEqual(report.Root, report.Current);
        }
    }

    [TestCase("Ärmel")]
    [TestCase("日本語の説明")]
    public void TextIsUtf8(string descr) {
        using (var report = new Report(descr)) {
            Item item = report.AddItem(descr, ItemType.File);
            Assert.AreEqual(descr, item.Description);
            CollectionAssert.AreEqual(Encoding.UTF8.GetBytes(descr), item.GetDescriptionBytes());
            Assert.AreEqual(descr + " \n    FILE: " + descr + " \n", report.TextForm());
            Assert.AreEqual(descr, report.Export()[1].Description);
        }
    }

    [Test]
    public void LongDescriptionsComeWholeFromItemsAndCutInRecords() {
        string descr = new string('x', 300);
        using (var report = new Report("S")) {
            Item item = report.AddItem(descr, ItemType.File);
            Assert.AreEqual(descr, item.Description);
            Records records = report.Export();
            Assert.IsTrue(records.Success);
            Assert.AreEqual(2, records.Count);
            Assert.AreEqual(new string('x', 256), records[1].Description);
            Assert.AreEqual(256, records[1].GetDescriptionBytes().Length);
        }
    }

    [Test]
    public void ItemsAreTimed() {
        const long slack = 1000000; // the library's clock may sit a little apart from .NET's
        long before = (DateTime.UtcNow - new DateTime(1970, 1, 1)).Ticks * 100;
        using (var report = new Report("R")) {
            Item file;
            Item message;
            using (ItemScope scope = report.OpenScope("a.dat", ItemType.File)) {
                file = scope.Item;
                Assert.AreEqual(-1, file.EndNanoseconds, "open");
                Assert.IsNull(file.End);
                report.Info("read");
                message = report[1];
            }
            long after = (DateTime.UtcNow - new DateTime(1970, 1, 1)).Ticks * 100;
            long[] times = { before - slack, report.Root.BeginNanoseconds, file.BeginNanoseconds,
                             message.BeginNanoseconds, message.EndNanoseconds,
                             file.EndNanoseconds, after + slack };
            for (int i = 1; i < times.Length; ++i)
                Assert.LessOrEqual(times[i - 1], times[i], "time " + i);
            Assert.AreEqual(-1, report.Root.EndNanoseconds);
            Assert.IsNull(report.Root.End);
            Assert.AreEqual(DateTimeKind.Utc, file.Begin.Kind);
            Assert.LessOrEqual(Math.Abs(file.End.Value.Ticks - new DateTime(1970, 1, 1).Ticks -
                                        file.EndNanoseconds / 100), 1);
        }
    }

    [Test]
    public void VersionIsTheAssemblysVersion() {
        Assert.AreEqual(typeof(Report).Assembly.GetName().Version.ToString(), Library.Version);
    }

    [DllImport("libtessel.so", EntryPoint = "_ZN9TesselDll6ReportENS_10HookReport5LevelEPKc")]
    static extern void CompanionReport(int level, byte[] text);

    static void Companion(int level, string text) {
        CompanionReport(level, Encoding.UTF8.GetBytes(text + "\0"));
    }

    [Test]
    public void CompanionMessagesReachAHookedReport() {
        const int warning = 0, error = 1, info = 2;
        using (var report = new Report("R")) {
            Item file = report.OpenItem("a.dat", ItemType.File);
            Companion(warning, "before the hook");
            report.HookTessel();
            Companion(warning, "seam open");
            Companion(error, "no rule table");
            Companion(info, "ignored");
            report.UnhookTessel();
            Companion(error, "after the hook");
            var got = report.Skip(1).Select(i => i.Parent.Index + " " + i.Status + " " +
                                                 i.Description).ToList();
            CollectionAssert.AreEqual(new[] { file.Index + " Warning seam open",
                                              file.Index + " Fatal no rule table" },
                                      got);
            report.HookTessel();
        }
        Companion(warning, "after dispose: nobody listens");
    }

    // The companion library reports on its own thread while the text form is
    // read: each text is whole, and has every message that came before it.
    [Test]
    public void TextFormIsWholeWhileCompanionMessagesArrive() {
        const int warning = 0, messages = 2000;
        using (var report = new Report("R")) {
            report.OpenItem("a.dat", ItemType.File);
            report.HookTessel();
            var sender = new Thread(() => {
                for (int i = 0; i < messages; ++i)
                    Companion(warning, "seam open");
            });
            sender.Start();
            int lines = 2, reads = 0;
            while (sender.IsAlive || reads == 0) {
                string text = report.TextForm();
                ++reads;
                StringAssert.EndsWith("\n", text);
                int now = text.Split('\n').Length - 1;
                Assert.That(now, Is.InRange(lines, messages + 2));
                lines = now;
            }
            sender.Join();
            report.UnhookTessel();
            Assert.AreEqual(messages + 2, report.TextForm().Split('\n').Length - 1);
        }
    }
}
