// A managed host of librunjournal through P/Invoke.
//
// Builds the "Nightly run" report through the C interface, exports it,
// marshals every record with a sequential layout and compares it with the
// table of expected records; then checks how a 300-byte description and one
// with a NUL inside reach their record.
//
// Usage: mono NightlyRun.exe EXPECTED_RECORDS
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

// _NET_LogItem: 284 bytes, no pointers.
[StructLayout(LayoutKind.Sequential)]
struct NetLogItem {
    public int m_Type;
    public int m_Idx;
    public int m_ParentIdx;
    public int m_Status;
    public int m_Saved;
    public int m_ErrorCount;
    public int m_WarningCount;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)]
    public byte[] m_Descr;

    // The field up to its first zero byte, or all 256 bytes.
    public string Descr() {
        int length = Array.IndexOf(m_Descr, (byte)0);
        return Encoding.UTF8.GetString(m_Descr, 0, length < 0 ? m_Descr.Length : length);
    }

    public override string ToString() {
        return string.Join("\t", m_Type, m_Idx, m_ParentIdx, m_Status, m_Saved, m_ErrorCount,
                           m_WarningCount, Descr());
    }
}

// _NET_RunJournal: natural alignment, 12 bytes in a 32-bit process, 24 in a
// 64-bit one.
[StructLayout(LayoutKind.Sequential)]
struct NetRunJournal {
    [MarshalAs(UnmanagedType.U1)]
    public bool m_Success;
    public IntPtr m_pItems;
    public int m_ItemCount;
}

static class RunJournal {
    const string Library = "runjournal";

    public const int RJ_OK = 0, RJ_BAD_INDEX = 2, RJ_BUFFER_TOO_SHORT = 3;
    public const int ROOT_INDEX = -1;
    public const int ACTIVITY = 2, FILE = 3, MODEL = 4, STYLE = 5, PIECE = 6, MESSAGE = 9;
    public const int INFO = 0, WARNING = 1, FATAL = 2;
    public const int NONE = 0, NOT_SAVED = 1, SAVED = 2;

    [DllImport(Library)]
    public static extern int rj_report_create(string descr, out IntPtr report);
    [DllImport(Library)]
    public static extern int rj_report_destroy(IntPtr report);
    [DllImport(Library)]
    public static extern int rj_report_add_item(IntPtr report, int parentIdx, string descr,
                                                int type, int status, int saved, out int idx);
    [DllImport(Library)]
    public static extern int rj_report_get_record(IntPtr report, int idx, out NetLogItem record);
    [DllImport(Library)]
    public static extern int rj_report_text_form(IntPtr report, int idx, int minStatus, int depth,
                                                 byte[] buffer, UIntPtr bufferSize,
                                                 out UIntPtr size);
    [DllImport(Library)]
    public static extern int rj_export_build(IntPtr report, out IntPtr export);
    [DllImport(Library)]
    public static extern int rj_export_release(IntPtr export);
    [DllImport(Library)]
    static extern IntPtr rj_status_string(int status);

    // Throws unless `status` is one of `allowed` (RJ_OK when none is given).
    public static int Check(int status, params int[] allowed) {
        if (Array.IndexOf(allowed.Length == 0 ? new[] { RJ_OK } : allowed, status) < 0)
            throw new InvalidOperationException(Marshal.PtrToStringAnsi(rj_status_string(status)));
        return status;
    }

    public static string TextForm(IntPtr report, int idx, int minStatus, int depth) {
        UIntPtr size;
        Check(rj_report_text_form(report, idx, minStatus, depth, null, UIntPtr.Zero, out size),
              RJ_BUFFER_TOO_SHORT);
        byte[] buffer = new byte[(int)size];
        Check(rj_report_text_form(report, idx, minStatus, depth, buffer, size, out size));
        return Encoding.UTF8.GetString(buffer, 0, buffer.Length - 1);
    }

    // The export of `report`, marshalled record by record.
    public static NetLogItem[] Export(IntPtr report, out bool success) {
        IntPtr export;
        Check(rj_export_build(report, out export));
        try {
            NetRunJournal journal = Marshal.PtrToStructure<NetRunJournal>(export);
            success = journal.m_Success;
            int recordSize = Marshal.SizeOf(typeof(NetLogItem));
            var records = new NetLogItem[journal.m_ItemCount];
            for (int i = 0; i < records.Length; ++i)
                records[i] = Marshal.PtrToStructure<NetLogItem>(
                    new IntPtr(journal.m_pItems.ToInt64() + (long)i * recordSize));
            return records;
        } finally {
            Check(rj_export_release(export));
        }
    }
}

static class NightlyRun {
    struct Row {
        public int Parent, Type, Status, Saved;
        public string Descr;
        public Row(int parent, int type, string descr, int status, int saved) {
            Parent = parent;
            Type = type;
            Descr = descr;
            Status = status;
            Saved = saved;
        }
    }

    static readonly Row[] Items = {
        new Row(-1, RunJournal.ACTIVITY, "Import", RunJournal.INFO, RunJournal.NONE),
        new Row(0, RunJournal.FILE, "batch1", RunJournal.INFO, RunJournal.NONE),
        new Row(1, RunJournal.STYLE, "Jacket", RunJournal.INFO, RunJournal.NONE),
        new Row(2, RunJournal.MODEL, "Front", RunJournal.INFO, RunJournal.NONE),
        new Row(3, RunJournal.PIECE, "Sleeve", RunJournal.INFO, RunJournal.NONE),
        new Row(4, RunJournal.MESSAGE, "Rule not found", RunJournal.WARNING, RunJournal.NONE),
        new Row(3, RunJournal.PIECE, "Collar", RunJournal.INFO, RunJournal.NONE),
        new Row(2, RunJournal.MODEL, "FRONT", RunJournal.INFO, RunJournal.NOT_SAVED),
        new Row(7, RunJournal.PIECE, "sleeve", RunJournal.WARNING, RunJournal.NONE),
        new Row(1, RunJournal.PIECE, "Pocket", RunJournal.INFO, RunJournal.NONE),
        new Row(1, RunJournal.MESSAGE, "Done", RunJournal.INFO, RunJournal.NONE),
        new Row(0, RunJournal.MESSAGE, "Import finished", RunJournal.INFO, RunJournal.NONE),
        new Row(-1, RunJournal.ACTIVITY, "Check", RunJournal.INFO, RunJournal.NONE),
        new Row(12, RunJournal.FILE, "batch1", RunJournal.INFO, RunJournal.SAVED),
        new Row(13, RunJournal.MODEL, "Back", RunJournal.INFO, RunJournal.NONE),
        new Row(14, RunJournal.FILE, "extra", RunJournal.INFO, RunJournal.NONE),
        new Row(15, RunJournal.MESSAGE, "Lost", RunJournal.FATAL, RunJournal.NONE),
        new Row(13, RunJournal.MESSAGE, "Done", RunJournal.WARNING, RunJournal.NONE),
    };

    static readonly List<string> Failures = new List<string>();

    static void Expect(bool condition, string what) {
        if (!condition)
            Failures.Add(what);
    }

    static List<string> ExpectedRecords(string path) {
        var lines = new List<string>();
        foreach (string line in File.ReadAllLines(path))
            if (!line.StartsWith("#"))
                lines.Add(line);
        return lines;
    }

    static void CheckWorkedExample(string tablePath) {
        IntPtr report;
        RunJournal.Check(RunJournal.rj_report_create("Nightly run", out report));
        try {
            for (int i = 0; i < Items.Length; ++i) {
                Row row = Items[i];
                int idx;
                RunJournal.Check(RunJournal.rj_report_add_item(report, row.Parent, row.Descr,
                                                               row.Type, row.Status, row.Saved,
                                                               out idx));
                Expect(idx == i, "item " + i + " got index " + idx);
            }

            bool success;
            NetLogItem[] records = RunJournal.Export(report, out success);
            List<string> expected = ExpectedRecords(tablePath);
            Expect(!success, "m_Success is 0");
            Expect(records.Length == 10 && expected.Count == 10, "10 records");
            for (int i = 0; i < Math.Min(records.Length, expected.Count); ++i)
                Expect(records[i].ToString() == expected[i],
                       "record " + i + ": \"" + records[i] + "\", expected \"" + expected[i] + "\"");

            // A bad call returns its code and changes nothing.
            NetLogItem record;
            int status = RunJournal.rj_report_get_record(report, 18, out record);
            Expect(status == RunJournal.RJ_BAD_INDEX, "index 18 gives RJ_BAD_INDEX");
            RunJournal.Check(RunJournal.rj_report_get_record(report, 8, out record));
            Expect(record.ToString() == "6\t8\t7\t1\t0\t0\t0\tsleeve", "item 8: " + record);

            string text = RunJournal.TextForm(report, 13, RunJournal.INFO, 0);
            Expect(text == "FILE: batch1 (SAVED) \n    MODEL: Back \n        FILE: extra \n" +
                               "            FATAL: Lost \n    WARNING: Done \n",
                   "text form of item 13: " + text);
        } finally {
            RunJournal.Check(RunJournal.rj_report_destroy(report));
        }
    }

    // A description of 300 bytes fills the field without a zero byte; one with
    // a NUL inside ends at the NUL.
    static void CheckDescriptionField(string descr, string readBack, int zeroBytes) {
        IntPtr report;
        RunJournal.Check(RunJournal.rj_report_create("S", out report));
        NetLogItem[] records;
        bool success;
        try {
            int idx;
            RunJournal.Check(RunJournal.rj_report_add_item(report, RunJournal.ROOT_INDEX, descr,
                                                           RunJournal.FILE, RunJournal.INFO,
                                                           RunJournal.NONE, out idx));
            records = RunJournal.Export(report, out success);
        } finally {
            RunJournal.Check(RunJournal.rj_report_destroy(report));
        }
        Expect(success && records.Length == 2, "one file exported");
        byte[] field = records[1].m_Descr;
        int zeros = 0;
        foreach (byte b in field)
            zeros += b == 0 ? 1 : 0;
        Expect(field.Length == 256, "m_Descr holds 256 bytes");
        Expect(zeros == zeroBytes, descr.Length + " bytes: " + zeros + " zero bytes");
        Expect(records[1].Descr() == readBack, descr.Length + " bytes read back");
    }

    static int Main(string[] args) {
        if (args.Length != 1) {
            Console.Error.WriteLine("usage: mono NightlyRun.exe EXPECTED_RECORDS");
            return 2;
        }
        Expect(Marshal.SizeOf(typeof(NetLogItem)) == 284, "NetLogItem is 284 bytes");
        Expect(Marshal.SizeOf(typeof(NetRunJournal)) == 3 * IntPtr.Size,
               "NetRunJournal is three pointers wide");
        CheckWorkedExample(args[0]);
        CheckDescriptionField(new string('x', 300), new string('x', 256), 0);
        CheckDescriptionField("ab\0cd", "ab", 254);

        foreach (string failure in Failures)
            Console.WriteLine("FAILED: " + failure);
        Console.WriteLine("NightlyRun.exe: " +
                          (Failures.Count == 0 ? "all passed" : Failures.Count + " checks failed"));
        return Failures.Count == 0 ? 0 : 1;
    }
}
