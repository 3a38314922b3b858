using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// One item of a report, or its root, named by its index. An Item reads the
/// report each time it is asked, so it shows the item as it is now; it stays
/// valid until the report is cleared.
/// </summary>
public sealed class Item : IEquatable<Item> {
    internal Item(Report report, int index) {
        Report = report;
        Index = index;
    }

    /// <summary>The report the item belongs to.</summary>
    public Report Report { get; private set; }

    /// <summary>0 .. Count - 1 in the order of adding; -1 for the root.</summary>
    public int Index { get; private set; }

    /// <summary>True for the report's root.</summary>
    public bool IsRoot {
        get { return Index == NativeMethods.RootIndex; }
    }

    private NativeRecord Read() {
        return Report.ReadRecord(Index);
    }

    /// <summary>The item's type (any value the library stored).</summary>
    public ItemType Type {
        get { return (ItemType)Read().m_Type; }
    }

    /// <summary>The item's status.</summary>
    public ItemStatus Status {
        get { return (ItemStatus)Read().m_Status; }
    }

    /// <summary>The item's saved state.</summary>
    public SavedState Saved {
        get { return (SavedState)Read().m_Saved; }
    }

    /// <summary>FATAL messages in the item's branch, as of the last refresh that covered it.</summary>
    public int ErrorCount {
        get { return Read().m_ErrorCount; }
    }

    /// <summary>WARNING messages in the item's branch, as of the last refresh that covered it.</summary>
    public int WarningCount {
        get { return Read().m_WarningCount; }
    }

    /// <summary>The whole description, decoded as UTF-8.</summary>
    public string Description {
        get { return Text.FromNative(GetDescriptionBytes()); }
    }

    /// <summary>The whole description as the library keeps it.</summary>
    /// <returns>The description's bytes, without a terminating NUL.</returns>
    public byte[] GetDescriptionBytes() {
        return Report.ReadDescription(Index);
    }

    /// <summary>
    /// When the item was added, in nanoseconds since the Unix epoch (for the
    /// root: when the report was made).
    /// </summary>
    public long BeginNanoseconds {
        get { return Report.ReadTimes(Index)[0]; }
    }

    /// <summary>
    /// When the item ended, in nanoseconds since the Unix epoch: at once for
    /// an item added without being opened and for a message, when the cursor
    /// left it for an opened one; -1 while it is open, and always for the root.
    /// </summary>
    public long EndNanoseconds {
        get { return Report.ReadTimes(Index)[1]; }
    }

    /// <summary>When the item was added, in UTC (to the tick).</summary>
    public DateTime Begin {
        get { return Times.FromNanoseconds(BeginNanoseconds); }
    }

    /// <summary>When the item ended, in UTC; null while it is open and for the root.</summary>
    public DateTime? End {
        get {
            long end = EndNanoseconds;
            return end == -1 ? (DateTime?)null : Times.FromNanoseconds(end);
        }
    }

    /// <summary>The item this one hangs below: the root for a top-level item, null for the root.</summary>
    public Item Parent {
        get { return IsRoot ? null : new Item(Report, Read().m_ParentIdx); }
    }

    /// <summary>
    /// The item's fields: named values beside its description, each a long,
    /// a double, a bool or a string. A copy of them as they are now.
    /// </summary>
    public IReadOnlyDictionary<string, object> Fields {
        get { return Report.ReadFields(Index); }
    }

    /// <summary>Sets field <paramref name="key"/> to an integer; a key set before keeps its place.</summary>
    /// <param name="key">The field's name.</param>
    /// <param name="value">Its value.</param>
    /// <returns>This item, to set the next field.</returns>
    public Item SetField(string key, long value) {
        Report.WriteField(Index, key, FieldValues.Of(value));
        return this;
    }

    /// <summary>Sets field <paramref name="key"/> to a real number.</summary>
    /// <param name="key">The field's name.</param>
    /// <param name="value">Its value.</param>
    /// <returns>This item, to set the next field.</returns>
    public Item SetField(string key, double value) {
        Report.WriteField(Index, key, FieldValues.Of(value));
        return this;
    }

    /// <summary>Sets field <paramref name="key"/> to a bool.</summary>
    /// <param name="key">The field's name.</param>
    /// <param name="value">Its value.</param>
    /// <returns>This item, to set the next field.</returns>
    public Item SetField(string key, bool value) {
        Report.WriteField(Index, key, FieldValues.Of(value));
        return this;
    }

    /// <summary>Sets field <paramref name="key"/> to a text (kept as UTF-8).</summary>
    /// <param name="key">The field's name.</param>
    /// <param name="value">Its value.</param>
    /// <returns>This item, to set the next field.</returns>
    public Item SetField(string key, string value) {
        byte[] bytes = Text.ToNative(value, "value");
        GCHandle pinned = GCHandle.Alloc(bytes, GCHandleType.Pinned);
        try {
            Report.WriteField(Index, key,
                              FieldValues.Of(pinned.AddrOfPinnedObject(), bytes.Length - 1));
        } finally {
            pinned.Free();
        }
        return this;
    }

    /// <summary>Whether another item is the same item of the same report.</summary>
    /// <param name="other">The other item.</param>
    /// <returns>True for the same report and index.</returns>
    public bool Equals(Item other) {
        return other != null && ReferenceEquals(other.Report, Report) && other.Index == Index;
    }

    /// <summary>Whether an object is the same item of the same report.</summary>
    /// <param name="obj">The object.</param>
    /// <returns>True for an Item of the same report and index.</returns>
    public override bool Equals(object obj) {
        return Equals(obj as Item);
    }

    /// <summary>A hash of the report and the index.</summary>
    /// <returns>The hash.</returns>
    public override int GetHashCode() {
        return Report.GetHashCode() * 31 + Index;
    }

    /// <summary>The index, type and description.</summary>
    /// <returns>For example "3 Model Front".</returns>
    public override string ToString() {
        return Index + " " + Type + " " + Description;
    }
}

}
