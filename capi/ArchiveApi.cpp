// The run archive's C interface (librunjournal_archive.so).
#include "capi/runjournal_archive.h"

#include "archive/detail/ArchivePush.h"
#include "archive/detail/ArchiveStore.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <sstream>

using namespace runjournal::archive;

// Wraps the C++ archive store for C callers, with a handle that owns one store and the message of
// its last failure. Work on an open handle runs inside OnArchive, which turns exceptions into
// status codes so that none crosses into C. Both query functions go through Ask, whose JSON is
// memory the caller gives back with rj_archive_free. Opening has no handle yet to keep a message
// in, so it writes to the caller's buffer instead. Nothing here locks, and calls rewrite the
// handle's message, so calls on one handle must not overlap.
struct rj_archive {
    std::unique_ptr<ArchiveStore> store;
    std::string error;
};

namespace {

// Cuts the message to what fits and ends it with a NUL: with size 8, a text of 20 bytes gives 7
// bytes and the NUL at error[7]. Returning early on size 0 also keeps size - 1 from wrapping
// around.
void CopyError(const std::string& what, char* error, size_t size) {
    if (!error || size == 0)
        return;
    const std::size_t n = std::min(what.size(), size - 1);
    std::memcpy(error, what.data(), n);
    error[n] = '\0';
}

// Runs `body` on `archive`, keeping what went wrong for rj_archive_error.
template <typename Body> rj_status OnArchive(rj_archive* archive, Body&& body) noexcept {
    if (!archive)
        return RJ_BAD_ARGUMENT;
    try {
        // Cleared before the body runs, so a success leaves an empty message and the body may
        // append to it.
        archive->error.clear();
        return body();
    } catch (const std::bad_alloc&) {
        return RJ_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        // Copying the message can itself run out of memory. That exception is dropped here,
        // because leaving a noexcept function would end the process; the caller still gets
        // RJ_FAILED.
        try {
            archive->error = e.what();
        } catch (...) {
        }
        return RJ_FAILED;
    } catch (...) {
        return RJ_FAILED;
    }
}

// Matches the exact, case-sensitive name and leaves `query` alone when nothing matches. Fields is
// not in the list because it needs a key, which only rj_archive_query_fields takes.
bool QueryNamed(const char* name, FleetQuery& query) {
    for (FleetQuery q : {FleetQuery::Runs, FleetQuery::Failing, FleetQuery::Warnings,
                         FleetQuery::Slow, FleetQuery::Trend})
        if (std::strcmp(name, QueryName(q)) == 0) {
            query = q;
            return true;
        }
    return false;
}

// Asks `query` of `archive` and gives back its answer as JSON in *out_json.
rj_status Ask(rj_archive* archive, FleetQuery query, const char* key, int64_t since_ns,
              const char* host, const char* job, int64_t limit, char** out_json) noexcept {
    // A limit of 0 or less is refused here, before *out_json is touched. Failures after this check
    // leave *out_json null.
    if (!out_json || limit < 1)
        return RJ_BAD_ARGUMENT;
    *out_json = nullptr;
    return OnArchive(archive, [&] {
        FleetFilter filter;
        filter.since_ns = since_ns;
        filter.host = host ? host : "";
        filter.job = job ? job : "";
        filter.limit = limit;
        filter.key = key;
        std::ostringstream json;
        WriteTableJson(json, archive->store->Query(query, filter));
        const std::string text = json.str();
        // Comes from malloc because rj_archive_free releases it with std::free. The extra byte
        // holds the NUL.
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (!copy)
            return RJ_OUT_OF_MEMORY;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *out_json = copy;
        return RJ_OK;
    });
}

} // namespace

extern "C" {

rj_status rj_archive_open(const char* address, rj_archive** out_archive, char* error,
                          size_t error_size) {
    if (!address || !out_archive)
        return RJ_BAD_ARGUMENT;
    *out_archive = nullptr;
    // Empties the caller's buffer first, so that a success or RJ_OUT_OF_MEMORY doesn't leave an
    // old message in it.
    CopyError("", error, error_size);
    try {
        auto archive = std::make_unique<rj_archive>();
        // If this throws, the unique_ptr frees the half-built handle; the caller gets a handle
        // only once its store is open.
        archive->store = OpenArchive(address);
        *out_archive = archive.release();
        return RJ_OK;
    } catch (const std::bad_alloc&) {
        return RJ_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        CopyError(e.what(), error, error_size);
        return RJ_FAILED;
    }
}

rj_status rj_archive_close(rj_archive* archive) {
    delete archive;
    return RJ_OK;
}

// The text belongs to the handle: the next call that runs on the handle may change it, and closing
// frees it. A null handle gives an empty string.
const char* rj_archive_error(const rj_archive* archive) {
    return archive ? archive->error.c_str() : "";
}

rj_status rj_archive_add(rj_archive* archive, const char* const* paths, size_t count,
                         const char* host, const char* job, size_t* out_added,
                         size_t* out_unchanged, size_t* out_failed) {
    if (!paths && count > 0)
        return RJ_BAD_ARGUMENT;
    // Every path is checked before the first push, so a null in the middle of the array means that
    // nothing is added.
    for (size_t i = 0; i < count; ++i)
        if (!paths[i])
            return RJ_BAD_ARGUMENT;
    return OnArchive(archive, [&] {
        PushOptions options;
        options.host = host ? host : "";
        options.job = job ? job : "";
        const PushSummary summary =
            PushJournals(*archive->store, std::vector<std::string>(paths, paths + count), options);
        size_t added = 0, unchanged = 0, failed = 0;
        // One failed journal doesn't hide the others. With one added and two failing with "a" and
        // "b", the message is "a\nb", the counts are 1 added and 2 failed, and the status is
        // RJ_FAILED.
        for (const PushedJournal& journal : summary.journals) {
            added += journal.outcome == PushedJournal::ADDED;
            unchanged += journal.outcome == PushedJournal::UNCHANGED;
            if (journal.outcome == PushedJournal::FAILED) {
                ++failed;
                archive->error += (archive->error.empty() ? "" : "\n") + journal.error;
            }
        }
        if (out_added)
            *out_added = added;
        if (out_unchanged)
            *out_unchanged = unchanged;
        if (out_failed)
            *out_failed = failed;
        return failed ? RJ_FAILED : RJ_OK;
    });
}

rj_status rj_archive_query(rj_archive* archive, const char* query, int64_t since_ns,
                           const char* host, const char* job, int64_t limit, char** out_json) {
    FleetQuery which;
    if (!query || !QueryNamed(query, which))
        return RJ_BAD_ARGUMENT;
    return Ask(archive, which, "", since_ns, host, job, limit, out_json);
}

rj_status rj_archive_query_fields(rj_archive* archive, const char* key, int64_t since_ns,
                                  const char* host, const char* job, int64_t limit,
                                  char** out_json) {
    if (!key)
        return RJ_BAD_ARGUMENT;
    return Ask(archive, FleetQuery::Fields, key, since_ns, host, job, limit, out_json);
}

void rj_archive_free(char* text) {
    std::free(text);
}

} // extern "C"
