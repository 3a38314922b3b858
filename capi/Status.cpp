// The descriptions of the C interface's status codes.
#include "capi/runjournal.h"

// Each result is a string literal, so it lives as long as the program and the caller must not free
// it.
const char* rj_status_string(rj_status status) {
    switch (status) {
    case RJ_OK:
        return "success";
    case RJ_BAD_ARGUMENT:
        return "a required pointer is null";
    case RJ_BAD_INDEX:
        return "the index names neither the root nor an item";
    case RJ_BUFFER_TOO_SHORT:
        return "the buffer is too short";
    case RJ_OUT_OF_MEMORY:
        return "out of memory";
    case RJ_FAILED:
        return "internal failure";
    case RJ_IO_ERROR:
        return "a file could not be created, written or read";
    case RJ_BAD_JOURNAL:
        return "the file is not a journal this library can read";
    case RJ_BAD_DOCUMENT:
        return "the document is not a report in JSON form";
    // A number outside the listed codes still gets a string, so callers may print the result
    // without a null test.
    default:
        return "unknown status";
    }
}
