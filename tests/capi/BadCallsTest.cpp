// Calls that the C interface refuses return their code and change nothing:
// not the report, not the out-parameters.
#include "CApiFixtures.h"

#include <functional>

namespace {

// Out-parameters, each set to a value that no successful call gives.
struct Outs {
    // These two pointers are compared byte by byte and never followed.
    rj_report* report = reinterpret_cast<rj_report*>(0x5a5a);
    rj_export* exp = reinterpret_cast<rj_export*>(0x6b6b);
    std::int32_t idx = 0x1234567;
    std::int32_t count = 0x2345678;
    std::int32_t closed = 0x3456789;
    std::size_t size = 0x4567;
    std::int64_t begin = 0x56789ab;
    std::int64_t end = 0x6789abc;
    rj_record record;
    char buffer[16];

    Outs() {
        // Fills the whole record, padding included, so that Bytes() compares defined bytes and a
        // write to any member shows.
        std::memset(&record, 0xab, sizeof record);
        std::memset(buffer, 'x', sizeof buffer);
    }
    // Joins the raw bytes of the out-parameters into one string, so that a single comparison
    // before and after a call covers them. Values are copied byte for byte, and zero bytes count
    // like others.
    std::string Bytes() const {
        std::string bytes;
        bytes.append(reinterpret_cast<const char*>(&report), sizeof report);
        bytes.append(reinterpret_cast<const char*>(&exp), sizeof exp);
        bytes.append(reinterpret_cast<const char*>(&idx), sizeof idx);
        bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
        bytes.append(reinterpret_cast<const char*>(&closed), sizeof closed);
        bytes.append(reinterpret_cast<const char*>(&begin), sizeof begin);
        bytes.append(reinterpret_cast<const char*>(&end), sizeof end);
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
        bytes.append(buffer, sizeof buffer);
        return bytes; // size is left out: RJ_BUFFER_TOO_SHORT reports it
    }
};

// One row of the table below: a call with one fault in it and the status it must return. `name` is
// printed when a check on the row fails. A row that passes a null report ignores its first
// parameter.
struct BadCall {
    const char* name;
    std::function<rj_status(rj_report*, Outs&)> call;
    rj_status status;
};

// 33 bytes long, so as the name of a model it has to be shortened.
const char kLongModel[] = "A model name longer than 20 bytes";
// Also the first index past the end: the items are 0 to 18, and -1 is the root, so -2 and 19 are
// the nearest bad indices on either side.
const std::int32_t kCount = 19; // items of the report under test

} // namespace

TEST(CApiBadCalls, ChangeNothing) {
    // Valid type, state and saved values for the rows that need them, so that these arguments
    // cannot be the cause of a refusal. The lambdas capture them by reference, which ties the
    // table to this function's scope.
    const std::int32_t T = RJ_TYPE_FILE, S = RJ_ITEM_INFO, V = RJ_SAVED_NONE;
    // The rows are grouped by expected status: null arguments, bad indices, short buffers. The
    // arguments beside the faulty one are good, such as the root's index -1 or item 0, so the
    // status can be put down to that one fault.
    const BadCall calls[] = {
        // A null report or a null required pointer.
        {"create, null out", [](rj_report*, Outs&) { return rj_report_create("d", nullptr); },
         RJ_BAD_ARGUMENT},
        {"create, null descr",
         [](rj_report*, Outs& o) { return rj_report_create(nullptr, &o.report); }, RJ_BAD_ARGUMENT},
        {"add, null report",
         [&](rj_report*, Outs& o) { return rj_report_add_item(nullptr, -1, "d", T, S, V, &o.idx); },
         RJ_BAD_ARGUMENT},
        {"add, null descr",
         [&](rj_report* r, Outs& o) { return rj_report_add_item(r, -1, nullptr, T, S, V, &o.idx); },
         RJ_BAD_ARGUMENT},
        {"open, null report",
         [&](rj_report*, Outs& o) { return rj_report_open_item(nullptr, "d", T, S, V, &o.idx); },
         RJ_BAD_ARGUMENT},
        {"open, null descr",
         [&](rj_report* r, Outs& o) { return rj_report_open_item(r, nullptr, T, S, V, &o.idx); },
         RJ_BAD_ARGUMENT},
        {"close, null report",
         [](rj_report*, Outs& o) { return rj_report_close_item(nullptr, &o.closed); },
         RJ_BAD_ARGUMENT},
        {"clear, null report", [](rj_report*, Outs&) { return rj_report_clear(nullptr); },
         RJ_BAD_ARGUMENT},
        {"info, null report", [&](rj_report*, Outs&) { return rj_report_info(nullptr, "m", T); },
         RJ_BAD_ARGUMENT},
        {"info, null text", [&](rj_report* r, Outs&) { return rj_report_info(r, nullptr, T); },
         RJ_BAD_ARGUMENT},
        {"warning, null report",
         [&](rj_report*, Outs&) { return rj_report_warning(nullptr, "m", T); }, RJ_BAD_ARGUMENT},
        {"warning, null text",
         [&](rj_report* r, Outs&) { return rj_report_warning(r, nullptr, T); }, RJ_BAD_ARGUMENT},
        {"error, null report", [&](rj_report*, Outs&) { return rj_report_error(nullptr, "m", T); },
         RJ_BAD_ARGUMENT},
        {"error, null text", [&](rj_report* r, Outs&) { return rj_report_error(r, nullptr, T); },
         RJ_BAD_ARGUMENT},
        {"count, null report",
         [](rj_report*, Outs& o) { return rj_report_item_count(nullptr, &o.count); },
         RJ_BAD_ARGUMENT},
        {"count, null out", [](rj_report* r, Outs&) { return rj_report_item_count(r, nullptr); },
         RJ_BAD_ARGUMENT},
        {"cursor, null report",
         [](rj_report*, Outs& o) { return rj_report_current_index(nullptr, &o.idx); },
         RJ_BAD_ARGUMENT},
        {"cursor, null out",
         [](rj_report* r, Outs&) { return rj_report_current_index(r, nullptr); }, RJ_BAD_ARGUMENT},
        {"refresh, null report", [](rj_report*, Outs&) { return rj_report_refresh(nullptr, -1); },
         RJ_BAD_ARGUMENT},
        {"record, null report",
         [](rj_report*, Outs& o) { return rj_report_get_record(nullptr, -1, &o.record); },
         RJ_BAD_ARGUMENT},
        {"record, null out",
         [](rj_report* r, Outs&) { return rj_report_get_record(r, 0, nullptr); }, RJ_BAD_ARGUMENT},
        {"times, null report",
         [](rj_report*, Outs& o) { return rj_item_times(nullptr, -1, &o.begin, &o.end); },
         RJ_BAD_ARGUMENT},
        {"times, null begin",
         [](rj_report* r, Outs& o) { return rj_item_times(r, 0, nullptr, &o.end); },
         RJ_BAD_ARGUMENT},
        {"times, null end",
         [](rj_report* r, Outs& o) { return rj_item_times(r, 0, &o.begin, nullptr); },
         RJ_BAD_ARGUMENT},
        {"text, null report",
         [](rj_report*, Outs& o) {
             // The buffer and its size are valid here; the report alone is missing.
             return rj_report_text_form(nullptr, -1, 0, 0, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BAD_ARGUMENT},
        {"text, null size",
         [](rj_report* r, Outs& o) {
             // The size is a required output: without it the call is refused even though the
             // buffer is given.
             return rj_report_text_form(r, -1, 0, 0, o.buffer, sizeof o.buffer, nullptr);
         },
         RJ_BAD_ARGUMENT},
        {"text, null buffer of a size",
         [](rj_report* r, Outs& o) {
             // A size of 16 promises room that a null buffer does not have, so this is a bad
             // argument and not a buffer that is too short.
             return rj_report_text_form(r, -1, 0, 0, nullptr, 16, &o.size);
         },
         RJ_BAD_ARGUMENT},
        {"descr, null report",
         [](rj_report*, Outs& o) {
             return rj_report_get_descr(nullptr, -1, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BAD_ARGUMENT},
        {"descr, null size",
         [](rj_report* r, Outs& o) {
             return rj_report_get_descr(r, -1, o.buffer, sizeof o.buffer, nullptr);
         },
         RJ_BAD_ARGUMENT},
        {"descr, null buffer of a size",
         [](rj_report* r, Outs& o) { return rj_report_get_descr(r, -1, nullptr, 16, &o.size); },
         RJ_BAD_ARGUMENT},
        {"om version, null report",
         [](rj_report*, Outs& o) { return rj_report_om_version(nullptr, &o.report); },
         RJ_BAD_ARGUMENT},
        {"om version, null out",
         [](rj_report* r, Outs&) { return rj_report_om_version(r, nullptr); }, RJ_BAD_ARGUMENT},
        {"hook, null report", [](rj_report*, Outs&) { return rj_report_hook_tessel(nullptr); },
         RJ_BAD_ARGUMENT},
        {"unhook, null report", [](rj_report*, Outs&) { return rj_report_unhook_tessel(nullptr); },
         RJ_BAD_ARGUMENT},
        {"export, null report",
         [](rj_report*, Outs& o) { return rj_export_build(nullptr, &o.exp); }, RJ_BAD_ARGUMENT},
        {"export, null out", [](rj_report* r, Outs&) { return rj_export_build(r, nullptr); },
         RJ_BAD_ARGUMENT},

        // An index that names neither the root nor an item.
        {"add, parent -2",
         [&](rj_report* r, Outs& o) { return rj_report_add_item(r, -2, "d", T, S, V, &o.idx); },
         RJ_BAD_INDEX},
        {"add, parent = count",
         [&](rj_report* r, Outs& o) { return rj_report_add_item(r, kCount, "d", T, S, V, &o.idx); },
         RJ_BAD_INDEX},
        {"add, parent INT32_MIN",
         [&](rj_report* r, Outs& o) {
             // The lowest 32-bit value: a check that subtracts from the index or tests for -2
             // alone would miss it.
             return rj_report_add_item(r, INT32_MIN, "d", T, S, V, &o.idx);
         },
         RJ_BAD_INDEX},
        {"add, a name to shorten and a bad parent",
         [&](rj_report* r, Outs& o) {
             // Two things happen at once: the name needs shortening and the parent does not exist.
             // The bad index must win before shortening leaves a trace, which the comparison of
             // snapshots would reveal.
             return rj_report_add_item(r, INT32_MAX, kLongModel, RJ_TYPE_MODEL, S, V, &o.idx);
         },
         RJ_BAD_INDEX},
        {"refresh, index -2", [](rj_report* r, Outs&) { return rj_report_refresh(r, -2); },
         RJ_BAD_INDEX},
        {"refresh, index = count", [](rj_report* r, Outs&) { return rj_report_refresh(r, kCount); },
         RJ_BAD_INDEX},
        {"record, index = count",
         [](rj_report* r, Outs& o) { return rj_report_get_record(r, kCount, &o.record); },
         RJ_BAD_INDEX},
        {"record, index INT32_MIN",
         [](rj_report* r, Outs& o) { return rj_report_get_record(r, INT32_MIN, &o.record); },
         RJ_BAD_INDEX},
        {"times, index = count",
         [](rj_report* r, Outs& o) { return rj_item_times(r, kCount, &o.begin, &o.end); },
         RJ_BAD_INDEX},
        {"times, index -2",
         [](rj_report* r, Outs& o) { return rj_item_times(r, -2, &o.begin, &o.end); },
         RJ_BAD_INDEX},
        {"text, index -2",
         [](rj_report* r, Outs& o) {
             // The buffer is large enough to be accepted as an argument, so the index decides. It
             // is the first value below the root's -1.
             return rj_report_text_form(r, -2, 0, 0, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BAD_INDEX},
        {"descr, index -2",
         [](rj_report* r, Outs& o) {
             return rj_report_get_descr(r, -2, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BAD_INDEX},
        {"descr, index = count",
         [](rj_report* r, Outs& o) {
             // Index 19 in a report of 19 items: a bounds test written with <= in place of < would
             // let it through.
             return rj_report_get_descr(r, kCount, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BAD_INDEX},
        {"text, index = count",
         [](rj_report* r, Outs& o) {
             return rj_report_text_form(r, kCount, 0, 0, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BAD_INDEX},

        // A buffer too short for the text form or the description of the root.
        {"descr, buffer too short",
         [](rj_report* r, Outs& o) { return rj_report_get_descr(r, -1, o.buffer, 4, &o.size); },
         RJ_BUFFER_TOO_SHORT},
        {"text, buffer too short",
         [](rj_report* r, Outs& o) {
             // The full 16 bytes are offered and are still too few. The buffer must keep its 'x'
             // bytes, so a text that does not fit is not written in part either. The row above
             // does the same with 4 bytes for the 11 letters and blank of "Nightly run".
             return rj_report_text_form(r, -1, 0, 0, o.buffer, sizeof o.buffer, &o.size);
         },
         RJ_BUFFER_TOO_SHORT},
    };

    // "Nightly run" with an open item and rolled-up counts: 19 items.
    ReportPtr report = NightlyRunThroughC();
    // The open item gives a refused open, close or clear something to disturb. The null last
    // argument is accepted: the index of the new item is an optional output, unlike the outputs
    // that the table lists as required.
    ASSERT_EQ(RJ_OK, rj_report_open_item(report.get(), "open", RJ_TYPE_ACTIVITY, S, V, nullptr));
    // Rolls up the counts before the snapshot is taken, so that the comparison starts from settled
    // values.
    ASSERT_EQ(RJ_OK, rj_report_refresh(report.get(), RJ_ROOT_INDEX));
    // Taken once. Each row is compared with this first state, so a change made by one row also
    // fails the rows after it; the first name reported is the one to look at.
    const Snapshot before(report.get());
    // The rows that use kCount as a bad index depend on this. If the fixture gained an item, 19
    // would become a valid index and those calls would succeed and alter the report, so the test
    // stops here instead.
    ASSERT_EQ(kCount, before.count);
    // The cursor stands on the item just opened, the last one, at index 18. A refused call that
    // moved it would differ from the snapshot.
    ASSERT_EQ(kCount - 1, before.current);
    for (const BadCall& bad : calls) {
        // Fresh for each row, so that a value written by one call cannot hide or cause a failure
        // in the next.
        Outs outs;
        const std::string outsBefore = outs.Bytes();
        // The call runs here, as an argument of the check; the two comparisons after it look at
        // what it left behind, first in the outputs and then in the report.
        EXPECT_EQ(bad.status, bad.call(report.get(), outs)) << bad.name;
        EXPECT_EQ(outsBefore, outs.Bytes()) << bad.name;
        EXPECT_TRUE(before == Snapshot(report.get())) << bad.name;
    }
}
