// Bad calls throw the standard exceptions and change nothing.
using System;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using RunJournal.Interop;

[TestFixture]
public class BadCallTests {
    static readonly Report Other = new Report("other");
    static readonly Item OtherItem = Other.AddItem("x", ItemType.File);

    static BadCall<Report> Case(string name, Action<Report> call, Type exception) {
        return BadCall<Report>.Case(name, call, exception);
    }

    // "Nightly run" with one more item, opened: 19 items.
    const int Count = 19;

    public static IEnumerable<BadCall<Report>> Calls() {
        return new[] {
            Case("null description", r => r.AddItem(null, ItemType.File),
                 typeof(ArgumentNullException)),
            Case("null message", r => r.Warning(null), typeof(ArgumentNullException)),
            Case("NUL inside a description", r => r.OpenItem("a\0b", ItemType.File),
                 typeof(ArgumentException)),
            Case("NUL inside a message", r => r.Error("a\0", ItemType.File),
                 typeof(ArgumentException)),
            Case("lone surrogate", r => r.AddItem("a\ud800", ItemType.File),
                 typeof(ArgumentException)),
            Case("parent of another report",
                 r => r.AddItem("x", ItemType.File, parent: OtherItem), typeof(ArgumentException)),
            Case("refresh another report's item", r => r.Refresh(OtherItem),
                 typeof(ArgumentException)),
            Case("index = count", r => { var unused = r[Count]; }, typeof(ArgumentOutOfRangeException)),
            Case("index -1", r => { var unused = r[-1]; }, typeof(ArgumentOutOfRangeException)),
            Case("stale item after clear", r => {
                Item last = r[Count - 1];
                r.Clear();
                var unused = last.Type;
            }, typeof(ArgumentOutOfRangeException)),
            Case("disposed report", r => {
                r.Dispose();
                var unused = r.Count;
            }, typeof(ObjectDisposedException)),
        };
    }

    [TestCaseSource("Calls")]
    public void ThrowsAndChangesNothing(BadCall<Report> bad) {
        using (Report report = Fixtures.BuildNightlyRun()) {
            report.OpenItem("open", ItemType.Activity);
            report.Refresh();
            string before = report.TextForm();
            List<string> records = report.Export().Select(r => r.ToString()).ToList();
            int current = report.Current.Index;

            Exception thrown = Assert.Catch(() => bad.Call(report));
            Assert.AreEqual(bad.Exception, thrown.GetType(), thrown.ToString());
            if (bad.Name == "stale item after clear" || bad.Name == "disposed report")
                return;
            Assert.AreEqual(before, report.TextForm());
            CollectionAssert.AreEqual(records, report.Export().Select(r => r.ToString()).ToList());
            Assert.AreEqual(current, report.Current.Index);
        }
    }

    [Test]
    public void LibraryRefusalsNameTheFunction() {
        using (Report report = Fixtures.BuildNightlyRun()) {
            Item stale = report[17];
            report.Clear();
            var e = Assert.Throws<ArgumentOutOfRangeException>(() => report.Refresh(stale));
            StringAssert.Contains("rj_report_refresh", e.Message);
            Assert.AreEqual("index", e.ParamName);
        }
    }
}
