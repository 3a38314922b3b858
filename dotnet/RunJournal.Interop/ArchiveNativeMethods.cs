// The run archive's C interface (capi/runjournal_archive.h) as P/Invoke
// declarations. It lives in a library of its own, librunjournal_archive,
// which brings SQLite and libcurl: a host that only logs never loads it.
using System;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

internal static class ArchiveNativeMethods {
    // Mapped to librunjournal_archive.so.1 by RunJournal.Interop.dll.config.
    private const string Library = "runjournal_archive";

    [DllImport(Library)]
    internal static extern int rj_archive_open(byte[] address, out ArchiveHandle archive,
                                               byte[] error, UIntPtr errorSize);
    [DllImport(Library)]
    internal static extern int rj_archive_close(IntPtr archive);
    [DllImport(Library)]
    internal static extern IntPtr rj_archive_error(ArchiveHandle archive);
    [DllImport(Library)]
    internal static extern int rj_archive_add(ArchiveHandle archive, IntPtr[] paths,
                                              UIntPtr count, byte[] host, byte[] job,
                                              out UIntPtr added, out UIntPtr unchanged,
                                              out UIntPtr failed);
    [DllImport(Library)]
    internal static extern int rj_archive_query(ArchiveHandle archive, byte[] query,
                                                long sinceNs, byte[] host, byte[] job,
                                                long limit, out IntPtr json);
    [DllImport(Library)]
    internal static extern int rj_archive_query_fields(ArchiveHandle archive, byte[] key,
                                                       long sinceNs, byte[] host, byte[] job,
                                                       long limit, out IntPtr json);
    [DllImport(Library)]
    internal static extern void rj_archive_free(IntPtr text);
}

/// <summary>
/// The C interface's archive handle: releasing it closes the archive, once,
/// even when the <see cref="Archive"/> that owns it is never disposed.
/// </summary>
internal sealed class ArchiveHandle : SafeHandle {
    private ArchiveHandle() : base(IntPtr.Zero, true) {}

    /// <summary>True while the handle names no archive.</summary>
    public override bool IsInvalid {
        get { return handle == IntPtr.Zero; }
    }

    /// <summary>Closes the archive.</summary>
    /// <returns>True; closing cannot fail.</returns>
    protected override bool ReleaseHandle() {
        return ArchiveNativeMethods.rj_archive_close(handle) == 0;
    }
}

}
