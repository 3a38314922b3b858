// Fields on items and their differences between runs through the assembly.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using NUnit.Framework;
using RunJournal.Interop;

[TestFixture]
public class FieldsTests : TempFolderTests {
    static Report Run(double gap, long points, string host) {
        var report = new Report("run");
        Item front = report.AddItem("Front", ItemType.Model);
        front.SetField("gap_mm", gap).SetField("points", points);
        if (host != null)
            front.SetField("host", host);
        return report;
    }

    [Test]
    public void FieldsKeepTheirKindsAndTravelWithTheJson() {
        using (var report = new Report("R")) {
            Item item = report.AddItem("a.dat", ItemType.File);
            item.SetField("points", 3184).SetField("gap", 0.45).SetField("ok", true)
                .SetField("host", "cutter-7 \u00e9").SetField("points", 3185L);
            IReadOnlyDictionary<string, object> fields = item.Fields;
            CollectionAssert.AreEquivalent(new[] { "points", "gap", "ok", "host" }, fields.Keys);
            Assert.AreEqual(3185L, fields["points"]);
            Assert.IsInstanceOf<long>(fields["points"]);
            Assert.AreEqual(0.45, fields["gap"]);
            Assert.AreEqual(true, fields["ok"]);
            Assert.AreEqual("cutter-7 \u00e9", fields["host"]);
            Assert.AreEqual(0, report.Root.Fields.Count);
            string path = Path.Combine(folder, "r.json");
            report.WriteFile(path);
            using (Report back = Report.ReadJson(path))
                CollectionAssert.AreEquivalent(fields, back[0].Fields);
            Assert.Throws<ArgumentNullException>(() => item.SetField(null, 1));
            Assert.Throws<ArgumentNullException>(() => item.SetField("k", (string)null));
            Assert.Throws<ArgumentException>(() => item.SetField("k\0", 1));
            report.Clear();
            Assert.Throws<ArgumentOutOfRangeException>(() => item.SetField("k", 1));
        }
    }

    [Test]
    public void ChangedFieldsAreDifferencesWithThresholds() {
        using (Report baseRun = Run(0.45, 3184, "node-1"))
        using (Report newRun = Run(0.52, 3000, null)) {
            using (RunDiff diff = Report.Diff(baseRun, newRun)) {
                var changed = diff.ToDictionary(d => d.Field);
                CollectionAssert.AreEquivalent(new[] { "gap_mm", "points", "host" }, changed.Keys);
                Difference gap = changed["gap_mm"];
                Assert.AreEqual(DiffKind.FieldChanged, gap.Kind);
                Assert.AreEqual("gap_mm", gap.Message);
                Assert.AreEqual("MODEL Front", gap.Path.ToString());
                Assert.AreEqual(0.45, gap.BaseValue);
                Assert.AreEqual(0.52, gap.NewValue);
                Assert.IsFalse(gap.Regression);
                Assert.AreEqual(3184L, changed["points"].BaseValue);
                Assert.AreEqual("node-1", changed["host"].BaseValue);
                Assert.IsNull(changed["host"].NewValue);
            }
            var cases = new[] {
                Tuple.Create(new Dictionary<string, string> { { "gap_mm", "+20%" } }, 2, 0),
                Tuple.Create(new Dictionary<string, string> { { "gap_mm", "+10%" } }, 3, 1),
                Tuple.Create(new Dictionary<string, string> { { "gap_mm", "10" }, { "points", "-5%" } }, 3, 2),
                Tuple.Create(new Dictionary<string, string> { { "gap_mm", "-1%" }, { "points", "+1%" } }, 1, 0),
            };
            foreach (var c in cases)
                using (RunDiff diff = Report.Diff(baseRun, newRun, c.Item1)) {
                    string name = string.Join(" ", c.Item1.Select(t => t.Key + ":" + t.Value));
                    Assert.AreEqual(c.Item2, diff.Count, name);
                    Assert.AreEqual(c.Item3, diff.Regressions, name);
                }
            var bad = new Dictionary<string, string> { { "gap_mm", "+x%" } };
            var error = Assert.Throws<ArgumentException>(() => Report.Diff(baseRun, newRun, bad));
            StringAssert.Contains("gap_mm:+x%", error.Message);
        }
        using (Report baseRun = Run(0.45, 3184, null))
        using (var empty = new Report("run"))
        using (RunDiff diff = Report.Diff(baseRun, empty)) {
            Difference removed = diff.Single();
            Assert.AreEqual(DiffKind.ObjectRemoved, removed.Kind);
            Assert.IsNull(removed.Field);
            Assert.IsNull(removed.BaseValue);
        }
    }
}
