// The C interface of librunjournal as P/Invoke declarations. Text passes as
// NUL-terminated UTF-8 byte arrays, so that no marshaller's idea of a narrow
// string comes into it.
using System;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

// rj_record: 284 bytes, aligned to 4, no padding.
[StructLayout(LayoutKind.Sequential)]
internal struct NativeRecord {
    public int m_Type;
    public int m_Idx;
    public int m_ParentIdx;
    public int m_Status;
    public int m_Saved;
    public int m_ErrorCount;
    public int m_WarningCount;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = NativeMethods.DescrFieldSize)]
    public byte[] m_Descr;
}

// rj_export: natural alignment, three pointers wide.
[StructLayout(LayoutKind.Sequential)]
internal struct NativeExport {
    public byte m_Success;
    public IntPtr m_pItems;
    public int m_ItemCount;
}

// rj_journal_load_info: 80 bytes, no padding. Blittable, so that it passes
// by reference as it is, with no copy for the marshaller to allocate and free:
// the 32 bytes of library_version are four ulongs.
[StructLayout(LayoutKind.Sequential)]
internal struct NativeLoadInfo {
    public ulong records;
    public ulong torn_bytes;
    public long damaged_offset;
    public long start_ns;
    public int salvage;
    public int ended_cleanly;
    public uint format_version;
    public int reserved;
    public ulong library_version0, library_version1, library_version2, library_version3;

    public byte[] LibraryVersionBytes() {
        var bytes = new byte[32];
        ulong[] words = { library_version0, library_version1, library_version2, library_version3 };
        for (int i = 0; i < words.Length; ++i)
            Buffer.BlockCopy(BitConverter.GetBytes(words[i]), 0, bytes, 8 * i, 8);
        return bytes;
    }
}

// rj_diff_options.
[StructLayout(LayoutKind.Sequential)]
internal struct NativeDiffOptions {
    public double slower_percent;
    public long min_duration_ns;
}

// rj_field_value; only the members of its kind count.
[StructLayout(LayoutKind.Sequential)]
internal struct NativeFieldValue {
    public int kind;
    public int boolean;
    public long integer;
    public double real;
    public IntPtr text;
    public UIntPtr text_length;
}

// rj_difference; its strings belong to the diff.
[StructLayout(LayoutKind.Sequential)]
internal struct NativeDifference {
    public int kind;
    public int regression;
    public IntPtr path;
    public IntPtr message;
    public int count;
    public int base_status;
    public int new_status;
    public int reserved;
    public long base_ns;
    public long new_ns;
}

internal static class NativeMethods {
    // Mapped to librunjournal.so.4 by RunJournal.Interop.dll.config.
    private const string Library = "runjournal";

    internal const int RootIndex = -1;
    internal const int DescrFieldSize = 256;

    [DllImport(Library)]
    internal static extern IntPtr rj_status_string(int status);

    [DllImport(Library)]
    internal static extern IntPtr rj_version();
    [DllImport(Library)]
    internal static extern IntPtr rj_type_name(int type);

    [DllImport(Library)]
    internal static extern int rj_report_create(byte[] descr, out ReportHandle report);
    [DllImport(Library)]
    internal static extern int rj_report_destroy(IntPtr report);
    [DllImport(Library)]
    internal static extern int rj_report_add_item(ReportHandle report, int parentIdx, byte[] descr,
                                                  int type, int status, int saved, out int idx);
    [DllImport(Library)]
    internal static extern int rj_report_open_item(ReportHandle report, byte[] descr, int type,
                                                   int status, int saved, out int idx);
    [DllImport(Library)]
    internal static extern int rj_report_close_item(ReportHandle report, out int closed);
    [DllImport(Library)]
    internal static extern int rj_report_clear(ReportHandle report);

    [DllImport(Library)]
    internal static extern int rj_report_info(ReportHandle report, byte[] text, int type);
    [DllImport(Library)]
    internal static extern int rj_report_warning(ReportHandle report, byte[] text, int type);
    [DllImport(Library)]
    internal static extern int rj_report_error(ReportHandle report, byte[] text, int type);

    [DllImport(Library)]
    internal static extern int rj_report_item_count(ReportHandle report, out int count);
    [DllImport(Library)]
    internal static extern int rj_report_current_index(ReportHandle report, out int idx);
    [DllImport(Library)]
    internal static extern int rj_report_refresh(ReportHandle report, int idx);
    [DllImport(Library)]
    internal static extern int rj_report_get_record(ReportHandle report, int idx,
                                                    out NativeRecord record);
    [DllImport(Library)]
    internal static extern int rj_item_times(ReportHandle report, int idx, out long beginNs,
                                             out long endNs);
    [DllImport(Library)]
    internal static extern int rj_report_get_descr(ReportHandle report, int idx, byte[] buffer,
                                                   UIntPtr bufferSize, out UIntPtr size);
    [DllImport(Library)]
    internal static extern int rj_report_text_form_alloc(ReportHandle report, int idx,
                                                         int minStatus, int depth,
                                                         out IntPtr text, out UIntPtr length);
    [DllImport(Library)]
    internal static extern int rj_text_free(IntPtr text);

    [DllImport(Library)]
    internal static extern int rj_report_hook_tessel(ReportHandle report);
    [DllImport(Library)]
    internal static extern int rj_report_unhook_tessel(ReportHandle report);

    [DllImport(Library)]
    internal static extern int rj_report_start_journal(ReportHandle report, byte[] path,
                                                       out int errno);
    [DllImport(Library)]
    internal static extern int rj_report_stop_journal(ReportHandle report);
    [DllImport(Library)]
    internal static extern int rj_report_sync_journal(ReportHandle report);
    [DllImport(Library)]
    internal static extern int rj_report_journal_error(ReportHandle report, out int errno);
    [DllImport(Library)]
    internal static extern int rj_journal_load(byte[] path, ref NativeLoadInfo info,
                                               out ReportHandle report);

    [DllImport(Library)]
    internal static extern int rj_report_write(ReportHandle report, int format,
                                               ref NativeLoadInfo journal, IntPtr stream);
    [DllImport(Library, EntryPoint = "rj_report_write")]
    internal static extern int rj_report_write_plain(ReportHandle report, int format,
                                                     IntPtr noJournal, IntPtr stream);
    [DllImport(Library)]
    internal static extern int rj_report_write_path(ReportHandle report, int format,
                                                    ref NativeLoadInfo journal, byte[] path);
    [DllImport(Library, EntryPoint = "rj_report_write_path")]
    internal static extern int rj_report_write_path_plain(ReportHandle report, int format,
                                                          IntPtr noJournal, byte[] path);
    [DllImport(Library)]
    internal static extern int rj_report_read_json(byte[] path, ref NativeLoadInfo journal,
                                                   out ReportHandle report);

    [DllImport(Library)]
    internal static extern int rj_diff_default_options(out NativeDiffOptions options);
    [DllImport(Library)]
    internal static extern int rj_diff_reports(ReportHandle baseRun, ReportHandle newRun,
                                               ref NativeDiffOptions options, out IntPtr diff);
    [DllImport(Library)]
    internal static extern int rj_diff_reports_with_fields(ReportHandle baseRun,
                                                           ReportHandle newRun,
                                                           ref NativeDiffOptions options,
                                                           IntPtr[] thresholds, UIntPtr count,
                                                           out IntPtr diff);
    [DllImport(Library)]
    internal static extern int rj_diff_field_values(IntPtr diff, UIntPtr index,
                                                    out NativeFieldValue baseValue,
                                                    out int hasBase,
                                                    out NativeFieldValue newValue,
                                                    out int hasNew);
    [DllImport(Library)]
    internal static extern int rj_diff_count(IntPtr diff, out UIntPtr count,
                                             out UIntPtr regressions);
    [DllImport(Library)]
    internal static extern int rj_diff_get_linked(IntPtr diff, UIntPtr index,
                                                  out NativeDifference difference,
                                                  out UIntPtr node);
    [DllImport(Library)]
    internal static extern int rj_diff_node(IntPtr diff, UIntPtr node, out UIntPtr parent,
                                            IntPtr noDepth, out int type, out IntPtr descr,
                                            out UIntPtr length);
    [DllImport(Library)]
    internal static extern int rj_diff_write(IntPtr diff, int json, int regressionsOnly,
                                             int colour, IntPtr stream);
    [DllImport(Library)]
    internal static extern int rj_diff_release(IntPtr diff);

    [DllImport(Library)]
    internal static extern int rj_item_set_field(ReportHandle report, int idx, byte[] key,
                                                 ref NativeFieldValue value);
    [DllImport(Library)]
    internal static extern int rj_item_fields(ReportHandle report, int idx, out IntPtr fields);
    [DllImport(Library)]
    internal static extern int rj_fields_count(IntPtr fields, out UIntPtr count);
    [DllImport(Library)]
    internal static extern int rj_fields_get(IntPtr fields, UIntPtr i, out IntPtr key,
                                             out UIntPtr keyLength, out NativeFieldValue value);
    [DllImport(Library)]
    internal static extern int rj_fields_release(IntPtr fields);

    [DllImport("libc")]
    internal static extern IntPtr strerror(int errno);
    // A stream for the library to write to: an unnamed temporary file, read
    // back and closed here. (No buffer of the C library's to free, so none
    // that a preloaded allocator might have made.)
    [DllImport("libc", SetLastError = true)]
    internal static extern IntPtr tmpfile();
    [DllImport("libc")]
    internal static extern int fflush(IntPtr stream);
    [DllImport("libc")]
    internal static extern long ftell(IntPtr stream);
    [DllImport("libc")]
    internal static extern void rewind(IntPtr stream);
    [DllImport("libc")]
    internal static extern UIntPtr fread(byte[] buffer, UIntPtr size, UIntPtr count, IntPtr stream);
    [DllImport("libc")]
    internal static extern int fclose(IntPtr stream);

    [DllImport(Library)]
    internal static extern int rj_report_om_version(ReportHandle report, out ReportHandle omReport);
    [DllImport(Library)]
    internal static extern int rj_export_build(ReportHandle report, out IntPtr export);
    [DllImport(Library)]
    internal static extern int rj_export_release(IntPtr export);
}

}
