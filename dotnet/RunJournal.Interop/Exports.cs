using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>A document that is not a report in JSON form.</summary>
public class DocumentFormatException : IOException {
    /// <summary>Makes the exception for a document.</summary>
    /// <param name="path">The document.</param>
    public DocumentFormatException(string path) : base(path + ": not a report in JSON form") {
        Path = path;
    }

    /// <summary>Makes the exception for a document that is not a report.</summary>
    public DocumentFormatException() : base("not a report in JSON form") {
    }

    /// <summary>Makes the exception with a message and its cause.</summary>
    /// <param name="message">What is wrong.</param>
    /// <param name="innerException">The cause.</param>
    public DocumentFormatException(string message, Exception innerException)
        : base(message, innerException) {
    }

    /// <summary>The document; null when the exception was made without one.</summary>
    public string Path { get; private set; }
}

// What the library writes to a FILE*, read back.
internal static class MemoryStreams {
    internal delegate int Writer(IntPtr stream);

    internal static byte[] Written(Writer write, string function) {
        IntPtr stream = NativeMethods.tmpfile();
        if (stream == IntPtr.Zero)
            throw new IOException(function + ": no temporary file for the output: " +
                                  Journal.ErrorText(Marshal.GetLastWin32Error()));
        try {
            Status.Check(write(stream), function);
            long size = NativeMethods.fflush(stream) == 0 ? NativeMethods.ftell(stream) : -1;
            if (size < 0)
                throw new IOException(function + ": the output could not be kept");
            var bytes = new byte[size];
            NativeMethods.rewind(stream);
            if (NativeMethods.fread(bytes, new UIntPtr(1), new UIntPtr((ulong)size), stream)
                    .ToUInt64() != (ulong)size)
                throw new IOException(function + ": the output could not be read back");
            return bytes;
        } finally {
            NativeMethods.fclose(stream);
        }
    }
}

/// <summary>One step of an object's path: an item's type and description.</summary>
public struct PathStep : IEquatable<PathStep> {
    /// <summary>Makes a step.</summary>
    /// <param name="type">The item's type.</param>
    /// <param name="description">The item's description.</param>
    public PathStep(ItemType type, string description) {
        Type = type;
        Description = description;
    }

    /// <summary>The item's type.</summary>
    public ItemType Type { get; private set; }
    /// <summary>The item's description, exactly, whatever it holds.</summary>
    public string Description { get; private set; }

    /// <summary>Whether two steps have the same type and description.</summary>
    /// <param name="other">The other step.</param>
    /// <returns>True when they are the same.</returns>
    public bool Equals(PathStep other) {
        return Type == other.Type && string.Equals(Description, other.Description);
    }

    /// <summary>Whether an object is the same step.</summary>
    /// <param name="obj">The object.</param>
    /// <returns>True when it is a step with the same type and description.</returns>
    public override bool Equals(object obj) {
        return obj is PathStep && Equals((PathStep)obj);
    }

    /// <summary>A hash of the type and description.</summary>
    /// <returns>The hash.</returns>
    public override int GetHashCode() {
        return ((int)Type * 397) ^ (Description == null ? 0 : Description.GetHashCode());
    }

    /// <summary>The step as the printed path shows it.</summary>
    /// <returns>For example "MODEL Front".</returns>
    public override string ToString() {
        string name = Marshal.PtrToStringAnsi(NativeMethods.rj_type_name((int)Type));
        return (name.Length > 0 ? name : ((int)Type).ToString(CultureInfo.InvariantCulture)) +
               " " + Description;
    }
}

/// <summary>
/// An object's path from the top, one <see cref="PathStep"/> an item. The
/// steps are exact whatever a description holds (" / " included); the
/// printed form joins them, as rj diff shows it. A path is its object's step
/// below the path of the object above it (<see cref="Parent"/>), which it
/// shares with every other path through that object, so a diff holds each
/// object once however deep the paths go.
/// </summary>
public sealed class DiffPath : IReadOnlyList<PathStep> {
    private readonly DiffPath parent;
    private readonly PathStep step;
    private readonly int count;

    // The report itself.
    internal DiffPath() {
    }

    internal DiffPath(DiffPath parent, PathStep step) {
        this.parent = parent;
        this.step = step;
        count = parent.count + 1;
    }

    /// <summary>The path of the object above; null for the report itself.</summary>
    public DiffPath Parent {
        get { return parent; }
    }

    /// <summary>The number of steps; 0 for the report itself.</summary>
    public int Count {
        get { return count; }
    }

    /// <summary>A step, from the top.</summary>
    /// <param name="index">0 .. Count - 1.</param>
    public PathStep this[int index] {
        get {
            if (index < 0 || index >= count)
                throw new IndexOutOfRangeException("step " + index + " of a path of " + count +
                                                   " steps");
            DiffPath path = this;
            for (int up = count - 1 - index; up > 0; --up)
                path = path.parent;
            return path.step;
        }
    }

    private PathStep[] Steps() {
        var steps = new PathStep[count];
        DiffPath path = this;
        for (int i = count - 1; i >= 0; --i, path = path.parent)
            steps[i] = path.step;
        return steps;
    }

    /// <summary>The steps from the top.</summary>
    /// <returns>An enumerator over the steps.</returns>
    public IEnumerator<PathStep> GetEnumerator() {
        return ((IEnumerable<PathStep>)Steps()).GetEnumerator();
    }

    System.Collections.IEnumerator System.Collections.IEnumerable.GetEnumerator() {
        return GetEnumerator();
    }

    /// <summary>The printed form, made now.</summary>
    /// <returns>For example "FILE batch1 / MODEL Front"; "(report)" for the report.</returns>
    public override string ToString() {
        return count == 0 ? "(report)" : string.Join(" / ", Steps());
    }
}

// The paths of one diff, each object's made once, when a difference first
// lies on it.
internal sealed class DiffPaths {
    // RJ_DIFF_REPORT_NODE, SIZE_MAX.
    private static readonly UIntPtr ReportNode =
        UIntPtr.Size == 8 ? new UIntPtr(ulong.MaxValue) : new UIntPtr(uint.MaxValue);
    private readonly IntPtr diff;
    private readonly DiffPath report = new DiffPath();
    private readonly Dictionary<ulong, DiffPath> paths = new Dictionary<ulong, DiffPath>();

    internal DiffPaths(IntPtr diff) {
        this.diff = diff;
    }

    // The path of `node`, with the paths above it made where they are not yet.
    internal DiffPath PathOf(UIntPtr node) {
        var missing = new List<KeyValuePair<ulong, PathStep>>();
        DiffPath path;
        while (node != ReportNode && !paths.TryGetValue(node.ToUInt64(), out path)) {
            UIntPtr parent, length;
            int type;
            IntPtr descr;
            Status.Check(NativeMethods.rj_diff_node(diff, node, out parent, IntPtr.Zero, out type,
                                                    out descr, out length),
                         "rj_diff_node");
            var bytes = new byte[(int)length.ToUInt64()];
            if (bytes.Length > 0)
                Marshal.Copy(descr, bytes, 0, bytes.Length);
            missing.Add(new KeyValuePair<ulong, PathStep>(
                node.ToUInt64(), new PathStep((ItemType)type, Text.FromNative(bytes))));
            node = parent;
        }
        path = node == ReportNode ? report : paths[node.ToUInt64()];
        for (int i = missing.Count - 1; i >= 0; --i) {
            path = new DiffPath(path, missing[i].Value);
            paths.Add(missing[i].Key, path);
        }
        return path;
    }
}

/// <summary>One difference between two runs, for one object.</summary>
public sealed class Difference {
    internal Difference(IntPtr diff, int index, NativeDifference d, DiffPath path) {
        Kind = (DiffKind)d.kind;
        Regression = d.regression != 0;
        Path = path;
        Message = Text.FromNative(Text.NativeString(d.message));
        Count = d.count;
        BaseStatus = (ItemStatus)d.base_status;
        NewStatus = (ItemStatus)d.new_status;
        BaseNanoseconds = d.base_ns;
        NewNanoseconds = d.new_ns;
        if (Kind != DiffKind.FieldChanged)
            return;
        Field = Message;
        NativeFieldValue baseValue, newValue;
        int hasBase, hasNew;
        Status.Check(NativeMethods.rj_diff_field_values(diff, new UIntPtr((uint)index),
                                                        out baseValue, out hasBase,
                                                        out newValue, out hasNew),
                     "rj_diff_field_values");
        BaseValue = hasBase != 0 ? FieldValues.FromNative(baseValue) : null;
        NewValue = hasNew != 0 ? FieldValues.FromNative(newValue) : null;
    }

    /// <summary>What changed.</summary>
    public DiffKind Kind { get; private set; }
    /// <summary>Whether something got worse.</summary>
    public bool Regression { get; private set; }
    /// <summary>
    /// The object's path of types and descriptions, one step an item from the
    /// top; empty for the report. Its <see cref="DiffPath.ToString"/> is the
    /// printed form, "(report)" for the report.
    /// </summary>
    public DiffPath Path { get; private set; }
    /// <summary>For the message kinds, the message's text; for <see cref="DiffKind.FieldChanged"/>, the field's key; "" otherwise.</summary>
    public string Message { get; private set; }
    /// <summary>For the message kinds, how many more or fewer.</summary>
    public int Count { get; private set; }
    /// <summary>For <see cref="DiffKind.StatusChanged"/>, the base run's status.</summary>
    public ItemStatus BaseStatus { get; private set; }
    /// <summary>For <see cref="DiffKind.StatusChanged"/>, the new run's status.</summary>
    public ItemStatus NewStatus { get; private set; }
    /// <summary>For <see cref="DiffKind.Slower"/> and <see cref="DiffKind.Faster"/>, the base run's duration; -1 otherwise.</summary>
    public long BaseNanoseconds { get; private set; }
    /// <summary>For <see cref="DiffKind.Slower"/> and <see cref="DiffKind.Faster"/>, the new run's duration; -1 otherwise.</summary>
    public long NewNanoseconds { get; private set; }
    /// <summary>For <see cref="DiffKind.FieldChanged"/>, the field's key; null otherwise.</summary>
    public string Field { get; private set; }
    /// <summary>For <see cref="DiffKind.FieldChanged"/>, the field's value in the base run (a long, double, bool or string); null where that run's object does not have it.</summary>
    public object BaseValue { get; private set; }
    /// <summary>For <see cref="DiffKind.FieldChanged"/>, the field's value in the new run; null where that run's object does not have it.</summary>
    public object NewValue { get; private set; }

    /// <summary>The path, the kind and the message.</summary>
    /// <returns>For example "FILE batch1 / MODEL Front NewFatal Rule table not found".</returns>
    public override string ToString() {
        return Path + " " + Kind + (Message.Length > 0 ? " " + Message : "");
    }
}

/// <summary>
/// The differences from a base run to a new one, ordered by object path, then
/// kind, then text. Dispose it to free the library's copy at once.
/// </summary>
public sealed class RunDiff : IReadOnlyList<Difference>, IDisposable {
    private IntPtr diff;
    private readonly Difference[] differences;

    internal RunDiff(IntPtr diff) {
        this.diff = diff;
        try {
            UIntPtr count, regressions;
            Status.Check(NativeMethods.rj_diff_count(diff, out count, out regressions),
                         "rj_diff_count");
            Regressions = (int)regressions.ToUInt64();
            differences = new Difference[(int)count.ToUInt64()];
            var paths = new DiffPaths(diff);
            for (int i = 0; i < differences.Length; ++i) {
                NativeDifference d;
                UIntPtr node;
                Status.Check(NativeMethods.rj_diff_get_linked(diff, new UIntPtr((uint)i), out d,
                                                              out node),
                             "rj_diff_get_linked");
                differences[i] = new Difference(diff, i, d, paths.PathOf(node));
            }
        } catch {
            Dispose();
            throw;
        }
    }

    /// <summary>Frees the differences when the object is collected undisposed.</summary>
    ~RunDiff() {
        Release();
    }

    /// <summary>Frees the library's copy of the differences.</summary>
    public void Dispose() {
        Release();
        GC.SuppressFinalize(this);
    }

    private void Release() {
        IntPtr owned = System.Threading.Interlocked.Exchange(ref diff, IntPtr.Zero);
        NativeMethods.rj_diff_release(owned);
    }

    /// <summary>How many of the differences are regressions.</summary>
    public int Regressions { get; private set; }

    /// <summary>The number of differences.</summary>
    public int Count {
        get { return differences.Length; }
    }

    /// <summary>A difference.</summary>
    /// <param name="index">0 .. Count - 1.</param>
    public Difference this[int index] {
        get { return differences[index]; }
    }

    /// <summary>The differences in order.</summary>
    /// <returns>An enumerator over the differences.</returns>
    public IEnumerator<Difference> GetEnumerator() {
        return ((IEnumerable<Difference>)differences).GetEnumerator();
    }

    IEnumerator IEnumerable.GetEnumerator() {
        return GetEnumerator();
    }

    /// <summary>
    /// The differences as text grouped by object path, or as a JSON document.
    /// </summary>
    /// <param name="json">A JSON document instead of text.</param>
    /// <param name="regressionsOnly">Only what got worse.</param>
    /// <param name="colour">ANSI colours in the text.</param>
    /// <returns>The text.</returns>
    public string ToText(bool json = false, bool regressionsOnly = false, bool colour = false) {
        if (diff == IntPtr.Zero)
            throw new ObjectDisposedException("RunDiff");
        IntPtr owned = diff;
        return Text.FromNative(MemoryStreams.Written(
            stream => NativeMethods.rj_diff_write(owned, json ? 1 : 0, regressionsOnly ? 1 : 0,
                                                  colour ? 1 : 0, stream),
            "rj_diff_write"));
    }
}

}
