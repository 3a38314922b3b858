using System;
using System.IO;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// A file that is not a journal, is of a newer format than the library reads,
/// or is damaged before its end.
/// </summary>
public class JournalFormatException : IOException {
    /// <summary>Makes the exception for a journal and the offset of its fault.</summary>
    /// <param name="path">The journal.</param>
    /// <param name="offset">The byte offset of the fault; -1 when unknown.</param>
    public JournalFormatException(string path, long offset)
        : base(path + ": not a journal this library reads, or damaged at byte " + offset) {
        Path = path;
        Offset = offset;
    }

    /// <summary>Makes the exception for a journal that cannot be read.</summary>
    public JournalFormatException() : this("not a journal this library reads") {
    }

    /// <summary>Makes the exception with a message of its own.</summary>
    /// <param name="message">What is wrong.</param>
    public JournalFormatException(string message) : base(message) {
        Offset = -1;
    }

    /// <summary>Makes the exception with a message and its cause.</summary>
    /// <param name="message">What is wrong.</param>
    /// <param name="innerException">The cause.</param>
    public JournalFormatException(string message, Exception innerException)
        : base(message, innerException) {
        Offset = -1;
    }

    /// <summary>The journal; null when the exception was made without one.</summary>
    public string Path { get; private set; }

    /// <summary>The byte offset of the fault; -1 when unknown.</summary>
    public long Offset { get; private set; }
}

/// <summary>What <see cref="Report.Load"/> found in a journal.</summary>
public sealed class JournalLoadInfo {
    internal JournalLoadInfo(NativeLoadInfo info) {
        Records = (long)info.records;
        TornBytes = (long)info.torn_bytes;
        DamagedOffset = info.damaged_offset;
        StartNanoseconds = info.start_ns;
        EndedCleanly = info.ended_cleanly != 0;
        FormatVersion = (int)info.format_version;
        LibraryVersion = Text.FromNative(Text.FieldBytes(info.LibraryVersionBytes()));
    }

    /// <summary>Records read.</summary>
    public long Records { get; private set; }
    /// <summary>Bytes of a torn end (a crash's) that were dropped.</summary>
    public long TornBytes { get; private set; }
    /// <summary>The byte offset of the first damaged record (read up to when salvaging); -1 for none.</summary>
    public long DamagedOffset { get; private set; }
    /// <summary>When the journal was started, in nanoseconds since the Unix epoch.</summary>
    public long StartNanoseconds { get; private set; }
    /// <summary>Whether the end mark was seen: the writer stopped the journal.</summary>
    public bool EndedCleanly { get; private set; }
    /// <summary>The file's format version.</summary>
    public int FormatVersion { get; private set; }
    /// <summary>The version of the library that wrote the file.</summary>
    public string LibraryVersion { get; private set; }

    /// <summary>When the journal was started, in UTC.</summary>
    public DateTime Start {
        get { return Times.FromNanoseconds(StartNanoseconds); }
    }
}

// Paths, and the system's error numbers as the standard exceptions.
internal static class Journal {
    private const int ENOENT = 2, EACCES = 13, EEXIST = 17;

    internal static byte[] PathToNative(string path) {
        if (path == null)
            throw new ArgumentNullException("path");
        return Text.ToNative(path, "path");
    }

    internal static string ErrorText(int errno) {
        return Marshal.PtrToStringAnsi(NativeMethods.strerror(errno));
    }

    // The exception for a file the library could not create or write.
    internal static Exception CreateError(int errno, string path) {
        string message = path + ": " + ErrorText(errno);
        switch (errno) {
        case ENOENT:
            return new DirectoryNotFoundException(message);
        case EACCES:
            return new UnauthorizedAccessException(message);
        case EEXIST:
            return new IOException(message + " (a journal is never written over)");
        default:
            return new IOException(message);
        }
    }

    // The library gives no error number for a file it could not write:
    // opening the file here gives the standard exception for it.
    internal static Exception WriteError(string path) {
        try {
            using (File.Open(path, FileMode.Append, FileAccess.Write)) {
            }
        } catch (Exception e) {
            return e;
        }
        return new IOException(path + ": the file could not be written");
    }

    // The library gives no error number for a file it could not read:
    // opening the file here gives the standard exception for it.
    internal static Exception ReadError(string path) {
        try {
            using (FileStream file = File.OpenRead(path))
                file.ReadByte();
        } catch (Exception e) {
            return e;
        }
        return new IOException(path + ": the journal could not be read");
    }
}

// Nanoseconds since the Unix epoch as a UTC DateTime.
internal static class Times {
    private static readonly DateTime Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);

    internal static DateTime FromNanoseconds(long ns) {
        return Epoch.AddTicks(ns / 100);
    }

    // A time of UTC or local kind; one of unspecified kind is refused rather
    // than guessed. Times beyond the nanoseconds' range (before 1677, after
    // 2262) become its ends.
    internal static long ToNanoseconds(DateTime time, string paramName) {
        if (time.Kind == DateTimeKind.Unspecified)
            throw new ArgumentException("a time of unspecified kind: give DateTimeKind.Utc " +
                                        "or DateTimeKind.Local", paramName);
        long ticks = time.ToUniversalTime().Ticks - Epoch.Ticks;
        if (ticks > long.MaxValue / 100)
            return long.MaxValue;
        if (ticks < long.MinValue / 100)
            return long.MinValue;
        return ticks * 100;
    }
}

}
