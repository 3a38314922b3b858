using System;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// The C interface's report handle. Releasing it ends the report's hook, if
/// any, and frees the report, once, even when the <see cref="Report"/> that
/// owns it is never disposed.
/// </summary>
internal sealed class ReportHandle : SafeHandle {
    private ReportHandle() : base(IntPtr.Zero, true) {}

    /// <summary>True while the handle names no report.</summary>
    public override bool IsInvalid {
        get { return handle == IntPtr.Zero; }
    }

    /// <summary>Frees the report.</summary>
    /// <returns>True; freeing a report cannot fail.</returns>
    protected override bool ReleaseHandle() {
        return NativeMethods.rj_report_destroy(handle) == 0;
    }
}

}
