// The answers of the run archive's questions as typed rows, read from the
// JSON the library gives (the columns of docs/archive.md). Ids are the
// archive's 64-bit hashes, which rj archive prints as 16 hexadecimal digits
// (id.ToString("x16")); times and durations are kept to the nanosecond and
// also given as DateTime (UTC) and TimeSpan.
using System;
using System.Globalization;
using System.Json;

namespace RunJournal.Interop {

// One row's values by their column names.
internal static class ArchiveColumns {
    internal static string Text(JsonObject row, string column) {
        return (string)row[column];
    }

    internal static long Number(JsonObject row, string column) {
        return (long)row[column];
    }

    // A real value; null (an infinite value, which JSON cannot hold) reads as NaN.
    internal static double Real(JsonObject row, string column) {
        JsonValue value = row[column];
        return value == null ? double.NaN : (double)value;
    }

    internal static ulong Id(JsonObject row, string column) {
        return ulong.Parse((string)row[column], NumberStyles.AllowHexSpecifier,
                           CultureInfo.InvariantCulture);
    }

    internal static DateTime Day(JsonObject row, string column) {
        return DateTime.ParseExact((string)row[column], "yyyy-MM-dd", CultureInfo.InvariantCulture,
                                   DateTimeStyles.AssumeUniversal |
                                       DateTimeStyles.AdjustToUniversal);
    }

    internal static TimeSpan Duration(long ns) {
        return TimeSpan.FromTicks(ns / 100);
    }
}

/// <summary>A run in the archive (<see cref="Archive.Runs"/>).</summary>
public sealed class ArchivedRun {
    internal ArchivedRun(JsonObject row) {
        Run = ArchiveColumns.Id(row, "run");
        Host = ArchiveColumns.Text(row, "host");
        Job = ArchiveColumns.Text(row, "job");
        StartNanoseconds = ArchiveColumns.Number(row, "start");
        DurationNanoseconds = ArchiveColumns.Number(row, "duration");
        Status = (ItemStatus)ArchiveColumns.Number(row, "status");
        Items = ArchiveColumns.Number(row, "items");
        Fatal = ArchiveColumns.Number(row, "fatal");
        Warnings = ArchiveColumns.Number(row, "warnings");
        CleanEnd = ArchiveColumns.Number(row, "clean_end") != 0;
        Source = ArchiveColumns.Text(row, "source");
    }

    /// <summary>The run's id: a hash of its journal's header and its host.</summary>
    public ulong Run { get; private set; }
    /// <summary>The machine it ran on.</summary>
    public string Host { get; private set; }
    /// <summary>The job.</summary>
    public string Job { get; private set; }
    /// <summary>When its report began, in nanoseconds since the Unix epoch.</summary>
    public long StartNanoseconds { get; private set; }
    /// <summary>When its report began (UTC).</summary>
    public DateTime Start {
        get { return Times.FromNanoseconds(StartNanoseconds); }
    }
    /// <summary>From its start to the latest time of any item, in nanoseconds.</summary>
    public long DurationNanoseconds { get; private set; }
    /// <summary>From its start to the latest time of any item.</summary>
    public TimeSpan Duration {
        get { return ArchiveColumns.Duration(DurationNanoseconds); }
    }
    /// <summary>The root's status after the roll-up.</summary>
    public ItemStatus Status { get; private set; }
    /// <summary>Its items, messages included.</summary>
    public long Items { get; private set; }
    /// <summary>Its FATAL messages.</summary>
    public long Fatal { get; private set; }
    /// <summary>Its WARNING messages.</summary>
    public long Warnings { get; private set; }
    /// <summary>True when its journal has the end mark.</summary>
    public bool CleanEnd { get; private set; }
    /// <summary>The journal it was read from.</summary>
    public string Source { get; private set; }
}

/// <summary>An object that failed in runs (<see cref="Archive.Failing"/>).</summary>
public sealed class FailingObject {
    internal FailingObject(JsonObject row) {
        Path = ArchiveColumns.Text(row, "object");
        FailedRuns = ArchiveColumns.Number(row, "failed_runs");
        SeenRuns = ArchiveColumns.Number(row, "seen_runs");
        LastFailedNanoseconds = ArchiveColumns.Number(row, "last_failed");
        LastRun = ArchiveColumns.Id(row, "last_run");
        Message = ArchiveColumns.Text(row, "message");
    }

    /// <summary>The object's path, "FILE shirt.dat / MODEL Blouse".</summary>
    public string Path { get; private set; }
    /// <summary>Runs in which it failed.</summary>
    public long FailedRuns { get; private set; }
    /// <summary>Runs in which it is.</summary>
    public long SeenRuns { get; private set; }
    /// <summary>The start of the latest run in which it failed, in nanoseconds since the Unix epoch.</summary>
    public long LastFailedNanoseconds { get; private set; }
    /// <summary>The start of the latest run in which it failed (UTC).</summary>
    public DateTime LastFailed {
        get { return Times.FromNanoseconds(LastFailedNanoseconds); }
    }
    /// <summary>The id of that run.</summary>
    public ulong LastRun { get; private set; }
    /// <summary>Its first FATAL text, by byte order; "" when its status alone failed.</summary>
    public string Message { get; private set; }
}

/// <summary>A WARNING message text seen in runs (<see cref="Archive.Warnings"/>).</summary>
public sealed class RecurringWarning {
    internal RecurringWarning(JsonObject row) {
        Message = ArchiveColumns.Text(row, "message");
        Runs = ArchiveColumns.Number(row, "runs");
        Count = ArchiveColumns.Number(row, "count");
        FirstSeenNanoseconds = ArchiveColumns.Number(row, "first_seen");
        LastSeenNanoseconds = ArchiveColumns.Number(row, "last_seen");
        LastRun = ArchiveColumns.Id(row, "last_run");
    }

    /// <summary>The message's text.</summary>
    public string Message { get; private set; }
    /// <summary>Runs with this warning.</summary>
    public long Runs { get; private set; }
    /// <summary>How many times it was given in them.</summary>
    public long Count { get; private set; }
    /// <summary>The start of the first run with it, in nanoseconds since the Unix epoch.</summary>
    public long FirstSeenNanoseconds { get; private set; }
    /// <summary>The start of the first run with it (UTC).</summary>
    public DateTime FirstSeen {
        get { return Times.FromNanoseconds(FirstSeenNanoseconds); }
    }
    /// <summary>The start of the latest run with it, in nanoseconds since the Unix epoch.</summary>
    public long LastSeenNanoseconds { get; private set; }
    /// <summary>The start of the latest run with it (UTC).</summary>
    public DateTime LastSeen {
        get { return Times.FromNanoseconds(LastSeenNanoseconds); }
    }
    /// <summary>The id of that run.</summary>
    public ulong LastRun { get; private set; }
}

/// <summary>An object by the time it takes (<see cref="Archive.Slow"/>).</summary>
public sealed class SlowObject {
    internal SlowObject(JsonObject row) {
        Path = ArchiveColumns.Text(row, "object");
        Runs = ArchiveColumns.Number(row, "runs");
        AverageNanoseconds = ArchiveColumns.Number(row, "average");
        MaxNanoseconds = ArchiveColumns.Number(row, "max");
        SlowestRun = ArchiveColumns.Id(row, "slowest_run");
    }

    /// <summary>The object's path, "FILE shirt.dat / MODEL Blouse".</summary>
    public string Path { get; private set; }
    /// <summary>Runs in which it was timed (its items ended).</summary>
    public long Runs { get; private set; }
    /// <summary>Its time per run on average, in nanoseconds (rounded down).</summary>
    public long AverageNanoseconds { get; private set; }
    /// <summary>Its time per run on average.</summary>
    public TimeSpan Average {
        get { return ArchiveColumns.Duration(AverageNanoseconds); }
    }
    /// <summary>Its longest time in one run, in nanoseconds.</summary>
    public long MaxNanoseconds { get; private set; }
    /// <summary>Its longest time in one run.</summary>
    public TimeSpan Max {
        get { return ArchiveColumns.Duration(MaxNanoseconds); }
    }
    /// <summary>The id of that run.</summary>
    public ulong SlowestRun { get; private set; }
}

/// <summary>
/// One object's values of a field across runs (<see cref="Archive.Fields"/>): the
/// INTEGER and REAL values on its items and on the messages below them.
/// </summary>
public sealed class ObjectFieldValues {
    internal ObjectFieldValues(JsonObject row) {
        Path = ArchiveColumns.Text(row, "object");
        Runs = ArchiveColumns.Number(row, "runs");
        Values = ArchiveColumns.Number(row, "values");
        Min = ArchiveColumns.Real(row, "min");
        Max = ArchiveColumns.Real(row, "max");
        Mean = ArchiveColumns.Real(row, "mean");
    }

    /// <summary>The object's path, "FILE shirt.dat / MODEL Blouse".</summary>
    public string Path { get; private set; }
    /// <summary>Runs in which it had a value.</summary>
    public long Runs { get; private set; }
    /// <summary>Its values in all.</summary>
    public long Values { get; private set; }
    /// <summary>The least value, to 12 significant digits.</summary>
    public double Min { get; private set; }
    /// <summary>The greatest value, to 12 significant digits.</summary>
    public double Max { get; private set; }
    /// <summary>The mean of the values, to 12 significant digits.</summary>
    public double Mean { get; private set; }
}

/// <summary>The runs started on one day, UTC (<see cref="Archive.Trend"/>).</summary>
public sealed class TrendDay {
    internal TrendDay(JsonObject row) {
        Day = ArchiveColumns.Day(row, "day");
        Runs = ArchiveColumns.Number(row, "runs");
        Failed = ArchiveColumns.Number(row, "failed");
        Warned = ArchiveColumns.Number(row, "warned");
        Fatal = ArchiveColumns.Number(row, "fatal");
        Warnings = ArchiveColumns.Number(row, "warnings");
        Items = ArchiveColumns.Number(row, "items");
        DurationNanoseconds = ArchiveColumns.Number(row, "duration");
    }

    /// <summary>The day, at midnight UTC.</summary>
    public DateTime Day { get; private set; }
    /// <summary>Runs started that day.</summary>
    public long Runs { get; private set; }
    /// <summary>Those whose status is FATAL.</summary>
    public long Failed { get; private set; }
    /// <summary>Those whose status is WARNING.</summary>
    public long Warned { get; private set; }
    /// <summary>Their FATAL messages.</summary>
    public long Fatal { get; private set; }
    /// <summary>Their WARNING messages.</summary>
    public long Warnings { get; private set; }
    /// <summary>Their items, messages included.</summary>
    public long Items { get; private set; }
    /// <summary>Their durations summed, in nanoseconds.</summary>
    public long DurationNanoseconds { get; private set; }
    /// <summary>Their durations summed.</summary>
    public TimeSpan Duration {
        get { return ArchiveColumns.Duration(DurationNanoseconds); }
    }
}

}
