using System;
using System.Collections.Generic;
using System.Json;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>
/// The run archive could not do what was asked: a journal it could not read,
/// an archive it could not open, a server away, a full disk. The message is
/// the library's.
/// </summary>
public class ArchiveException : RunJournalException {
    /// <summary>Makes the exception with the library's message.</summary>
    /// <param name="message">What failed.</param>
    public ArchiveException(string message) : base(message) {
    }

    /// <summary>Makes the exception for a failure of the archive.</summary>
    public ArchiveException() : this("the run archive failed") {
    }

    /// <summary>Makes the exception for a failure caused by another exception.</summary>
    /// <param name="message">What failed.</param>
    /// <param name="innerException">The cause.</param>
    public ArchiveException(string message, Exception innerException)
        : base(message, innerException) {
    }
}

/// <summary>What <see cref="Archive.Add"/> did with the journals it was given.</summary>
public sealed class AddedJournals {
    internal AddedJournals(long added, long unchanged) {
        Added = added;
        Unchanged = unchanged;
    }

    /// <summary>Journals whose run was written: new, or grown since its last push.</summary>
    public long Added { get; private set; }
    /// <summary>Journals whose run the archive had at their version already.</summary>
    public long Unchanged { get; private set; }
}

/// <summary>
/// The run archive: the runs of a fleet in one place, filled from journal
/// files and asked across them (docs/archive.md). A SQLite file on one machine
/// or a ClickHouse cluster, through librunjournal_archive.
/// </summary>
/// <remarks>
/// Calls on one archive are serialised by a lock of its own. Each question
/// takes the same filters as <c>rj archive</c>: runs started at
/// <c>since</c> or later (null: all), of one <c>host</c> and one <c>job</c>
/// (null or "": all), at most <c>limit</c> rows (for <see cref="Trend"/>:
/// the latest days). A failure of the archive throws an
/// <see cref="ArchiveException"/> with the library's message; bad arguments
/// throw the standard exceptions.
/// </remarks>
public sealed class Archive : IDisposable {
    private readonly ArchiveHandle handle;
    private readonly object sync = new object();

    /// <summary>Opens an archive.</summary>
    /// <param name="address">A SQLite file (made with the archive's schema when
    /// missing), or <c>clickhouse://HOST:PORT/DB</c> (every shard's server listed,
    /// <c>clickhouse://H1:P1,H2:P2/DB</c>, sends each run straight to its shard).</param>
    /// <exception cref="ArchiveException">The archive cannot be opened.</exception>
    public Archive(string address) {
        byte[] native = Text.ToNative(address, "address");
        var error = new byte[1024];
        ArchiveHandle opened;
        int status = ArchiveNativeMethods.rj_archive_open(native, out opened, error,
                                                          new UIntPtr((uint)error.Length));
        if (status == (int)StatusCode.Failed)
            throw new ArchiveException("rj_archive_open: " +
                                       Text.FromNative(Text.FieldBytes(error)));
        Status.Check(status, "rj_archive_open");
        handle = opened;
        Address = address;
    }

    /// <summary>The address the archive was opened with.</summary>
    public string Address { get; private set; }

    /// <summary>Closes the archive.</summary>
    public void Dispose() {
        lock (sync)
            handle.Dispose();
    }

    private ArchiveHandle Live {
        get {
            if (handle.IsClosed)
                throw new ObjectDisposedException("Archive");
            return handle;
        }
    }

    // RJ_FAILED with the archive's own account of it; the others as always.
    private void Check(int status, string what) {
        if (status == (int)StatusCode.Failed)
            throw new ArchiveException(
                what + ": " +
                Text.FromNative(Text.NativeString(ArchiveNativeMethods.rj_archive_error(handle))));
        Status.Check(status, what);
    }

    /// <summary>
    /// Pushes journal files. A run the archive has at the journal's version or
    /// newer stays as it is; a journal that has grown is written again whole.
    /// </summary>
    /// <param name="journals">The journal files.</param>
    /// <param name="host">The machine the runs were on; null: this machine's name.</param>
    /// <param name="job">The job; null: each report's description.</param>
    /// <returns>How many journals were added and how many left unchanged.</returns>
    /// <exception cref="ArchiveException">A journal could not be read (the message
    /// names each; the others were pushed all the same), or the archive failed.</exception>
    public AddedJournals Add(IEnumerable<string> journals, string host = null,
                             string job = null) {
        if (journals == null)
            throw new ArgumentNullException("journals");
        byte[] nativeHost = host == null ? null : Text.ToNative(host, "host");
        byte[] nativeJob = job == null ? null : Text.ToNative(job, "job");
        using (var paths = new NativeStrings(journals, "journals")) {
            UIntPtr added, unchanged, failed;
            lock (sync) {
                int status = ArchiveNativeMethods.rj_archive_add(
                    Live, paths.Pointers, new UIntPtr((uint)paths.Pointers.Length), nativeHost,
                    nativeJob, out added, out unchanged, out failed);
                Check(status, "rj_archive_add");
            }
            return new AddedJournals((long)added.ToUInt64(), (long)unchanged.ToUInt64());
        }
    }

    /// <summary>The runs, newest first.</summary>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>One row per run.</returns>
    public IReadOnlyList<ArchivedRun> Runs(DateTime? since = null, string host = null,
                                           string job = null, int limit = 20) {
        return Rows(QueryJson("runs", since, host, job, limit), row => new ArchivedRun(row));
    }

    /// <summary>
    /// The objects that failed in most runs: a FATAL message of their own, or a
    /// FATAL status that no message below them explains.
    /// </summary>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>One row per object, most failed runs first, then by path.</returns>
    public IReadOnlyList<FailingObject> Failing(DateTime? since = null, string host = null,
                                                string job = null, int limit = 20) {
        return Rows(QueryJson("failing", since, host, job, limit), row => new FailingObject(row));
    }

    /// <summary>The WARNING messages in most runs, with when they were first and last seen.</summary>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>One row per message text, most runs first, then most messages, then by text.</returns>
    public IReadOnlyList<RecurringWarning> Warnings(DateTime? since = null, string host = null,
                                                    string job = null, int limit = 20) {
        return Rows(QueryJson("warnings", since, host, job, limit),
                    row => new RecurringWarning(row));
    }

    /// <summary>The objects that took longest on average, per run summed as rj diff sums them.</summary>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>One row per object, longest average first, then by path.</returns>
    public IReadOnlyList<SlowObject> Slow(DateTime? since = null, string host = null,
                                          string job = null, int limit = 20) {
        return Rows(QueryJson("slow", since, host, job, limit), row => new SlowObject(row));
    }

    /// <summary>The runs day by day (UTC).</summary>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Days at most: the latest.</param>
    /// <returns>One row per day with runs, in order of days.</returns>
    public IReadOnlyList<TrendDay> Trend(DateTime? since = null, string host = null,
                                         string job = null, int limit = 20) {
        return Rows(QueryJson("trend", since, host, job, limit), row => new TrendDay(row));
    }

    /// <summary>
    /// Asks one of the questions by its name and gives the answer as
    /// <c>rj archive QUERY --json</c> prints it: an array of objects, ids as 16
    /// hexadecimal digits, times and durations as integers of nanoseconds, days
    /// as YYYY-MM-DD.
    /// </summary>
    /// <param name="query">"runs", "failing", "warnings", "slow" or "trend".</param>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>The JSON text.</returns>
    /// <exception cref="ArgumentException">An unknown question.</exception>
    public string QueryJson(string query, DateTime? since = null, string host = null,
                            string job = null, int limit = 20) {
        byte[] nativeQuery = Text.ToNative(query, "query");
        return Ask((long sinceNs, byte[] nativeHost, byte[] nativeJob, out IntPtr json) =>
                       ArchiveNativeMethods.rj_archive_query(Live, nativeQuery, sinceNs,
                                                             nativeHost, nativeJob, limit,
                                                             out json),
                   since, host, job, limit, "rj_archive_query " + query,
                   "rj_archive_query: no question is called \"" + query + "\"", "query");
    }

    /// <summary>
    /// Per object, in path order: the INTEGER and REAL values of one field on its
    /// items and on the messages below them, across the runs.
    /// </summary>
    /// <param name="key">The field's key.</param>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>One row per object with a value of the field.</returns>
    public IReadOnlyList<ObjectFieldValues> Fields(string key, DateTime? since = null,
                                                   string host = null, string job = null,
                                                   int limit = 50) {
        return Rows(FieldsJson(key, since, host, job, limit), row => new ObjectFieldValues(row));
    }

    /// <summary>
    /// The answer of <see cref="Fields"/> as <c>rj archive fields KEY --json</c>
    /// prints it.
    /// </summary>
    /// <param name="key">The field's key.</param>
    /// <param name="since">Runs started then or later (UTC or local time); null: all.</param>
    /// <param name="host">Runs of this host; null or "": all.</param>
    /// <param name="job">Runs of this job; null or "": all.</param>
    /// <param name="limit">Rows at most.</param>
    /// <returns>The JSON text.</returns>
    public string FieldsJson(string key, DateTime? since = null, string host = null,
                             string job = null, int limit = 50) {
        byte[] nativeKey = Text.ToNative(key, "key");
        return Ask((long sinceNs, byte[] nativeHost, byte[] nativeJob, out IntPtr json) =>
                       ArchiveNativeMethods.rj_archive_query_fields(Live, nativeKey, sinceNs,
                                                                    nativeHost, nativeJob,
                                                                    limit, out json),
                   since, host, job, limit, "rj_archive_query_fields " + key,
                   "rj_archive_query_fields: the library refused the key", "key");
    }

    private delegate int NativeQuery(long sinceNs, byte[] host, byte[] job, out IntPtr json);

    // Checks the filter, asks `query` and gives back its JSON; `refused` is
    // what an RJ_BAD_ARGUMENT says of `argument`.
    private string Ask(NativeQuery query, DateTime? since, string host, string job, int limit,
                       string what, string refused, string argument) {
        if (limit < 1)
            throw new ArgumentOutOfRangeException("limit", limit, "at least one row");
        long sinceNs = since.HasValue ? Times.ToNanoseconds(since.Value, "since") : long.MinValue;
        byte[] nativeHost = host == null ? null : Text.ToNative(host, "host");
        byte[] nativeJob = job == null ? null : Text.ToNative(job, "job");
        lock (sync) {
            IntPtr json;
            int status = query(sinceNs, nativeHost, nativeJob, out json);
            if (status == (int)StatusCode.BadArgument)
                throw new ArgumentException(refused, argument);
            Check(status, what);
            try {
                return Text.FromNative(Text.NativeString(json));
            } finally {
                ArchiveNativeMethods.rj_archive_free(json);
            }
        }
    }

    private static IReadOnlyList<T> Rows<T>(string json, Func<JsonObject, T> make) {
        var rows = new List<T>();
        foreach (JsonValue row in (JsonArray)JsonValue.Parse(json))
            rows.Add(make((JsonObject)row));
        return rows.AsReadOnly();
    }
}

}
