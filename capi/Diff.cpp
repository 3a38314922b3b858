// The C interface's difference of two runs.
#include "capi/detail/FieldValue.h"
#include "capi/detail/FileStream.h"
#include "capi/detail/Handle.h"
#include "diff/RunDiff.h"

#include <algorithm>
#include <memory>

// Compares two reports once and keeps the result in a handle that the other calls read by index.
// The two vectors run in parallel: paths[i] is the readable path of differences[i], made up front
// so that rj_diff_get can hand out a C string without allocating. Nothing changes the vectors
// after the handle is built, so strings borrowed from them stay valid until rj_diff_release.
// Callers usually ask for the count first, then read entries from 0 to count - 1, or have the
// whole list written as text or JSON.
struct rj_diff {
    std::vector<runjournal::RunDifference> differences;
    std::vector<std::string> paths; // PathText of each difference
};

// Reads the values off a default-constructed DiffOptions, so the C side holds no second copy of
// the numbers that could drift from the library's.
rj_status rj_diff_default_options(rj_diff_options* out_options) {
    if (out_options == nullptr)
        return RJ_BAD_ARGUMENT;
    const runjournal::DiffOptions defaults;
    out_options->slower_percent = defaults.slower_percent;
    out_options->min_duration_ns = defaults.min_duration_ns;
    return RJ_OK;
}

// Null options mean the library's defaults, and thresholds may be null when the count is 0. A
// threshold that doesn't parse ends the call with RJ_BAD_ARGUMENT before any comparing is done.
// out_diff is written as the last step, so on failure it keeps its former value and must not be
// released as a new handle.
rj_status rj_diff_reports_with_fields(const rj_report* base, const rj_report* now,
                                      const rj_diff_options* options,
                                      const char* const* thresholds, size_t threshold_count,
                                      rj_diff** out_diff) {
    if (base == nullptr || now == nullptr || out_diff == nullptr ||
        (thresholds == nullptr && threshold_count != 0))
        return RJ_BAD_ARGUMENT;
    for (size_t i = 0; i < threshold_count; ++i)
        if (thresholds[i] == nullptr)
            return RJ_BAD_ARGUMENT;
    return Guarded([&]() -> rj_status {
        runjournal::DiffOptions diffOptions;
        if (options != nullptr) {
            diffOptions.slower_percent = options->slower_percent;
            diffOptions.min_duration_ns = options->min_duration_ns;
        }
        for (size_t i = 0; i < threshold_count; ++i) {
            runjournal::FieldThreshold threshold;
            if (!runjournal::ParseFieldThreshold(thresholds[i], threshold))
                return RJ_BAD_ARGUMENT;
            diffOptions.field_thresholds.push_back(std::move(threshold));
        }
        // Owned by the unique_ptr until both vectors are filled, so an exception from the
        // comparison or from building a path frees the partial result.
        auto diff = std::make_unique<rj_diff>();
        diff->differences = runjournal::DiffRuns(ReportOf(base), ReportOf(now), diffOptions);
        diff->paths.reserve(diff->differences.size());
        for (const runjournal::RunDifference& d : diff->differences)
            diff->paths.push_back(runjournal::PathText(d.path));
        *out_diff = diff.release();
        return RJ_OK;
    });
}

rj_status rj_diff_reports(const rj_report* base, const rj_report* now,
                          const rj_diff_options* options, rj_diff** out_diff) {
    return rj_diff_reports_with_fields(base, now, options, nullptr, 0, out_diff);
}

// The regression count is optional and costs a pass over the list. Five differences with two
// flagged give 5 and 2.
rj_status rj_diff_count(const rj_diff* diff, size_t* out_count, size_t* out_regressions) {
    if (diff == nullptr || out_count == nullptr)
        return RJ_BAD_ARGUMENT;
    *out_count = diff->differences.size();
    if (out_regressions != nullptr)
        *out_regressions = static_cast<size_t>(
            std::count_if(diff->differences.begin(), diff->differences.end(),
                          [](const runjournal::RunDifference& d) { return d.regression; }));
    return RJ_OK;
}

// Fills a local struct and copies it out whole. Its path and message point into the handle and are
// not the caller's to free.
rj_status rj_diff_get(const rj_diff* diff, size_t index, rj_difference* out_difference) {
    if (diff == nullptr || out_difference == nullptr)
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    const runjournal::RunDifference& d = diff->differences[index];
    rj_difference out{};
    out.kind = static_cast<std::int32_t>(d.kind);
    out.regression = d.regression ? 1 : 0;
    out.path = diff->paths[index].c_str();
    // A changed field has its name passed in the message slot; its two values come from
    // rj_diff_field_values.
    out.message = d.kind == runjournal::DifferenceKind::FieldChanged ? d.field.c_str()
                                                                     : d.message.c_str();
    out.count = d.count;
    out.base_status = d.base_status;
    out.new_status = d.new_status;
    out.base_ns = d.base_ns;
    out.new_ns = d.new_ns;
    *out_difference = out;
    return RJ_OK;
}

// Works for FieldChanged entries and answers RJ_BAD_ARGUMENT for other kinds. Each output may be
// null. A side that lacks the field gets a zeroed value and a flag of 0, so read the flag to tell
// a missing value from a real zero.
rj_status rj_diff_field_values(const rj_diff* diff, size_t index, rj_field_value* out_base,
                               std::int32_t* out_has_base, rj_field_value* out_new,
                               std::int32_t* out_has_new) {
    if (diff == nullptr)
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    const runjournal::RunDifference& d = diff->differences[index];
    if (d.kind != runjournal::DifferenceKind::FieldChanged)
        return RJ_BAD_ARGUMENT;
    if (out_base != nullptr)
        *out_base = d.has_base_value ? ToCFieldValue(d.base_value) : rj_field_value{};
    if (out_has_base != nullptr)
        *out_has_base = d.has_base_value ? 1 : 0;
    if (out_new != nullptr)
        *out_new = d.has_new_value ? ToCFieldValue(d.new_value) : rj_field_value{};
    if (out_has_new != nullptr)
        *out_has_new = d.has_new_value ? 1 : 0;
    return RJ_OK;
}

// Type and description must be asked for together or not at all. With both null the call reports
// just the number of steps and ignores step. On a path of 3 steps, 0 to 2 are valid; step 3 gives
// RJ_BAD_INDEX, though out_steps has by then been set to 3.
rj_status rj_diff_path_step(const rj_diff* diff, size_t index, size_t step, size_t* out_steps,
                            std::int32_t* out_type, const char** out_descr,
                            size_t* out_descr_length) {
    if (diff == nullptr || (out_type == nullptr) != (out_descr == nullptr))
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    const runjournal::DiffPath& path = diff->differences[index].path;
    if (out_steps != nullptr)
        *out_steps = path.size();
    if (out_type == nullptr)
        return RJ_OK;
    if (step >= path.size())
        return RJ_BAD_INDEX;
    *out_type = path[step].type;
    *out_descr = path[step].descr.c_str();
    if (out_descr_length != nullptr)
        *out_descr_length = path[step].descr.size();
    return RJ_OK;
}

rj_status rj_diff_write(const rj_diff* diff, std::int32_t json, std::int32_t regressions_only,
                        std::int32_t colour, FILE* out) {
    if (diff == nullptr || out == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&]() -> rj_status {
        FileStream stream(out);
        if (json != 0)
            runjournal::WriteDiffJson(stream, diff->differences, regressions_only != 0);
        else
            runjournal::WriteDiffText(stream, diff->differences, regressions_only != 0,
                                      colour != 0);
        // Flushed before the test so that a write error held back by buffering still shows up as
        // RJ_IO_ERROR.
        stream.flush();
        return stream ? RJ_OK : RJ_IO_ERROR;
    });
}

rj_status rj_diff_release(rj_diff* diff) {
    delete diff;
    return RJ_OK;
}
