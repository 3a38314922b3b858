/*
 * runjournal_archive.h - the run archive's C interface, in its own library
 * librunjournal_archive.so (which brings SQLite and libcurl; hosts that only
 * log never load it).
 *
 *   rj_archive* archive;
 *   char error[256];
 *   if (rj_archive_open("runs.db", &archive, error, sizeof error) != RJ_OK) ...
 *   const char* journals[] = {"night-batch.rjl"};
 *   size_t added, unchanged, failed;
 *   rj_archive_add(archive, journals, 1, NULL, NULL, &added, &unchanged, &failed);
 *   char* json;
 *   rj_archive_query(archive, "failing", INT64_MIN, NULL, NULL, 20, &json);
 *   ... rj_archive_free(json);
 *   rj_archive_query_fields(archive, "gap_mm", INT64_MIN, NULL, NULL, 50, &json);
 *   ... rj_archive_free(json); rj_archive_close(archive);
 *
 * Every call returns an rj_status (capi/runjournal.h): RJ_BAD_ARGUMENT for a
 * NULL pointer, an unknown query or a limit below 1, RJ_FAILED when the archive failed (then
 * rj_archive_error() says why), RJ_OK else. An archive handle is used by one
 * thread at a time.
 */
#ifndef RUNJOURNAL_ARCHIVE_H
#define RUNJOURNAL_ARCHIVE_H

#include "capi/runjournal.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rj_archive rj_archive;

/* Opens the archive `address` names: a SQLite file (made with the archive's
 * schema when missing) or "clickhouse://HOST:PORT/DB". On failure *out_archive
 * is NULL and `error` (when not NULL) holds why, cut to error_size - 1 bytes. */
RJ_CAPI rj_status rj_archive_open(const char* address, rj_archive** out_archive, char* error,
                                  size_t error_size);
/* Closes the archive; NULL is accepted. */
RJ_CAPI rj_status rj_archive_close(rj_archive* archive);
/* Why the archive's last call failed; "" after one that did not. Valid until
 * the next call on the archive. */
RJ_CAPI const char* rj_archive_error(const rj_archive* archive);

/* Pushes `count` journal files; `host` and `job` may be NULL (this machine's
 * name, the report's description). A run the archive has at the journal's
 * version or newer is left unchanged. The out counts may be NULL. A journal
 * that cannot be read counts as failed (and rj_archive_error names it) while
 * the others are pushed; the call then returns RJ_FAILED. */
RJ_CAPI rj_status rj_archive_add(rj_archive* archive, const char* const* paths, size_t count,
                                 const char* host, const char* job, size_t* out_added,
                                 size_t* out_unchanged, size_t* out_failed);

/* Asks one of the fleet queries, "runs", "failing", "warnings", "slow" or
 * "trend", over the runs started at `since_ns` or later (INT64_MIN: all) of
 * `host` and `job` (NULL or "": all), at most `limit` rows. *out_json gets
 * the answer as rj archive QUERY --json prints it, a NUL-terminated string
 * to give back with rj_archive_free(). */
RJ_CAPI rj_status rj_archive_query(rj_archive* archive, const char* query, int64_t since_ns,
                                   const char* host, const char* job, int64_t limit,
                                   char** out_json);
/* The field query: per object (in path order), the INTEGER and REAL values
 * of the field `key` on its items and on the messages below it across the
 * runs the filter keeps (runs, values, min, max, mean), as rj archive fields
 * KEY --json prints it; the other arguments as rj_archive_query's. */
RJ_CAPI rj_status rj_archive_query_fields(rj_archive* archive, const char* key, int64_t since_ns,
                                          const char* host, const char* job, int64_t limit,
                                          char** out_json);
RJ_CAPI void rj_archive_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
