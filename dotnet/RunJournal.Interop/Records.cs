using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// One record of the export for managed callers: an item of the OM version,
/// rolled up, as the fixed-layout record holds it.
/// </summary>
public sealed class Record {
    private readonly byte[] descriptionBytes;

    internal Record(NativeRecord record) {
        Type = (ItemType)record.m_Type;
        Index = record.m_Idx;
        ParentIndex = record.m_ParentIdx;
        Status = (ItemStatus)record.m_Status;
        Saved = (SavedState)record.m_Saved;
        ErrorCount = record.m_ErrorCount;
        WarningCount = record.m_WarningCount;
        descriptionBytes = Text.FieldBytes(record.m_Descr);
    }

    /// <summary>The item's type (any value the library stored).</summary>
    public ItemType Type { get; private set; }
    /// <summary>The item's index in the OM version; -1 for the root.</summary>
    public int Index { get; private set; }
    /// <summary>The parent's index; -1 for top-level items and the root.</summary>
    public int ParentIndex { get; private set; }
    /// <summary>The item's status after the roll-up.</summary>
    public ItemStatus Status { get; private set; }
    /// <summary>The item's saved state.</summary>
    public SavedState Saved { get; private set; }
    /// <summary>FATAL messages in the item's branch.</summary>
    public int ErrorCount { get; private set; }
    /// <summary>WARNING messages in the item's branch.</summary>
    public int WarningCount { get; private set; }

    /// <summary>The description as the record holds it: at most 256 bytes.</summary>
    /// <returns>A copy of the bytes.</returns>
    public byte[] GetDescriptionBytes() {
        return (byte[])descriptionBytes.Clone();
    }

    /// <summary>The description, decoded as UTF-8.</summary>
    public string Description {
        get { return Text.FromNative(descriptionBytes); }
    }

    /// <summary>The record's fields, tab-separated.</summary>
    /// <returns>Type, index, parent, status, saved, counts and description as numbers and text.</returns>
    public override string ToString() {
        return string.Join("\t", (int)Type, Index, ParentIndex, (int)Status, (int)Saved,
                           ErrorCount, WarningCount, Description);
    }
}

/// <summary>
/// The export of a report for managed callers: its OM version, rolled up, as
/// records. Position 0 holds the root, position k + 1 the item with index k,
/// so a record's parent stands at <c>ParentIndex + 1</c>. An independent copy:
/// later changes to the report do not reach it.
/// </summary>
public sealed class Records : IReadOnlyList<Record> {
    private readonly Record[] records;

    internal Records(ReportHandle report) {
        IntPtr export;
        Status.Check(NativeMethods.rj_export_build(report, out export), "rj_export_build");
        try {
            NativeExport native = Marshal.PtrToStructure<NativeExport>(export);
            Success = native.m_Success != 0;
            int size = Marshal.SizeOf(typeof(NativeRecord));
            records = new Record[native.m_ItemCount];
            for (int i = 0; i < records.Length; ++i)
                records[i] = new Record(Marshal.PtrToStructure<NativeRecord>(
                    new IntPtr(native.m_pItems.ToInt64() + (long)i * size)));
        } finally {
            NativeMethods.rj_export_release(export);
        }
    }

    /// <summary>True when nothing in the OM version is worse than INFO.</summary>
    public bool Success { get; private set; }

    /// <summary>The number of records, the root's included.</summary>
    public int Count {
        get { return records.Length; }
    }

    /// <summary>The record at a position.</summary>
    /// <param name="position">0 for the root, k + 1 for the item with index k.</param>
    public Record this[int position] {
        get { return records[position]; }
    }

    /// <summary>The root's record.</summary>
    public Record Root {
        get { return records[0]; }
    }

    /// <summary>The record of a record's parent.</summary>
    /// <param name="record">A record of this export.</param>
    /// <returns>The parent's record; null for the root's.</returns>
    public Record Parent(Record record) {
        if (record == null)
            throw new ArgumentNullException("record");
        return record.Index == NativeMethods.RootIndex ? null : records[record.ParentIndex + 1];
    }

    /// <summary>The records in order, the root first.</summary>
    /// <returns>An enumerator over the records.</returns>
    public IEnumerator<Record> GetEnumerator() {
        return ((IEnumerable<Record>)records).GetEnumerator();
    }

    IEnumerator IEnumerable.GetEnumerator() {
        return GetEnumerator();
    }
}

}
