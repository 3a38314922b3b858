// The worked examples, built through the assembly.
using System;
using System.Collections.Generic;
using System.IO;
using RunJournal.Interop;

static class Fixtures {
    public struct Row {
        public int Parent;
        public ItemType Type;
        public string Descr;
        public ItemStatus Status;
        public SavedState Saved;
        public Row(int parent, ItemType type, string descr, ItemStatus status, SavedState saved) {
            Parent = parent;
            Type = type;
            Descr = descr;
            Status = status;
            Saved = saved;
        }
    }

    const ItemStatus I = ItemStatus.Info, W = ItemStatus.Warning, F = ItemStatus.Fatal;
    const SavedState N = SavedState.None;

    public static readonly Row[] NightlyRun = {
        new Row(-1, ItemType.Activity, "Import", I, N),
        new Row(0, ItemType.File, "batch1", I, N),
        new Row(1, ItemType.Style, "Jacket", I, N),
        new Row(2, ItemType.Model, "Front", I, N),
        new Row(3, ItemType.Piece, "Sleeve", I, N),
        new Row(4, ItemType.Message, "Rule not found", W, N),
        new Row(3, ItemType.Piece, "Collar", I, N),
        new Row(2, ItemType.Model, "FRONT", I, SavedState.NotSaved),
        new Row(7, ItemType.Piece, "sleeve", W, N),
        new Row(1, ItemType.Piece, "Pocket", I, N),
        new Row(1, ItemType.Message, "Done", I, N),
        new Row(0, ItemType.Message, "Import finished", I, N),
        new Row(-1, ItemType.Activity, "Check", I, N),
        new Row(12, ItemType.File, "batch1", I, SavedState.Saved),
        new Row(13, ItemType.Model, "Back", I, N),
        new Row(14, ItemType.File, "extra", I, N),
        new Row(15, ItemType.Message, "Lost", F, N),
        new Row(13, ItemType.Message, "Done", W, N),
    };

    public static Report BuildNightlyRun() {
        var report = new Report("Nightly run");
        foreach (Row row in NightlyRun)
            report.AddItem(row.Descr, row.Type, row.Status, row.Saved,
                           row.Parent < 0 ? report.Root : report[row.Parent]);
        return report;
    }

    // The export of "Nightly run", one tab-separated record per line.
    public static List<string> ExpectedRecords() {
        string path = Environment.GetEnvironmentVariable("RJ_NIGHTLY_RUN_RECORDS");
        var lines = new List<string>();
        foreach (string line in File.ReadAllLines(path))
            if (!line.StartsWith("#"))
                lines.Add(line);
        return lines;
    }

    // The README's example job, through the cursor and the messages.
    public static Report BuildNightBatch() {
        var report = new Report("Night batch");
        FillNightBatch(report);
        return report;
    }

    public static void FillNightBatch(Report report) {
        using (report.OpenScope("Import", ItemType.Activity)) {
            using (report.OpenScope("shirt.dat", ItemType.File, saved: SavedState.Saved))
                report.Warning("Seam allowance missing", ItemType.File);
            report.Info("2 files read", ItemType.Activity);
        }
        using (report.OpenScope("Blouse", ItemType.Model, saved: SavedState.NotSaved)) {
            report.AddItem("NT-3", ItemType.NotchTable);
            report.Error("Rule table not found", ItemType.Model);
        }
    }

    public const string NightBatchText = "Night batch \n" +
                                         "    ACTIVITY: Import \n" +
                                         "        FILE: shirt.dat (SAVED) \n" +
                                         "            WARNING: Seam allowance missing \n" +
                                         "        INFO: 2 files read \n" +
                                         "    MODEL: Blouse (NOT_SAVED) \n" +
                                         "        : NT-3 \n" +
                                         "        FATAL: Rule table not found \n";
}

// A call that must throw, for the tables of bad calls; T is what the call is given.
public class BadCall<T> {
    public string Name;
    public Action<T> Call;
    public Type Exception;
    public override string ToString() {
        return Name;
    }

    public static BadCall<T> Case(string name, Action<T> call, Type exception) {
        return new BadCall<T> { Name = name, Call = call, Exception = exception };
    }
}

// A fresh folder for each test, removed afterwards.
public abstract class TempFolderTests {
    protected string folder;

    [NUnit.Framework.SetUp]
    public void MakeFolder() {
        folder = Path.Combine(Path.GetTempPath(), "rj-dotnet-" + Path.GetRandomFileName());
        Directory.CreateDirectory(folder);
    }

    [NUnit.Framework.TearDown]
    public void RemoveFolder() {
        Directory.Delete(folder, true);
    }

    // Everything the assembly shows of a report's items, its cursor and text.
    protected static List<string> Snapshot(Report report) {
        var items = new List<Item> { report.Root };
        items.AddRange(report);
        var rows = new List<string>();
        foreach (Item i in items)
            rows.Add(string.Join("|", i.Index, i.Type, i.Status, i.Saved, i.Description,
                                 i.ErrorCount, i.WarningCount, i.IsRoot ? -2 : i.Parent.Index,
                                 i.BeginNanoseconds, i.EndNanoseconds));
        rows.Add("current " + report.Current.Index);
        rows.Add(report.TextForm());
        return rows;
    }
}
