using System;
using System.Collections;
using System.Collections.Generic;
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

    /// <summary>The document.</summary>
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

/// <summary>One difference between two runs, for one object.</summary>
public sealed class Difference {
    internal Difference(NativeDifference d) {
        Kind = (DiffKind)d.kind;
        Regression = d.regression != 0;
        Path = Text.FromNative(Text.NativeString(d.path));
        Message = Text.FromNative(Text.NativeString(d.message));
        Count = d.count;
        BaseStatus = (ItemStatus)d.base_status;
        NewStatus = (ItemStatus)d.new_status;
        BaseNanoseconds = d.base_ns;
        NewNanoseconds = d.new_ns;
    }

    /// <summary>What changed.</summary>
    public DiffKind Kind { get; private set; }
    /// <summary>Whether something got worse.</summary>
    public bool Regression { get; private set; }
    /// <summary>The object's path of types and descriptions; "(report)" for the report.</summary>
    public string Path { get; private set; }
    /// <summary>For the message kinds, the message's text; "" otherwise.</summary>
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
            for (int i = 0; i < differences.Length; ++i) {
                NativeDifference d;
                Status.Check(NativeMethods.rj_diff_get(diff, new UIntPtr((uint)i), out d),
                             "rj_diff_get");
                differences[i] = new Difference(d);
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
