using System;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// A failure inside librunjournal that no standard exception describes
/// (<see cref="StatusCode.Failed"/>, or a code this assembly does not know).
/// </summary>
public class RunJournalException : Exception {
    /// <summary>Makes the exception for a status code.</summary>
    /// <param name="status">The C interface's status code.</param>
    /// <param name="message">What failed.</param>
    public RunJournalException(StatusCode status, string message) : base(message) {
        Status = status;
    }

    /// <summary>Makes the exception for a failure (<see cref="StatusCode.Failed"/>).</summary>
    public RunJournalException() : this("librunjournal failed") {
    }

    /// <summary>Makes the exception for a failure (<see cref="StatusCode.Failed"/>).</summary>
    /// <param name="message">What failed.</param>
    public RunJournalException(string message) : base(message) {
        Status = StatusCode.Failed;
    }

    /// <summary>Makes the exception for a failure caused by another exception.</summary>
    /// <param name="message">What failed.</param>
    /// <param name="innerException">The cause.</param>
    public RunJournalException(string message, Exception innerException)
        : base(message, innerException) {
        Status = StatusCode.Failed;
    }

    /// <summary>The C interface's status code.</summary>
    public StatusCode Status { get; private set; }
}

// Status codes to exceptions: the standard exception for each code.
internal static class Status {
    internal static void Check(int status, string function) {
        if (status == (int)StatusCode.Ok)
            return;
        string message = function + ": " +
                         Marshal.PtrToStringAnsi(NativeMethods.rj_status_string(status));
        switch ((StatusCode)status) {
        case StatusCode.BadArgument:
            throw new ArgumentException(message);
        case StatusCode.BadIndex:
            throw new ArgumentOutOfRangeException("index", message);
        case StatusCode.OutOfMemory:
            throw new OutOfMemoryException(message);
        default:
            throw new RunJournalException((StatusCode)status, message);
        }
    }
}

}
