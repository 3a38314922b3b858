/*
 * runjournal.h - the C interface of librunjournal.
 *
 * A report is a processing log kept as a tree of items. The host opens an
 * item for each step and object it works on, adds items below it, reports
 * messages, closes the items again, and at the end reads the tree back: item
 * by item, as an indented text form, or as the export for managed callers,
 * a counted array of fixed-layout records of the report's OM version (a
 * normalised tree of objects ordered by object level, repeated objects
 * merged).
 *
 * This header is plain C99 and is used unchanged from C, C++, and through
 * foreign-function interfaces (P/Invoke, ctypes).
 *
 * Conventions
 *
 *   - Every function except rj_status_string(), rj_version() and the name
 *     functions (rj_type_name() and its kin) returns an rj_status. RJ_OK
 *     (0) means success; results come back through out-parameters, whose
 *     names begin with "out_".
 *   - A call that fails changes nothing: neither the report nor any
 *     out-parameter, with one exception, rj_report_text_form(), which
 *     reports the buffer size it needs when it returns RJ_BUFFER_TOO_SHORT.
 *     A call that runs out of memory part way (RJ_OUT_OF_MEMORY) may leave
 *     the items it had added by then.
 *   - Pointer parameters must not be NULL unless their description says so;
 *     a NULL one gives RJ_BAD_ARGUMENT. The destroy and release functions
 *     accept NULL and do nothing, as free() does.
 *   - Item types, item statuses and saved states pass as int32_t. Any value
 *     is accepted and stored as it stands; the RJ_TYPE_, RJ_ITEM_ and
 *     RJ_SAVED_ constants name the meaningful ones. A larger status is the
 *     worse one, a larger saved state the stronger one.
 *   - Text is narrow (8-bit) and NUL-terminated; an item keeps the bytes up
 *     to the first NUL.
 *   - Items are named by index: 0 .. count - 1 in the order of adding, and
 *     RJ_ROOT_INDEX (-1) for the report's root, which every report has. An
 *     index stays valid until rj_report_clear().
 *   - No C++ exception leaves the library through this interface.
 *   - Each constant of an enum here has a comment saying what it means: the
 *     .NET assembly's enums and their documentation are generated from this
 *     header (dotnet/GenerateEnums.cmake).
 *
 * Threads
 *
 *   - Different reports may be used on different threads at the same time
 *     without any locking by the caller.
 *   - The calls on one report are made by one thread at a time: a caller
 *     that calls into one report from several threads serialises those
 *     calls itself. A report may move from one thread to another between
 *     calls.
 *   - While a report is hooked (rj_report_hook_tessel()), the companion
 *     library's warnings and errors arrive on whatever threads that library
 *     reports from, at any moment. The library serialises each of them with
 *     the report's calls, so the caller may go on calling into the report
 *     while they arrive; every one becomes a message. No call here hands out
 *     a pointer into a report, so nothing a caller holds is moved by them.
 *   - rj_report_unhook_tessel() and rj_report_destroy() wait until a
 *     companion report that is being turned into a message on another
 *     thread is done; once they return, none reaches the report.
 *   - An export (rj_export) is an independent copy: once built it may be
 *     read on any threads at once; it is released once, by one thread.
 *   - The name, version and status-string functions may be called from any
 *     thread at any time.
 */
#ifndef RUNJOURNAL_CAPI_RUNJOURNAL_H
#define RUNJOURNAL_CAPI_RUNJOURNAL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* Marks the functions that the library exports: librunjournal.so on Linux,
   RunJournal.dll on Windows (exported while it is built, imported by hosts,
   MSVC and MinGW alike). */
#if defined(_WIN32)
#if defined(runjournal_EXPORTS)
#define RJ_CAPI __declspec(dllexport)
#else
#define RJ_CAPI __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define RJ_CAPI __attribute__((visibility("default")))
#else
#define RJ_CAPI
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes -------------------------------------------------------- */

/* The result of every call; one of the RJ_ codes below. */
typedef int32_t rj_status;

enum {
    RJ_OK = 0,               /* the call did what it says */
    RJ_BAD_ARGUMENT = 1,     /* a required argument was missing (a NULL pointer) */
    RJ_BAD_INDEX = 2,        /* an item index that names neither the root nor an item */
    RJ_BUFFER_TOO_SHORT = 3, /* the caller's buffer cannot hold the result */
    RJ_OUT_OF_MEMORY = 4,    /* the library could not get the memory it needed */
    RJ_FAILED = 5,           /* any other failure inside the library */
    RJ_IO_ERROR = 6,         /* a file could not be created, written or read */
    RJ_BAD_JOURNAL = 7,      /* a file is not a journal, is too new, or is damaged */
    RJ_BAD_DOCUMENT = 8      /* a document is not a report in JSON form */
};

/*
 * rj_status_string - a short English description of a status code.
 *
 * Returns a NUL-terminated string with static storage that the caller must
 * not free; "unknown status" for a code not listed above. This is the one
 * function that returns no rj_status.
 */
RJ_CAPI const char* rj_status_string(rj_status status);

/* ---- Values of items ----------------------------------------------------- */

/* The index of a report's root item. */
#define RJ_ROOT_INDEX (-1)

/* Item types: what an item stands for. */
enum {
    RJ_TYPE_UNKNOWN = 0,       /* no particular kind; for messages, the nearest item that is
                                  not a message */
    RJ_TYPE_ROOT = 1,          /* the report's root */
    RJ_TYPE_ACTIVITY = 2,      /* a step of the job */
    RJ_TYPE_FILE = 3,          /* a file */
    RJ_TYPE_MODEL = 4,         /* a model */
    RJ_TYPE_STYLE = 5,         /* a style */
    RJ_TYPE_PIECE = 6,         /* a piece */
    RJ_TYPE_RULE_TABLE = 7,    /* a rule table */
    RJ_TYPE_SIZE = 8,          /* a size */
    RJ_TYPE_MESSAGE = 9,       /* a message: INFO, WARNING or FATAL by its status */
    RJ_TYPE_NOTCH_TABLE = 10,  /* a notch table */
    RJ_TYPE_MARKER = 11,       /* a marker */
    RJ_TYPE_DIGITIZE_DATA = 12 /* digitize data */
};

/* Item statuses; a larger one is worse. */
enum {
    RJ_ITEM_INFO = 0,    /* nothing wrong */
    RJ_ITEM_WARNING = 1, /* something to look at */
    RJ_ITEM_FATAL = 2    /* something failed */
};

/* Saved states; a larger one is stronger. */
enum {
    RJ_SAVED_NONE = 0,      /* saving does not apply */
    RJ_SAVED_NOT_SAVED = 1, /* not saved */
    RJ_SAVED_SAVED = 2      /* saved */
};

/*
 * Names of values and the library's version. Each returns a NUL-terminated
 * string with static storage that the caller must not free, never NULL; a
 * value outside the constants above gives the empty string "".
 *
 * rj_type_name          the type's name without its prefix: "UNKNOWN",
 *                       "ROOT", ... "DIGITIZE_DATA".
 * rj_text_form_type_name  the name the text form prints before an item's
 *                       description: as rj_type_name(), but "" for
 *                       NOTCH_TABLE and MARKER, and for UNKNOWN and ROOT,
 *                       whose lines carry no prefix at all.
 * rj_item_status_name   "INFO", "WARNING", "FATAL"; also the text form's
 *                       prefix of a message.
 * rj_saved_name         "NONE", "NOT_SAVED", "SAVED"; the text form prints
 *                       the saved state in parentheses, except NONE.
 * rj_version            the version of the loaded library,
 *                       "major.minor.patch.tweak", e.g. "1.0.0.0".
 */
RJ_CAPI const char* rj_type_name(int32_t type);
RJ_CAPI const char* rj_text_form_type_name(int32_t type);
RJ_CAPI const char* rj_item_status_name(int32_t status);
RJ_CAPI const char* rj_saved_name(int32_t saved);
RJ_CAPI const char* rj_version(void);

/* ---- Records ------------------------------------------------------------- */

/*
 * rj_record - one item as a fixed-layout record: 284 bytes, aligned to 4,
 * no pointers and no padding, on every build.
 *
 *   offset  size  field
 *        0     4  m_Type          item type
 *        4     4  m_Idx           the item's index, -1 for the root
 *        8     4  m_ParentIdx     the parent's index, -1 for top-level items
 *                                 and for the root itself
 *       12     4  m_Status        item status
 *       16     4  m_Saved         saved state
 *       20     4  m_ErrorCount    FATAL messages in the item's branch
 *       24     4  m_WarningCount  WARNING messages in the item's branch
 *       28   256  m_Descr         the description
 *
 * The counts are those of the last rj_report_refresh() that covered the
 * item. m_Descr holds the description's bytes up to its first NUL, at most
 * 256 of them, followed by zero bytes to the end of the field: a
 * description of 256 bytes or more fills the field with its first 256 bytes
 * and leaves no terminating NUL. Read at most 256 bytes and stop at the
 * first zero byte.
 */
typedef struct rj_record {
    int32_t m_Type;
    int32_t m_Idx;
    int32_t m_ParentIdx;
    int32_t m_Status;
    int32_t m_Saved;
    int32_t m_ErrorCount;
    int32_t m_WarningCount;
    char m_Descr[256];
} rj_record;

/*
 * rj_export - the export of a report for managed callers, built by
 * rj_export_build() and owned by the library until rj_export_release().
 * Its fields are read-only to the caller.
 *
 *   field        32-bit build  64-bit build
 *   m_Success    offset 0 (1)  offset 0 (1)   1 when the root of the OM
 *                                             version has status
 *                                             RJ_ITEM_INFO after the
 *                                             roll-up, else 0
 *   m_pItems     offset 4 (4)  offset 8 (8)   the first of m_ItemCount
 *                                             records
 *   m_ItemCount  offset 8 (4)  offset 16 (4)  the number of records
 *   size         12            24             natural alignment; the bytes
 *                                             between fields are padding
 *
 * Record 0 is the root of the OM version; record k + 1 is its item with
 * index k. So a record's position in the array is its m_Idx plus 1, and the
 * record of its parent stands at m_ParentIdx plus 1.
 */
typedef struct rj_export {
    uint8_t m_Success;
    rj_record* m_pItems;
    int32_t m_ItemCount;
} rj_export;

/* ---- Reports ------------------------------------------------------------- */

/* A report; only pointers to it are handed around. */
typedef struct rj_report rj_report;

/*
 * rj_report_create - make an empty report.
 *
 * descr:       the root's description.
 * out_report:  receives the new report; release it with rj_report_destroy().
 *
 * The root has type RJ_TYPE_ROOT, status RJ_ITEM_INFO, saved state
 * RJ_SAVED_NONE and no items below it; nothing is open.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_create(const char* descr, rj_report** out_report);

/*
 * rj_report_destroy - end a report's hook, if any, and free the report.
 *
 * report:  the report, or NULL to do nothing. It must not be used again.
 *
 * Exports built from the report stay valid.
 *
 * Returns RJ_OK.
 */
RJ_CAPI rj_status rj_report_destroy(rj_report* report);

/*
 * rj_report_add_item - add an item below a given item, without opening it.
 *
 * report:      the report.
 * parent_idx:  the parent: RJ_ROOT_INDEX or the index of an item.
 * descr:       the description.
 * type, status, saved:  the new item's type, status and saved state.
 * out_idx:     optional (may be NULL); receives the new item's index.
 *
 * A description longer than 20 bytes of an item of type MODEL, STYLE,
 * PIECE, RULE_TABLE, NOTCH_TABLE, MARKER or DIGITIZE_DATA is shortened to
 * its first 20 bytes (to its whole characters within 20 bytes when it is
 * valid UTF-8): that item hangs below the open item instead of below
 * parent_idx, is opened, and gets a WARNING message below it that names both
 * forms of the name. *out_idx names the shortened item.
 *
 * Returns RJ_OK; RJ_BAD_ARGUMENT; RJ_BAD_INDEX when parent_idx names neither
 * the root nor an item; RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_add_item(rj_report* report, int32_t parent_idx, const char* descr,
                                     int32_t type, int32_t status, int32_t saved, int32_t* out_idx);

/*
 * rj_report_open_item - add an item below the open item and open it.
 *
 * report:   the report.
 * descr:    the description.
 * type, status, saved:  the new item's type, status and saved state.
 * out_idx:  optional (may be NULL); receives the new item's index.
 *
 * New items and messages go below the open item until it is closed. Long
 * object names are shortened as by rj_report_add_item().
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_open_item(rj_report* report, const char* descr, int32_t type,
                                      int32_t status, int32_t saved, int32_t* out_idx);

/*
 * rj_report_close_item - close the open item: its parent becomes the open
 * item (the root for a top-level item).
 *
 * report:      the report.
 * out_closed:  optional (may be NULL); receives 1 when an item was closed,
 *              0 when nothing was open.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_close_item(rj_report* report, int32_t* out_closed);

/*
 * rj_report_clear - remove every item, close everything and zero the root's
 * counts. The root's description, type, status and saved state, and the
 * hook, stay.
 *
 * report:  the report.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_clear(rj_report* report);

/* ---- Messages ------------------------------------------------------------ */

/*
 * rj_report_info, rj_report_warning, rj_report_error - report a message of
 * status RJ_ITEM_INFO, RJ_ITEM_WARNING or RJ_ITEM_FATAL.
 *
 * report:  the report.
 * text:    the message text.
 * type:    the kind of item the message concerns.
 *
 * The message, an item of type RJ_TYPE_MESSAGE, hangs below the nearest item
 * of `type` on the path from the open item up to the root (for
 * RJ_TYPE_UNKNOWN and RJ_TYPE_MESSAGE: the nearest item that is not a
 * message). When the path has none, a new empty item of `type` is added
 * below the open item and the message hangs below it. Nothing is opened.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_info(rj_report* report, const char* text, int32_t type);
RJ_CAPI rj_status rj_report_warning(rj_report* report, const char* text, int32_t type);
RJ_CAPI rj_status rj_report_error(rj_report* report, const char* text, int32_t type);

/* ---- Fields --------------------------------------------------------------- */

/*
 * Fields: named values on an item or a message beside its description (a
 * gap of 0.45 mm, 3,184 points), which the journal, the exchange formats
 * and the diff keep. A value is one of four kinds.
 */
typedef enum rj_field_kind {
    RJ_FIELD_INTEGER = 0, /* integer: a 64-bit signed integer */
    RJ_FIELD_REAL = 1,    /* real: a double */
    RJ_FIELD_BOOLEAN = 2, /* boolean: 0 or 1 */
    RJ_FIELD_TEXT = 3     /* text, text_length: bytes (UTF-8 expected) */
} rj_field_kind;

/* One value; only the members of its kind are read or written. */
typedef struct rj_field_value {
    int32_t kind; /* an RJ_FIELD_ value */
    int32_t boolean;
    int64_t integer;
    double real;
    const char* text;
    size_t text_length;
} rj_field_value;

/*
 * rj_item_set_field - set field `key` (NUL-terminated) of an item; a key set
 * before keeps its place and takes the new value.
 *
 * report:  the report.
 * idx:     RJ_ROOT_INDEX or an item's index.
 * value:   the value; its text is copied.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT (a null pointer, an unknown kind),
 * RJ_BAD_INDEX, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_item_set_field(rj_report* report, int32_t idx, const char* key,
                                    const rj_field_value* value);

/* A copy of one item's fields, owned by the caller. */
typedef struct rj_fields rj_fields;

/*
 * rj_item_fields - a copy of an item's fields, in the order their keys were
 * first set; release it with rj_fields_release().
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_item_fields(const rj_report* report, int32_t idx, rj_fields** out_fields);

/* rj_fields_count - how many fields the copy holds. RJ_OK, RJ_BAD_ARGUMENT. */
RJ_CAPI rj_status rj_fields_count(const rj_fields* fields, size_t* out_count);

/*
 * rj_fields_get - field `i` (0 .. count - 1) of the copy: its key (its
 * bytes and length; NUL-terminated too) and value, whose text lives as long
 * as the copy. Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX.
 */
RJ_CAPI rj_status rj_fields_get(const rj_fields* fields, size_t i, const char** out_key,
                                size_t* out_key_length, rj_field_value* out_value);

/* rj_fields_release - free a copy of fields; NULL does nothing. RJ_OK. */
RJ_CAPI rj_status rj_fields_release(rj_fields* fields);

/* ---- Reading ------------------------------------------------------------- */

/*
 * rj_report_item_count - the number of items, the root not counted.
 *
 * report:     the report.
 * out_count:  receives the count.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_item_count(const rj_report* report, int32_t* out_count);

/*
 * rj_report_current_index - the index of the open item; RJ_ROOT_INDEX when
 * nothing is open.
 *
 * report:   the report.
 * out_idx:  receives the index.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_current_index(const rj_report* report, int32_t* out_idx);

/*
 * rj_report_refresh - roll up the branch of one item: total the FATAL and
 * WARNING messages of every subtree into each item's error and warning
 * counts, and lift each status to the worst status below it.
 *
 * report:  the report.
 * idx:     the top of the branch: RJ_ROOT_INDEX or an item's index.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_refresh(rj_report* report, int32_t idx);

/*
 * rj_report_get_record - read one item as a record.
 *
 * report:      the report.
 * idx:         RJ_ROOT_INDEX or an item's index.
 * out_record:  receives the record (all 284 bytes are written).
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX.
 */
RJ_CAPI rj_status rj_report_get_record(const rj_report* report, int32_t idx, rj_record* out_record);

/*
 * rj_item_times - when an item was added and when the cursor left it, in
 * wall-clock nanoseconds since the Unix epoch.
 *
 * report:        the report.
 * idx:           RJ_ROOT_INDEX (the report's creation) or an item's index.
 * out_begin_ns:  receives when the item was added.
 * out_end_ns:    receives when it ended: at once for an item added without
 *                being opened and for a message, when it was closed for an
 *                opened one; -1 while it is open, and always for the root.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX.
 */
RJ_CAPI rj_status rj_item_times(const rj_report* report, int32_t idx, int64_t* out_begin_ns,
                                int64_t* out_end_ns);

/*
 * rj_report_text_form - the indented text form of one item and its branch.
 *
 * report:       the report.
 * idx:          RJ_ROOT_INDEX or an item's index.
 * min_status:   items whose status is below this are left out, together
 *               with their branches.
 * depth:        the indentation of the item itself, in steps of 4 blanks;
 *               its sub-items are indented one step more.
 * buffer:       receives the text and a terminating NUL; may be NULL when
 *               buffer_size is 0.
 * buffer_size:  the number of bytes at buffer.
 * out_size:     receives the size the text needs: its length in bytes plus
 *               1 for the terminating NUL.
 *
 * Every line of the text ends in a line feed. To learn the size, call with
 * buffer NULL and buffer_size 0, then call again with a buffer of *out_size
 * bytes. On a hooked report, messages that arrive between the two calls
 * make the text longer than the size learnt: rj_report_text_form_alloc()
 * gives the whole text in one call.
 *
 * Returns RJ_OK, with the text in buffer; RJ_BUFFER_TOO_SHORT when
 * buffer_size is less than the size needed: *out_size is set and nothing is
 * written to buffer; RJ_BAD_ARGUMENT; RJ_BAD_INDEX; RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_text_form(const rj_report* report, int32_t idx, int32_t min_status,
                                      int32_t depth, char* buffer, size_t buffer_size,
                                      size_t* out_size);

/*
 * rj_report_text_form_alloc - the text form, as rj_report_text_form() makes
 * it, in one call, in memory the library allocates.
 *
 * report, idx, min_status, depth: as for rj_report_text_form().
 * out_text:     receives the text and a terminating NUL; free it with
 *               rj_text_free().
 * out_length:   receives the text's length in bytes, the NUL not counted.
 *
 * While a report is hooked, companion reports may add messages between a
 * call that asks for the size and one that fills a buffer of that size;
 * this call builds and hands over the text under one hold of the report, so
 * it is always whole.
 *
 * Returns RJ_OK; RJ_BAD_ARGUMENT; RJ_BAD_INDEX; RJ_OUT_OF_MEMORY, with
 * *out_text and *out_length untouched.
 */
RJ_CAPI rj_status rj_report_text_form_alloc(const rj_report* report, int32_t idx,
                                            int32_t min_status, int32_t depth, char** out_text,
                                            size_t* out_length);

/*
 * rj_text_free - free a text from rj_report_text_form_alloc() or
 * rj_diff_node_path_text(); NULL does nothing.
 *
 * Returns RJ_OK.
 */
RJ_CAPI rj_status rj_text_free(char* text);

/*
 * rj_report_get_descr - the whole description of one item, however long.
 *
 * report:       the report.
 * idx:          RJ_ROOT_INDEX or an item's index.
 * buffer:       receives the description and a terminating NUL; may be NULL
 *               when buffer_size is 0.
 * buffer_size:  the number of bytes at buffer.
 * out_size:     receives the size the description needs: its length in
 *               bytes plus 1 for the terminating NUL.
 *
 * A record holds at most 256 bytes of a description; this call gives all of
 * it. Call with buffer NULL and buffer_size 0 to learn the size, as with
 * rj_report_text_form().
 *
 * Returns RJ_OK, with the description in buffer; RJ_BUFFER_TOO_SHORT when
 * buffer_size is less than the size needed: *out_size is set and nothing is
 * written to buffer; RJ_BAD_ARGUMENT; RJ_BAD_INDEX.
 */
RJ_CAPI rj_status rj_report_get_descr(const rj_report* report, int32_t idx, char* buffer,
                                      size_t buffer_size, size_t* out_size);

/* ---- The companion library ----------------------------------------------- */

/*
 * rj_report_hook_tessel - start listening to the companion library: from
 * now on each of its warnings becomes a WARNING message and each of its
 * errors a FATAL message below the report's open item, placed as
 * rj_report_warning() and rj_report_error() with RJ_TYPE_UNKNOWN place
 * them. Its other reports are ignored. Hooking a hooked report does nothing.
 *
 * report:  the report.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_hook_tessel(rj_report* report);

/*
 * rj_report_unhook_tessel - stop listening to the companion library. When
 * it returns, no message from that library reaches the report any more.
 * Unhooking a report that is not hooked does nothing.
 *
 * report:  the report.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_unhook_tessel(rj_report* report);

/* ---- The journal ---------------------------------------------------------- */

/*
 * rj_report_start_journal - keep the report in a file from now on.
 *
 * Creates the file, which must not exist, writes the report as it stands,
 * and from then on records every change in the file before the call that
 * makes it returns, so that the file survives the process being killed. A
 * journal the report had is stopped first.
 *
 * report:     the report.
 * path:       the file to create.
 * out_errno:  may be NULL; receives the system's error number when the
 *             call returns RJ_IO_ERROR (EEXIST for a path that exists).
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_IO_ERROR, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_start_journal(rj_report* report, const char* path, int32_t* out_errno);

/*
 * rj_report_stop_journal - write the end mark and close the journal. A
 * report without a journal is left alone. rj_report_destroy() does the same.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_stop_journal(rj_report* report);

/*
 * rj_report_sync_journal - put everything recorded so far on stable
 * storage, so that it survives a crash of the machine as well.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_sync_journal(rj_report* report);

/*
 * rj_report_journal_error - why the journal stopped by itself: a write that
 * failed (the disk full, the file too large) never fails a logging call;
 * the report goes on in memory and the file keeps every record before it.
 *
 * out_errno:  receives the system's error number, 0 when there was none.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_report_journal_error(const rj_report* report, int32_t* out_errno);

/*
 * rj_journal_load_info - what rj_journal_load() found. 80 bytes, no padding
 * on any build.
 */
typedef struct rj_journal_load_info {
    uint64_t records;         /* records read */
    uint64_t torn_bytes;      /* bytes of a torn end (a crash's) that were dropped */
    int64_t damaged_offset;   /* byte offset of the first damaged record, -1 for none */
    int64_t start_ns;         /* when the journal was started, ns since the Unix epoch */
    int32_t salvage;          /* in: nonzero reads up to the first damaged record */
    int32_t ended_cleanly;    /* 1 when the end mark was seen */
    uint32_t format_version;  /* of the file */
    int32_t reserved;         /* 0 */
    char library_version[32]; /* of the library that wrote it, NUL-terminated */
} rj_journal_load_info;

/*
 * rj_journal_load - rebuild a report from its journal: the same items with
 * every field, their times, the counts and the cursor. The file may be one
 * another process is still writing.
 *
 * path:        the journal.
 * info:        may be NULL; its salvage field is read, and on RJ_OK every
 *              field is written. On RJ_BAD_JOURNAL damaged_offset alone is
 *              written: the byte offset of the fault.
 * out_report:  receives a new report, which the caller destroys.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_IO_ERROR, RJ_BAD_JOURNAL,
 * RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_journal_load(const char* path, rj_journal_load_info* info,
                                  rj_report** out_report);

/* ---- The export for managed callers -------------------------------------- */

/*
 * rj_export_build - build the export of a report: its OM version, rolled up
 * as by rj_report_refresh() on its root, as a counted array of records.
 *
 * report:      the report; it is only read.
 * out_export:  receives the export; release it with rj_export_release().
 *
 * The export is an independent copy: later changes to the report, or its
 * destruction, do not reach it.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_export_build(const rj_report* report, rj_export** out_export);

/*
 * rj_report_om_version - the OM version of a report as a report of its own.
 *
 * report:      the report; it is only read.
 * out_report:  receives the new report, whose items are the OM version's
 *              (not rolled up: call rj_report_refresh() for the counts);
 *              release it with rj_report_destroy().
 *
 * The records of rj_export_build() are this report's, rolled up.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_om_version(const rj_report* report, rj_report** out_report);

/*
 * rj_export_release - free an export and its records.
 *
 * exp:  an export from rj_export_build(), or NULL to do nothing. It must not
 *       be used, nor released, again.
 *
 * Returns RJ_OK.
 */
RJ_CAPI rj_status rj_export_release(rj_export* exp);

/* ---- Exchange formats ------------------------------------------------------ */

/*
 * Formats rj_report_write() writes. Every writer streams the report item by
 * item; descriptions that are not valid UTF-8 are written as
 * docs/exchange-formats.md describes for each format. A JSON document is
 * read back by rj_report_read_json().
 */
enum {
    RJ_FORMAT_JSON = 0,  /* one JSON document (docs/schema/report.schema.json), which reads back
                            as a report */
    RJ_FORMAT_JUNIT = 1, /* JUnit XML: a suite per activity, a case per file and model, FATAL
                            messages as failures */
    RJ_FORMAT_OTLP = 2,  /* OTLP/JSON, one export request per line: items as spans, messages
                            as span events and log records */
    RJ_FORMAT_TRACE = 3  /* trace events: items as complete events, messages as instant
                            events */
};

/*
 * rj_report_write - write a report in one of the exchange formats.
 *
 * report:   the report; it is only read.
 * format:   an RJ_FORMAT_ value.
 * journal:  may be NULL; for a report from rj_journal_load(), the
 *           information it filled, which the JSON and OTLP headers carry.
 * out:      an open stream; it is written, not closed.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT (also for an unknown format), RJ_IO_ERROR
 * (the stream failed; part of the output may have been written),
 * RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_write(const rj_report* report, int32_t format,
                                  const rj_journal_load_info* journal, FILE* out);

/*
 * rj_report_write_path - the same into a file, created or replaced.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_IO_ERROR, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_write_path(const rj_report* report, int32_t format,
                                       const rj_journal_load_info* journal, const char* path);

/*
 * rj_report_read_json - rebuild a report from the JSON form that
 * rj_report_write() wrote: the same items with every field, their times,
 * the counts and the cursor.
 *
 * path:        the JSON document.
 * journal:     may be NULL; on RJ_OK receives the journal fields of the
 *              document's header (zero, damaged_offset -1, when it has none).
 * out_report:  receives a new report, which the caller destroys.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_IO_ERROR, RJ_BAD_DOCUMENT,
 * RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_report_read_json(const char* path, rj_journal_load_info* journal,
                                      rj_report** out_report);

/* ---- The difference of two runs ---------------------------------------------- */

/*
 * Objects (items that are not messages) of two reports are matched by their
 * path of types and descriptions, descriptions compared without regard to
 * the case of ASCII letters; messages belong to the nearest object above
 * them. The differences come ordered by object path, then kind, then text.
 */
enum {
    RJ_DIFF_OBJECT_ADDED = 0,     /* an object in the new run only */
    RJ_DIFF_OBJECT_REMOVED = 1,   /* an object in the base run only */
    RJ_DIFF_STATUS_CHANGED = 2,   /* the object's own status differs */
    RJ_DIFF_NEW_FATAL = 3,        /* more FATAL messages with this text */
    RJ_DIFF_NEW_WARNING = 4,      /* more WARNING messages with this text */
    RJ_DIFF_RESOLVED_FATAL = 5,   /* fewer FATAL messages with this text */
    RJ_DIFF_RESOLVED_WARNING = 6, /* fewer WARNING messages with this text */
    RJ_DIFF_SLOWER = 7,           /* longer beyond the threshold */
    RJ_DIFF_FASTER = 8,           /* shorter beyond the threshold */
    RJ_DIFF_FIELD_CHANGED = 9     /* a field differs or is in one run only: the difference
                                     names its key and has both runs' values */
};

/* What rj_diff_reports() compares. */
typedef struct rj_diff_options {
    double slower_percent;   /* durations compared when >= 0: beyond this many percent */
    int64_t min_duration_ns; /* objects shorter than this in both runs are not timed */
} rj_diff_options;

/* One difference, as rj_diff_get() gives it; its strings are the diff's. */
typedef struct rj_difference {
    int32_t kind;        /* an RJ_DIFF_ value */
    int32_t regression;  /* 1 when something got worse */
    const char* path;    /* "FILE batch1 / MODEL Front", "(report)" for the report */
    const char* message; /* the message kinds: its text; RJ_DIFF_FIELD_CHANGED: the
                            field's key; "" otherwise */
    int32_t count;       /* the message kinds: how many more or fewer */
    int32_t base_status; /* RJ_DIFF_STATUS_CHANGED: the statuses */
    int32_t new_status;
    int32_t reserved; /* 0 */
    int64_t base_ns;  /* RJ_DIFF_SLOWER, RJ_DIFF_FASTER: the durations; -1 otherwise */
    int64_t new_ns;
} rj_difference;

/* The differences of two runs, owned by the library. */
typedef struct rj_diff rj_diff;

/*
 * rj_diff_default_options - the options every interface diffs with unless
 * told otherwise (rj_diff_reports() with NULL options, `rj diff`, the C++,
 * Python and .NET interfaces): durations not compared (slower_percent -1),
 * and when they are, objects shorter than 1 ms in both runs left out
 * (min_duration_ns 1000000).
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_diff_default_options(rj_diff_options* out_options);

/*
 * rj_diff_reports - the differences from `base` to `now`.
 *
 * options:   may be NULL: the default options (rj_diff_default_options()).
 * out_diff:  receives the differences; release them with rj_diff_release().
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_diff_reports(const rj_report* base, const rj_report* now,
                                  const rj_diff_options* options, rj_diff** out_diff);

/*
 * rj_diff_reports_with_fields - rj_diff_reports() with thresholds for
 * numeric fields, as rj diff's --field takes them: "KEY:+20%" (a value grown
 * by more than 20 percent got worse), "KEY:-20%" (shrunk by more),
 * "KEY:20%" (either way); the % may be left out. A changed field without a
 * threshold is a difference that is no regression.
 *
 * thresholds:  `threshold_count` NUL-terminated specs; may be NULL when
 *              threshold_count is 0.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT (also for a spec of another form),
 * RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_diff_reports_with_fields(const rj_report* base, const rj_report* now,
                                              const rj_diff_options* options,
                                              const char* const* thresholds, size_t threshold_count,
                                              rj_diff** out_diff);

/*
 * rj_diff_count - how many differences there are, and how many of them are
 * regressions (out_regressions may be NULL).
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT.
 */
RJ_CAPI rj_status rj_diff_count(const rj_diff* diff, size_t* out_count, size_t* out_regressions);

/*
 * rj_diff_get - difference `index` (0 .. count - 1). Its strings live as
 * long as the diff. Its path's text is made at the first rj_diff_get() of
 * that difference and kept with the diff: a caller that reads every path of
 * a deep diff this way holds each one whole, which grows with the square of
 * the depth. rj_diff_get_linked() gives the path as a node of the diff's
 * table instead, and makes nothing.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_diff_get(const rj_diff* diff, size_t index, rj_difference* out_difference);

/* The report itself, as a node of a diff's table of objects: the node of a
   difference for the report, and the parent of a node at the top. */
#define RJ_DIFF_REPORT_NODE ((size_t)-1)

/*
 * rj_diff_get_linked - difference `index` as rj_diff_get() gives it, with
 * its path as a node instead of a text: out_difference->path is NULL and
 * *out_node names the difference's object in the diff's table of the
 * objects on the differences' paths (RJ_DIFF_REPORT_NODE for the report
 * itself). Each object is in the table once, however many differences lie
 * below it, so that the whole table takes memory in proportion to the
 * objects, not to the sum of the paths' lengths. rj_diff_node() reads a node
 * and names its parent; rj_diff_node_path_text() prints one path.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX.
 */
RJ_CAPI rj_status rj_diff_get_linked(const rj_diff* diff, size_t index,
                                     rj_difference* out_difference, size_t* out_node);

/*
 * rj_diff_node - node `node` of the diff's table of objects: its parent
 * (RJ_DIFF_REPORT_NODE for an object at the top), its depth (the number of
 * steps of its path: 1 at the top, its parent's depth plus 1 below), and its
 * step, the item type and the description as the runs spell it (the text
 * lives as long as the diff and may hold any bytes but NUL, " / " included).
 * Any out pointer may be NULL; out_type and out_descr are given together.
 * A parent's node number may be above or below its child's.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX (also for
 * RJ_DIFF_REPORT_NODE, which has no step).
 */
RJ_CAPI rj_status rj_diff_node(const rj_diff* diff, size_t node, size_t* out_parent,
                               size_t* out_depth, int32_t* out_type, const char** out_descr,
                               size_t* out_descr_length);

/*
 * rj_diff_node_path_text - the printed path of node `node`, as rj_diff_get()
 * and rj_diff_write() print it ("FILE batch1 / MODEL Front"; "(report)" for
 * RJ_DIFF_REPORT_NODE), made now, in memory the library allocates.
 *
 * out_text:    receives the text and a terminating NUL; free it with
 *              rj_text_free().
 * out_length:  receives the text's length in bytes, the NUL not counted.
 *
 * Returns RJ_OK; RJ_BAD_ARGUMENT; RJ_BAD_INDEX; RJ_OUT_OF_MEMORY, with
 * *out_text and *out_length untouched.
 */
RJ_CAPI rj_status rj_diff_node_path_text(const rj_diff* diff, size_t node, char** out_text,
                                         size_t* out_length);

/*
 * rj_diff_field_values - the values of the field of difference `index`
 * (RJ_DIFF_FIELD_CHANGED) in the base and the new run. Each has-flag is 1
 * when that run's object has the field, 0 when it has not (its value is then
 * zeroed). Texts live as long as the diff. Any out pointer may be NULL.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT (also for a difference of another kind),
 * RJ_BAD_INDEX.
 */
RJ_CAPI rj_status rj_diff_field_values(const rj_diff* diff, size_t index, rj_field_value* out_base,
                                       int32_t* out_has_base, rj_field_value* out_new,
                                       int32_t* out_has_new);

/*
 * rj_diff_path_step - step `step` of difference `index`'s object path, from
 * the top (0 .. steps - 1; the report itself has no steps): its item type and
 * its description as the runs spell it. With `out_type` and `out_descr` NULL
 * it gives only `out_steps`, the number of steps; otherwise a `step` past the
 * end is RJ_BAD_INDEX. The text lives as long as the diff and may hold any
 * bytes, " / " included: this is the path without the ambiguity of its
 * printed form.
 */
RJ_CAPI rj_status rj_diff_path_step(const rj_diff* diff, size_t index, size_t step,
                                    size_t* out_steps, int32_t* out_type, const char** out_descr,
                                    size_t* out_descr_length);

/*
 * rj_diff_write - the differences as text grouped by object path (json 0;
 * colour nonzero adds ANSI colours) or as JSON (json nonzero,
 * docs/schema/diff.schema.json); only the regressions when
 * regressions_only is nonzero.
 *
 * Returns RJ_OK, RJ_BAD_ARGUMENT, RJ_IO_ERROR, RJ_OUT_OF_MEMORY.
 */
RJ_CAPI rj_status rj_diff_write(const rj_diff* diff, int32_t json, int32_t regressions_only,
                                int32_t colour, FILE* out);

/*
 * rj_diff_release - free the differences; NULL does nothing.
 *
 * Returns RJ_OK.
 */
RJ_CAPI rj_status rj_diff_release(rj_diff* diff);

#ifdef __cplusplus
}
#endif

#endif /* RUNJOURNAL_CAPI_RUNJOURNAL_H */
