using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// A processing log: a tree of items below a root, with an open item (the
/// cursor) below which new items and messages go. A report enumerates its
/// items (not the root) in the order of adding.
/// </summary>
/// <remarks>
/// Calls on one report are serialised by a lock of its own. Dispose the
/// report to free it at once; its handle frees it otherwise. Bad calls throw
/// the standard exceptions: <see cref="ArgumentNullException"/> and
/// <see cref="ArgumentException"/> for a missing or unusable argument,
/// <see cref="ArgumentOutOfRangeException"/> for an index that names no
/// item, <see cref="OutOfMemoryException"/>, <see cref="ObjectDisposedException"/>
/// after <see cref="Dispose"/>, and <see cref="RunJournalException"/> for
/// anything else the library reports.
/// </remarks>
public sealed class Report : IDisposable, IReadOnlyList<Item> {
    private readonly ReportHandle handle;
    private readonly object sync = new object();
    private static long made;
    private readonly long serial = System.Threading.Interlocked.Increment(ref made);

    /// <summary>Makes an empty report.</summary>
    /// <param name="description">The root's description.</param>
    public Report(string description) {
        byte[] descr = Text.ToNative(description, "description");
        ReportHandle made;
        Status.Check(NativeMethods.rj_report_create(descr, out made), "rj_report_create");
        handle = made;
    }

    // What load found, as the headers of the JSON and OTLP forms carry it.
    private readonly NativeLoadInfo? nativeLoadInfo;

    private Report(ReportHandle handle, NativeLoadInfo? loadInfo = null) {
        this.handle = handle;
        nativeLoadInfo = loadInfo;
        LoadInfo = loadInfo.HasValue ? new JournalLoadInfo(loadInfo.Value) : null;
    }

    /// <summary>
    /// Rebuilds a report from its journal: the same items with every field,
    /// their times, the counts and the cursor. The file may be one that
    /// another process is still writing.
    /// </summary>
    /// <param name="path">The journal.</param>
    /// <param name="salvage">Read a journal damaged in the middle up to the damage.</param>
    /// <returns>The report; <see cref="LoadInfo"/> says what was found.</returns>
    /// <exception cref="FileNotFoundException">The file does not exist.</exception>
    /// <exception cref="JournalFormatException">The file is not a journal, too new, or damaged.</exception>
    /// <exception cref="IOException">The file cannot be read.</exception>
    public static Report Load(string path, bool salvage = false) {
        byte[] native = Journal.PathToNative(path);
        var info = new NativeLoadInfo { salvage = salvage ? 1 : 0, damaged_offset = -1 };
        ReportHandle loaded;
        int status = NativeMethods.rj_journal_load(native, ref info, out loaded);
        if (status == (int)StatusCode.IOError)
            throw Journal.ReadError(path);
        if (status == (int)StatusCode.BadJournal)
            throw new JournalFormatException(path, info.damaged_offset);
        Status.Check(status, "rj_journal_load");
        return new Report(loaded, info);
    }

    /// <summary>What <see cref="Load"/> found; null for a report made otherwise.</summary>
    public JournalLoadInfo LoadInfo { get; private set; }

    /// <summary>Ends the report's hook, if any, and frees the report.</summary>
    public void Dispose() {
        lock (sync)
            handle.Dispose();
    }

    private ReportHandle Live {
        get {
            if (handle.IsClosed)
                throw new ObjectDisposedException("Report");
            return handle;
        }
    }

    private int IndexOf(Item item, string paramName) {
        if (item == null)
            return NativeMethods.RootIndex;
        if (!ReferenceEquals(item.Report, this))
            throw new ArgumentException("the item belongs to another report", paramName);
        return item.Index;
    }

    internal NativeRecord ReadRecord(int index) {
        lock (sync) {
            NativeRecord record;
            Status.Check(NativeMethods.rj_report_get_record(Live, index, out record),
                         "rj_report_get_record");
            return record;
        }
    }

    internal long[] ReadTimes(int index) {
        lock (sync) {
            long begin, end;
            Status.Check(NativeMethods.rj_item_times(Live, index, out begin, out end),
                         "rj_item_times");
            return new[] { begin, end };
        }
    }

    internal void WriteField(int index, string key, NativeFieldValue value) {
        byte[] native = Text.ToNative(key, "key");
        lock (sync)
            Status.Check(NativeMethods.rj_item_set_field(Live, index, native, ref value),
                         "rj_item_set_field");
    }

    internal IReadOnlyDictionary<string, object> ReadFields(int index) {
        lock (sync) {
            IntPtr fields;
            Status.Check(NativeMethods.rj_item_fields(Live, index, out fields), "rj_item_fields");
            try {
                return FieldValues.Read(fields);
            } finally {
                NativeMethods.rj_fields_release(fields);
            }
        }
    }

    internal delegate int SizedCall(byte[] buffer, UIntPtr bufferSize, out UIntPtr size);

    // A call that fills a caller's buffer: first for the size, then with a
    // buffer of that size. The result without its terminating NUL.
    private byte[] ReadSized(SizedCall call, string function) {
        lock (sync) {
            UIntPtr size;
            int status = call(null, UIntPtr.Zero, out size);
            if (status != (int)StatusCode.BufferTooShort)
                Status.Check(status, function);
            byte[] buffer = new byte[(long)size.ToUInt64()];
            Status.Check(call(buffer, size, out size), function);
            Array.Resize(ref buffer, buffer.Length - 1);
            return buffer;
        }
    }

    internal byte[] ReadDescription(int index) {
        ReportHandle live = Live;
        return ReadSized(
            (byte[] buffer, UIntPtr bufferSize, out UIntPtr size) =>
                NativeMethods.rj_report_get_descr(live, index, buffer, bufferSize, out size),
            "rj_report_get_descr");
    }

    // ---- the items

    /// <summary>The number of items, the root not counted.</summary>
    public int Count {
        get {
            lock (sync) {
                int count;
                Status.Check(NativeMethods.rj_report_item_count(Live, out count),
                             "rj_report_item_count");
                return count;
            }
        }
    }

    /// <summary>The item with an index.</summary>
    /// <param name="index">0 .. Count - 1.</param>
    /// <exception cref="ArgumentOutOfRangeException">No item has the index.</exception>
    public Item this[int index] {
        get {
            if (index < 0 || index >= Count)
                throw new ArgumentOutOfRangeException("index", index,
                                                      "the report has " + Count + " items");
            return new Item(this, index);
        }
    }

    /// <summary>The report's root.</summary>
    public Item Root {
        get { return new Item(this, NativeMethods.RootIndex); }
    }

    /// <summary>The open item; the root when nothing is open.</summary>
    public Item Current {
        get {
            lock (sync) {
                int index;
                Status.Check(NativeMethods.rj_report_current_index(Live, out index),
                             "rj_report_current_index");
                return new Item(this, index);
            }
        }
    }

    /// <summary>The items in the order of adding, the root not included.</summary>
    /// <returns>An enumerator over the items.</returns>
    public IEnumerator<Item> GetEnumerator() {
        int count = Count;
        for (int i = 0; i < count; ++i)
            yield return new Item(this, i);
    }

    IEnumerator IEnumerable.GetEnumerator() {
        return GetEnumerator();
    }

    /// <summary>
    /// Adds an item without opening it. An object name (Model, Style, Piece,
    /// RuleTable, NotchTable, Marker, DigitizeData) longer than 20 bytes is
    /// shortened instead, opened below the open item, and a WARNING names
    /// both forms.
    /// </summary>
    /// <param name="description">The description.</param>
    /// <param name="type">The type.</param>
    /// <param name="status">The status.</param>
    /// <param name="saved">The saved state.</param>
    /// <param name="parent">The parent; null for the open item.</param>
    /// <returns>The new item.</returns>
    public Item AddItem(string description, ItemType type, ItemStatus status = ItemStatus.Info,
                        SavedState saved = SavedState.None, Item parent = null) {
        byte[] descr = Text.ToNative(description, "description");
        lock (sync) {
            int parentIndex = parent == null ? Current.Index : IndexOf(parent, "parent");
            int index;
            Status.Check(NativeMethods.rj_report_add_item(Live, parentIndex, descr, (int)type,
                                                          (int)status, (int)saved, out index),
                         "rj_report_add_item");
            return new Item(this, index);
        }
    }

    /// <summary>Adds an item below the open item and opens it.</summary>
    /// <param name="description">The description.</param>
    /// <param name="type">The type.</param>
    /// <param name="status">The status.</param>
    /// <param name="saved">The saved state.</param>
    /// <returns>The new item.</returns>
    public Item OpenItem(string description, ItemType type, ItemStatus status = ItemStatus.Info,
                         SavedState saved = SavedState.None) {
        byte[] descr = Text.ToNative(description, "description");
        lock (sync) {
            int index;
            Status.Check(NativeMethods.rj_report_open_item(Live, descr, (int)type, (int)status,
                                                           (int)saved, out index),
                         "rj_report_open_item");
            return new Item(this, index);
        }
    }

    /// <summary>Closes the open item: its parent becomes the open item.</summary>
    /// <returns>False when nothing was open.</returns>
    public bool CloseItem() {
        lock (sync) {
            int closed;
            Status.Check(NativeMethods.rj_report_close_item(Live, out closed),
                         "rj_report_close_item");
            return closed != 0;
        }
    }

    /// <summary>
    /// Opens an item for a <c>using</c> block: disposing the scope closes the
    /// item and whatever is still open below it.
    /// </summary>
    /// <param name="description">The description.</param>
    /// <param name="type">The type.</param>
    /// <param name="status">The status.</param>
    /// <param name="saved">The saved state.</param>
    /// <returns>The scope; its <see cref="ItemScope.Item"/> is the opened item.</returns>
    public ItemScope OpenScope(string description, ItemType type,
                               ItemStatus status = ItemStatus.Info,
                               SavedState saved = SavedState.None) {
        return new ItemScope(OpenItem(description, type, status, saved));
    }

    internal void CloseBranch(Item top) {
        lock (sync) {
            if (handle.IsClosed)
                return;
            while (InBranch(Current, top))
                CloseItem();
        }
    }

    private static bool InBranch(Item item, Item top) {
        for (; item != null; item = item.Parent)
            if (item.Equals(top))
                return true;
        return false;
    }

    /// <summary>
    /// Removes every item and closes everything; the root's description,
    /// type, status and saved state, and the hook, stay.
    /// </summary>
    public void Clear() {
        lock (sync)
            Status.Check(NativeMethods.rj_report_clear(Live), "rj_report_clear");
    }

    // ---- messages

    /// <summary>
    /// An INFO message below the nearest item of a type on the open path
    /// (Unknown: the nearest that is not a message), or below a new empty
    /// item of that type when the path has none.
    /// </summary>
    /// <param name="text">The message.</param>
    /// <param name="type">The type of item it concerns.</param>
    public void Info(string text, ItemType type = ItemType.Unknown) {
        AddMessage(NativeMethods.rj_report_info, "rj_report_info", text, type);
    }

    /// <summary>A WARNING message, placed as <see cref="Info"/> places it.</summary>
    /// <param name="text">The message.</param>
    /// <param name="type">The type of item it concerns.</param>
    public void Warning(string text, ItemType type = ItemType.Unknown) {
        AddMessage(NativeMethods.rj_report_warning, "rj_report_warning", text, type);
    }

    /// <summary>A FATAL message, placed as <see cref="Info"/> places it.</summary>
    /// <param name="text">The message.</param>
    /// <param name="type">The type of item it concerns.</param>
    public void Error(string text, ItemType type = ItemType.Unknown) {
        AddMessage(NativeMethods.rj_report_error, "rj_report_error", text, type);
    }

    private void AddMessage(Func<ReportHandle, byte[], int, int> call, string function,
                            string text, ItemType type) {
        byte[] native = Text.ToNative(text, "text");
        lock (sync)
            Status.Check(call(Live, native, (int)type), function);
    }

    // ---- reading

    /// <summary>
    /// Rolls up a branch: totals its FATAL and WARNING messages into every
    /// item's counts and lifts each status to the worst below it.
    /// </summary>
    /// <param name="item">The top of the branch; null for the root.</param>
    public void Refresh(Item item = null) {
        int index = IndexOf(item, "item");
        lock (sync)
            Status.Check(NativeMethods.rj_report_refresh(Live, index), "rj_report_refresh");
    }

    /// <summary>The indented text form of a branch, as bytes.</summary>
    /// <param name="item">The top of the branch; null for the whole report.</param>
    /// <param name="minStatus">Items below this status are left out with their branches.</param>
    /// <param name="depth">The indentation of the top item, in steps of 4 blanks.</param>
    /// <returns>The text, every line ending in a line feed.</returns>
    public byte[] GetTextFormBytes(Item item = null, ItemStatus minStatus = ItemStatus.Info,
                                   int depth = 0) {
        int index = IndexOf(item, "item");
        // In one call, so that companion messages arriving on a hooked report
        // cannot change its length between asking and filling.
        IntPtr text;
        UIntPtr length;
        lock (sync)
            Status.Check(NativeMethods.rj_report_text_form_alloc(Live, index, (int)minStatus,
                                                                 depth, out text, out length),
                         "rj_report_text_form_alloc");
        try {
            // A text form holds at most int.MaxValue bytes.
            var bytes = new byte[checked((int)length.ToUInt64())];
            Marshal.Copy(text, bytes, 0, bytes.Length);
            return bytes;
        } finally {
            NativeMethods.rj_text_free(text);
        }
    }

    /// <summary>The indented text form of a branch.</summary>
    /// <param name="item">The top of the branch; null for the whole report.</param>
    /// <param name="minStatus">Items below this status are left out with their branches.</param>
    /// <param name="depth">The indentation of the top item, in steps of 4 blanks.</param>
    /// <returns>The text, decoded as UTF-8.</returns>
    public string TextForm(Item item = null, ItemStatus minStatus = ItemStatus.Info,
                           int depth = 0) {
        return Text.FromNative(GetTextFormBytes(item, minStatus, depth));
    }

    /// <summary>
    /// The OM version: a new report of the objects ranked by OM level,
    /// repeated objects merged. Not rolled up: refresh it for the counts.
    /// </summary>
    /// <returns>The new report; dispose it too.</returns>
    public Report OMVersion() {
        lock (sync) {
            ReportHandle om;
            Status.Check(NativeMethods.rj_report_om_version(Live, out om),
                         "rj_report_om_version");
            return new Report(om);
        }
    }

    /// <summary>The export for managed callers: the OM version, rolled up, as records.</summary>
    /// <returns>An independent copy.</returns>
    public Records Export() {
        lock (sync)
            return new Records(Live);
    }

    // ---- the exchange formats

    /// <summary>
    /// The report in one of the exchange formats, as the library streams it.
    /// A report from <see cref="Load"/> carries what was found in its journal
    /// into the JSON and OTLP headers.
    /// </summary>
    /// <param name="format">The format.</param>
    /// <returns>The document's bytes (UTF-8).</returns>
    public byte[] GetExportBytes(ExportFormat format) {
        int code = FormatCode(format);
        lock (sync) {
            ReportHandle live = Live;
            return MemoryStreams.Written(stream => {
                if (!nativeLoadInfo.HasValue)
                    return NativeMethods.rj_report_write_plain(live, code, IntPtr.Zero, stream);
                NativeLoadInfo info = nativeLoadInfo.Value;
                return NativeMethods.rj_report_write(live, code, ref info, stream);
            }, "rj_report_write");
        }
    }

    /// <summary>The report as one JSON document, read back by <see cref="ReadJson"/>.</summary>
    /// <returns>The document.</returns>
    public string ToJson() {
        return Text.FromNative(GetExportBytes(ExportFormat.Json));
    }

    /// <summary>The report as JUnit XML.</summary>
    /// <returns>The document.</returns>
    public string ToJUnit() {
        return Text.FromNative(GetExportBytes(ExportFormat.JUnit));
    }

    /// <summary>The report as OTLP/JSON, one export request per line.</summary>
    /// <returns>The lines.</returns>
    public string ToOtlp() {
        return Text.FromNative(GetExportBytes(ExportFormat.Otlp));
    }

    /// <summary>The report as trace events.</summary>
    /// <returns>The document.</returns>
    public string ToTrace() {
        return Text.FromNative(GetExportBytes(ExportFormat.Trace));
    }

    /// <summary>Writes the report in an exchange format into a file, created or replaced.</summary>
    /// <param name="path">The file.</param>
    /// <param name="format">The format.</param>
    /// <exception cref="IOException">The file cannot be written (or a more particular exception for it).</exception>
    public void WriteFile(string path, ExportFormat format = ExportFormat.Json) {
        int code = FormatCode(format);
        byte[] native = Journal.PathToNative(path);
        int status;
        lock (sync) {
            if (nativeLoadInfo.HasValue) {
                NativeLoadInfo info = nativeLoadInfo.Value;
                status = NativeMethods.rj_report_write_path(Live, code, ref info, native);
            } else {
                status = NativeMethods.rj_report_write_path_plain(Live, code, IntPtr.Zero, native);
            }
        }
        if (status == (int)StatusCode.IOError)
            throw Journal.WriteError(path);
        Status.Check(status, "rj_report_write_path");
    }

    private static int FormatCode(ExportFormat format) {
        if (!Enum.IsDefined(typeof(ExportFormat), format))
            throw new ArgumentOutOfRangeException("format", format, "no such format");
        return (int)format;
    }

    /// <summary>
    /// Rebuilds a report from the JSON form that <see cref="ToJson"/> or
    /// <see cref="WriteFile"/> gave: the same items with every field, their
    /// times, the counts and the cursor.
    /// </summary>
    /// <param name="path">The document.</param>
    /// <returns>The report; its <see cref="LoadInfo"/> holds the journal fields of the document's header, or null.</returns>
    /// <exception cref="DocumentFormatException">The file is not a report in JSON form.</exception>
    /// <exception cref="FileNotFoundException">The file does not exist.</exception>
    public static Report ReadJson(string path) {
        byte[] native = Journal.PathToNative(path);
        var info = new NativeLoadInfo { damaged_offset = -1 };
        ReportHandle read;
        int status = NativeMethods.rj_report_read_json(native, ref info, out read);
        if (status == (int)StatusCode.IOError)
            throw Journal.ReadError(path);
        if (status == (int)StatusCode.BadDocument)
            throw new DocumentFormatException(path);
        Status.Check(status, "rj_report_read_json");
        bool fromJournal = info.format_version != 0 || info.records != 0;
        return new Report(read, fromJournal ? info : (NativeLoadInfo?)null);
    }

    /// <summary>
    /// The differences from a base run to a new one. Objects are matched by
    /// their path of types and descriptions (ASCII case folded).
    /// </summary>
    /// <param name="baseRun">The base run.</param>
    /// <param name="newRun">The new run.</param>
    /// <param name="slowerPercent">When given, objects whose duration changed beyond this many percent are reported too.</param>
    /// <param name="minDurationNanoseconds">Objects shorter than this in both runs are not
    /// timed; null for the library's default (1 ms, as for <c>rj diff</c>).</param>
    /// <returns>The differences; dispose them.</returns>
    public static RunDiff Diff(Report baseRun, Report newRun, double? slowerPercent = null,
                               long? minDurationNanoseconds = null) {
        return Diff(baseRun, newRun, new Dictionary<string, string>(), slowerPercent,
                    minDurationNanoseconds);
    }

    /// <summary>
    /// The differences from a base run to a new one, with thresholds for
    /// numeric fields as <c>rj diff --field</c> takes them. A changed field
    /// of a matched object is a <see cref="DiffKind.FieldChanged"/>; one with
    /// a threshold is left out within it and is a regression beyond it.
    /// </summary>
    /// <param name="baseRun">The base run.</param>
    /// <param name="newRun">The new run.</param>
    /// <param name="fieldThresholds">Per key: "+20%" (grown by more than 20 percent got
    /// worse), "-20%" (shrunk by more) or "20%" (either way).</param>
    /// <param name="slowerPercent">When given, objects whose duration changed beyond this many percent are reported too.</param>
    /// <param name="minDurationNanoseconds">Objects shorter than this in both runs are not
    /// timed; null for the library's default (1 ms, as for <c>rj diff</c>).</param>
    /// <returns>The differences; dispose them.</returns>
    /// <exception cref="ArgumentException">A threshold of another form.</exception>
    public static RunDiff Diff(Report baseRun, Report newRun,
                               IReadOnlyDictionary<string, string> fieldThresholds,
                               double? slowerPercent = null, long? minDurationNanoseconds = null) {
        if (baseRun == null)
            throw new ArgumentNullException("baseRun");
        if (newRun == null)
            throw new ArgumentNullException("newRun");
        if (fieldThresholds == null)
            throw new ArgumentNullException("fieldThresholds");
        if (slowerPercent.HasValue && !(slowerPercent.Value >= 0))
            throw new ArgumentOutOfRangeException("slowerPercent", slowerPercent,
                                                  "must be 0 or more");
        NativeDiffOptions options;
        Status.Check(NativeMethods.rj_diff_default_options(out options),
                     "rj_diff_default_options");
        if (slowerPercent.HasValue)
            options.slower_percent = slowerPercent.Value;
        if (minDurationNanoseconds.HasValue)
            options.min_duration_ns = minDurationNanoseconds.Value;
        var specs = new List<string>();
        foreach (KeyValuePair<string, string> threshold in fieldThresholds)
            specs.Add(threshold.Key + ":" + threshold.Value);
        using (var thresholds = new NativeStrings(specs, "fieldThresholds")) {
            // Both locks, always in the order of making, so that two diffs of the
            // same pair the other way round cannot wait on each other.
            Report first = baseRun.serial <= newRun.serial ? baseRun : newRun;
            Report second = ReferenceEquals(first, baseRun) ? newRun : baseRun;
            IntPtr diff;
            int status;
            lock (first.sync)
                lock (second.sync)
                    status = NativeMethods.rj_diff_reports_with_fields(
                        baseRun.Live, newRun.Live, ref options, thresholds.Pointers,
                        new UIntPtr((uint)specs.Count), out diff);
            if (status == (int)StatusCode.BadArgument && specs.Count > 0)
                throw new ArgumentException("a field threshold is KEY:+PCT%, KEY:-PCT% or " +
                                            "KEY:PCT% (as gap_mm: \"+20%\"); one of these is not: " +
                                            string.Join(", ", specs), "fieldThresholds");
            Status.Check(status, "rj_diff_reports_with_fields");
            return new RunDiff(diff);
        }
    }

    // ---- the journal

    /// <summary>
    /// Keeps the report in a new file from now on: writes it as it stands,
    /// then every change before the call that makes it returns, so that the
    /// file survives the process being killed. A journal already kept is
    /// stopped first.
    /// </summary>
    /// <param name="path">The file to create; it must not exist.</param>
    /// <exception cref="IOException">The file exists or cannot be created; the message names the path.</exception>
    /// <exception cref="DirectoryNotFoundException">Its folder does not exist.</exception>
    /// <exception cref="UnauthorizedAccessException">The folder may not be written.</exception>
    public void StartJournal(string path) {
        byte[] native = Journal.PathToNative(path);
        lock (sync) {
            int errno;
            int status = NativeMethods.rj_report_start_journal(Live, native, out errno);
            if (status == (int)StatusCode.IOError)
                throw Journal.CreateError(errno, path);
            Status.Check(status, "rj_report_start_journal");
        }
    }

    /// <summary>
    /// Writes the end mark and closes the journal; <see cref="Dispose"/> does
    /// the same. A report without a journal is left alone.
    /// </summary>
    public void StopJournal() {
        lock (sync)
            Status.Check(NativeMethods.rj_report_stop_journal(Live), "rj_report_stop_journal");
    }

    /// <summary>
    /// Puts everything recorded so far on stable storage, so that it survives
    /// a crash of the machine as well.
    /// </summary>
    public void SyncJournal() {
        lock (sync)
            Status.Check(NativeMethods.rj_report_sync_journal(Live), "rj_report_sync_journal");
    }

    /// <summary>
    /// Why the journal stopped by itself, if it did (a full disk, a file too
    /// large): a failed write never fails a logging call; the report goes on
    /// in memory and the file keeps every record before the failure. Null
    /// when nothing went wrong.
    /// </summary>
    public IOException JournalError {
        get {
            lock (sync) {
                int errno;
                Status.Check(NativeMethods.rj_report_journal_error(Live, out errno),
                             "rj_report_journal_error");
                return errno == 0 ? null : new IOException("the journal stopped: " +
                                                           Journal.ErrorText(errno));
            }
        }
    }

    // ---- the companion library

    /// <summary>
    /// Starts listening to the companion library: its warnings and errors
    /// become WARNING and FATAL messages below the open item.
    /// </summary>
    public void HookTessel() {
        lock (sync)
            Status.Check(NativeMethods.rj_report_hook_tessel(Live), "rj_report_hook_tessel");
    }

    /// <summary>Stops listening to the companion library.</summary>
    public void UnhookTessel() {
        lock (sync)
            Status.Check(NativeMethods.rj_report_unhook_tessel(Live), "rj_report_unhook_tessel");
    }
}

/// <summary>An item opened for a <c>using</c> block by <see cref="Report.OpenScope"/>.</summary>
public sealed class ItemScope : IDisposable {
    internal ItemScope(Item item) {
        Item = item;
    }

    /// <summary>The opened item.</summary>
    public Item Item { get; private set; }

    /// <summary>Closes the item and whatever is still open below it.</summary>
    public void Dispose() {
        Item.Report.CloseBranch(Item);
    }
}

}
