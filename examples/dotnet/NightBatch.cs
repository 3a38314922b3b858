// A managed host of librunjournal through RunJournal.Interop.dll: logs a
// small batch, lets the library roll it up, prints the text form and the
// export for managed callers, and shows how a bad call is reported.
//
// Build and run (beside RunJournal.Interop.dll and its .config):
//   mcs -r:RunJournal.Interop.dll NightBatch.cs && mono NightBatch.exe
using System;
using RunJournal.Interop;

static class NightBatch {
    static int Main() {
        using (var report = new Report("Night batch")) {
            using (report.OpenScope("Import", ItemType.Activity)) {
                using (report.OpenScope("shirt.dat", ItemType.File, saved: SavedState.Saved))
                    report.Warning("Seam allowance missing", ItemType.File);
                report.Info("2 files read", ItemType.Activity);
            }
            using (report.OpenScope("Blouse", ItemType.Model, saved: SavedState.NotSaved)) {
                report.AddItem("NT-3", ItemType.NotchTable);
                report.Error("Rule table not found", ItemType.Model);
            }

            report.Refresh();
            Console.Write(report.TextForm());
            Console.WriteLine("{0} errors, {1} warnings", report.Root.ErrorCount,
                              report.Root.WarningCount);

            Console.WriteLine("--- only what is FATAL ---");
            Console.Write(report.TextForm(minStatus: ItemStatus.Fatal));

            Console.WriteLine("--- the export for managed callers ---");
            Records records = report.Export();
            Console.WriteLine("success: {0}", records.Success);
            foreach (Record record in records)
                Console.WriteLine("{0,3} {1,-8} {2,-7} {3}", record.Index, record.Type,
                                  record.Status, record.Description);

            try {
                report.Refresh(report[report.Count]);
            } catch (ArgumentOutOfRangeException e) {
                Console.WriteLine("--- a bad index ---");
                Console.WriteLine(e.GetType().Name);
            }
            return 0;
        }
    }
}
