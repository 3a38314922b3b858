// Journals through the assembly: written here or by a C++ host, read back.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using NUnit.Framework;
using RunJournal.Interop;

[TestFixture]
public class JournalTests : TempFolderTests {
    [Test]
    public void AJournalRebuildsTheReport() {
        string path = Path.Combine(folder, "night.rjl");
        List<string> written;
        using (var report = new Report("Night batch")) {
            report.StartJournal(path);
            Fixtures.FillNightBatch(report);
            Assert.AreEqual(Fixtures.NightBatchText, report.TextForm());
            report.OpenItem("still open", ItemType.Activity);
            report.Error("late", ItemType.Activity);
            report.Refresh();
            written = Snapshot(report);
            using (Report live = Report.Load(path)) {
                CollectionAssert.AreEqual(written, Snapshot(live));
                Assert.IsFalse(live.LoadInfo.EndedCleanly);
            }
            report.SyncJournal();
            Assert.IsNull(report.JournalError);
        }
        using (Report loaded = Report.Load(path)) {
            CollectionAssert.AreEqual(written, Snapshot(loaded));
            JournalLoadInfo info = loaded.LoadInfo;
            Assert.IsTrue(info.EndedCleanly, "Dispose stops the journal");
            Assert.Greater(info.Records, 0);
            Assert.AreEqual(0, info.TornBytes);
            Assert.AreEqual(-1, info.DamagedOffset);
            Assert.AreEqual(Library.Version, info.LibraryVersion);
            Assert.GreaterOrEqual(info.FormatVersion, 1);
            Assert.Less(Math.Abs((DateTime.UtcNow - info.Start).TotalMinutes), 5);
        }
        Assert.IsNull(new Report("made").LoadInfo);
    }

    [TestCase("")]
    [TestCase("--crash")]
    public void ACppHostsJournalReadsHere(string mode) {
        string host = Environment.GetEnvironmentVariable("RJ_JOURNAL_HOST");
        if (string.IsNullOrEmpty(host))
            Assert.Ignore("RJ_JOURNAL_HOST names no C++ host");
        string path = Path.Combine(folder, "host.rjl");
        var start = new ProcessStartInfo(host, "\"" + path + "\" " + mode) {
            UseShellExecute = false, RedirectStandardOutput = true,
            StandardOutputEncoding = System.Text.Encoding.GetEncoding("iso-8859-1"),
        };
        string output;
        using (Process process = Process.Start(start)) {
            output = process.StandardOutput.ReadToEnd();
            process.WaitForExit();
            Assert.AreEqual(mode == "" ? 0 : 137, process.ExitCode);
        }
        string[] parts = output.Split(new[] { "--- times ---\n" }, StringSplitOptions.None);
        using (Report report = Report.Load(path)) {
            Assert.AreEqual(mode == "", report.LoadInfo.EndedCleanly);
            Assert.AreEqual(parts[0], System.Text.Encoding.GetEncoding("iso-8859-1")
                                          .GetString(report.GetTextFormBytes()));
            var items = new List<Item> { report.Root };
            items.AddRange(report);
            CollectionAssert.AreEqual(
                parts[1].Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries),
                items.Select(i => i.Index + " " + i.BeginNanoseconds + " " + i.EndNanoseconds));
            Assert.AreEqual("Blouse", report.Current.Description);
            Assert.AreEqual(ItemStatus.Fatal, report.Root.Status);
        }
    }

    [Test]
    public void DamageInTheMiddleIsRefusedOrSalvaged() {
        string path = Path.Combine(folder, "whole.rjl");
        using (var report = new Report("R")) {
            report.StartJournal(path);
            for (int i = 0; i < 200; ++i)
                report.AddItem("file " + i, ItemType.File);
        }
        // A byte of a description in the middle, not whatever byte falls
        // there: where the records fall depends on the times they carry, and
        // a changed length field reads as a torn end, not as damage.
        byte[] data = File.ReadAllBytes(path);
        int position = IndexOf(data, System.Text.Encoding.ASCII.GetBytes("file 100"));
        Assert.That(position, Is.GreaterThan(0));
        data[position] ^= 0xFF;
        File.WriteAllBytes(path, data);

        var e = Assert.Throws<JournalFormatException>(() => Report.Load(path));
        Assert.AreEqual(path, e.Path);
        StringAssert.Contains(path, e.Message);
        Assert.That(e.Offset, Is.GreaterThan(0).And.LessThanOrEqualTo(position));
        using (Report salvaged = Report.Load(path, salvage: true)) {
            Assert.AreEqual(e.Offset, salvaged.LoadInfo.DamagedOffset);
            Assert.That(salvaged.Count, Is.GreaterThan(0).And.LessThan(200));
            CollectionAssert.AreEqual(Enumerable.Range(0, salvaged.Count).Select(i => "file " + i),
                                      salvaged.Select(i => i.Description));
        }
    }

    // Where `part` first occurs in `data`; -1 when it does not.
    static int IndexOf(byte[] data, byte[] part) {
        for (int i = 0; i + part.Length <= data.Length; ++i)
            if (data.Skip(i).Take(part.Length).SequenceEqual(part))
                return i;
        return -1;
    }

    static BadCall<string> Case(string name, Action<string> call, Type exception) {
        return BadCall<string>.Case(name, call, exception);
    }

    public static IEnumerable<BadCall<string>> BadCalls() {
        return new[] {
            Case("start on a path that exists",
                 d => new Report("R").StartJournal(Path.Combine(d, "exists")), typeof(IOException)),
            Case("start in a folder that is missing",
                 d => new Report("R").StartJournal(Path.Combine(d, "missing", "j.rjl")),
                 typeof(DirectoryNotFoundException)),
            Case("start with a null path", d => new Report("R").StartJournal(null),
                 typeof(ArgumentNullException)),
            Case("start with a NUL in the path", d => new Report("R").StartJournal("a\0b"),
                 typeof(ArgumentException)),
            Case("load a missing file", d => Report.Load(Path.Combine(d, "missing.rjl")),
                 typeof(FileNotFoundException)),
            Case("load a file that is no journal", d => Report.Load(Path.Combine(d, "exists")),
                 typeof(JournalFormatException)),
            Case("load an empty file", d => Report.Load(Path.Combine(d, "empty")),
                 typeof(JournalFormatException)),
            Case("load a null path", d => Report.Load(null), typeof(ArgumentNullException)),
        };
    }

    [TestCaseSource("BadCalls")]
    public void BadJournalCallsThrow(BadCall<string> bad) {
        string exists = Path.Combine(folder, "exists");
        File.WriteAllText(exists, "not a journal, just some bytes of text\n");
        File.WriteAllBytes(Path.Combine(folder, "empty"), new byte[0]);
        Exception thrown = Assert.Catch(() => bad.Call(folder));
        Assert.AreEqual(bad.Exception, thrown.GetType(), thrown.ToString());
        if (thrown is IOException)
            StringAssert.Contains(folder, thrown.Message);
        Assert.AreEqual("not a journal, just some bytes of text\n", File.ReadAllText(exists));
    }
}
