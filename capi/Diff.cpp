// The C interface's difference of two runs.
#include "capi/detail/FieldValue.h"
#include "capi/detail/FileStream.h"
#include "capi/detail/Handle.h"
#include "diff/RunDiff.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

// Gives C callers the outcome of comparing two runs. The comparison runs once, in
// rj_diff_reports_with_fields, and the functions after it only read the stored differences, except
// that path texts are built on demand under a lock. A caller can take a difference's path as one
// text, step by step, or as a node number to follow from parent to parent. The message and path
// pointers in an rj_difference belong to the diff and end with rj_diff_release, while
// rj_diff_node_path_text gives the caller a copy to free.
struct rj_diff {
    std::vector<runjournal::RunDifference> differences;
    // The objects on the differences' paths, each once (null when every
    // difference is the report's).
    runjournal::DiffPath::Table nodes;
    // The path texts rj_diff_get has handed out, each made at its first call
    // for its difference and kept as long as the diff.
    mutable std::mutex textsLock;
    mutable std::vector<std::unique_ptr<const std::string>> texts;
};

namespace {

// Inside, a negative number means that there is no node. The C side has an unsigned type, so -1
// becomes RJ_DIFF_REPORT_NODE, while 4 stays 4.
std::size_t NodeNumber(std::int32_t node) {
    return node < 0 ? RJ_DIFF_REPORT_NODE : static_cast<std::size_t>(node);
}

// Node `node` of the table, or null for a number that names none.
const runjournal::DiffPath::Node* NodeAt(const rj_diff& diff, std::size_t node) {
    if (diff.nodes == nullptr || node >= diff.nodes->size())
        return nullptr;
    return &(*diff.nodes)[node];
}

// The text rj_diff_get hands out for difference `index`.
const std::string& PathTextOf(const rj_diff& diff, std::size_t index) {
    // Callers hold a const diff and may read it from several threads, yet the first request for a
    // text writes to `texts`.
    const std::lock_guard<std::mutex> hold(diff.textsLock);
    // Sized once, at the first request, with one empty slot per difference. The index is not
    // checked here, so callers must have done that.
    if (diff.texts.empty())
        diff.texts.resize(diff.differences.size());
    std::unique_ptr<const std::string>& text = diff.texts[index];
    if (text == nullptr)
        text =
            std::make_unique<const std::string>(runjournal::PathText(diff.differences[index].path));
    // The reference may outlive the lock, because a text is never changed or replaced once made.
    return *text;
}

// A difference as the C interface gives it, its path NULL.
rj_difference WithoutPath(const runjournal::RunDifference& d) {
    rj_difference out{};
    out.kind = static_cast<std::int32_t>(d.kind);
    out.regression = d.regression ? 1 : 0;
    out.path = nullptr;
    // A changed field puts its name here, and its values come from rj_diff_field_values. The
    // pointer leads into `d`, so `d` must be the diff's own element and not a temporary copy.
    out.message =
        d.kind == runjournal::DifferenceKind::FieldChanged ? d.field.c_str() : d.message.c_str();
    out.count = d.count;
    out.base_status = d.base_status;
    out.new_status = d.new_status;
    out.base_ns = d.base_ns;
    out.new_ns = d.new_ns;
    return out;
}

} // namespace

// Reads the defaults from a fresh DiffOptions, so they are the same values that a comparison with
// null options uses.
rj_status rj_diff_default_options(rj_diff_options* out_options) {
    if (out_options == nullptr)
        return RJ_BAD_ARGUMENT;
    const runjournal::DiffOptions defaults;
    out_options->slower_percent = defaults.slower_percent;
    out_options->min_duration_ns = defaults.min_duration_ns;
    return RJ_OK;
}

rj_status rj_diff_reports_with_fields(const rj_report* base, const rj_report* now,
                                      const rj_diff_options* options, const char* const* thresholds,
                                      size_t threshold_count, rj_diff** out_diff) {
    if (base == nullptr || now == nullptr || out_diff == nullptr ||
        (thresholds == nullptr && threshold_count != 0))
        return RJ_BAD_ARGUMENT;
    // Null texts are refused before any work starts. A text that doesn't parse gives the same
    // status further down, and in both cases *out_diff is left as it was.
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
        auto diff = std::make_unique<rj_diff>();
        diff->differences = runjournal::DiffRuns(ReportOf(base), ReportOf(now), diffOptions);
        // Differences of the report itself carry no table, so the first path that has one supplies
        // it: with null, null and T, the loop stops at the third. This relies on the paths of one
        // comparison sharing a single table, since node numbers are looked up in this one alone.
        for (const runjournal::RunDifference& d : diff->differences)
            if (d.path.table() != nullptr) {
                diff->nodes = d.path.table();
                break;
            }
        *out_diff = diff.release();
        return RJ_OK;
    });
}

rj_status rj_diff_reports(const rj_report* base, const rj_report* now,
                          const rj_diff_options* options, rj_diff** out_diff) {
    // No thresholds: a null array is accepted because its count is 0.
    return rj_diff_reports_with_fields(base, now, options, nullptr, 0, out_diff);
}

rj_status rj_diff_count(const rj_diff* diff, size_t* out_count, size_t* out_regressions) {
    if (diff == nullptr || out_count == nullptr)
        return RJ_BAD_ARGUMENT;
    *out_count = diff->differences.size();
    // The regressions are counted anew at each call, and only when the caller asks for them.
    if (out_regressions != nullptr)
        *out_regressions = static_cast<size_t>(
            std::count_if(diff->differences.begin(), diff->differences.end(),
                          [](const runjournal::RunDifference& d) { return d.regression; }));
    return RJ_OK;
}

rj_status rj_diff_get(const rj_diff* diff, size_t index, rj_difference* out_difference) {
    if (diff == nullptr || out_difference == nullptr)
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    return Guarded([&] {
        // Filled in a local first, so that the caller's struct is written only after the path
        // text, which may need memory, has been made.
        rj_difference out = WithoutPath(diff->differences[index]);
        out.path = PathTextOf(*diff, index).c_str();
        *out_difference = out;
        return RJ_OK;
    });
}

// Gives a difference without building its path text: `path` stays NULL, and *out_node is where to
// start with rj_diff_node or rj_diff_node_path_text. It takes no lock, as it doesn't touch
// `texts`.
rj_status rj_diff_get_linked(const rj_diff* diff, size_t index, rj_difference* out_difference,
                             size_t* out_node) {
    if (diff == nullptr || out_difference == nullptr || out_node == nullptr)
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    const runjournal::RunDifference& d = diff->differences[index];
    *out_difference = WithoutPath(d);
    *out_node = NodeNumber(d.path.node());
    return RJ_OK;
}

rj_status rj_diff_node(const rj_diff* diff, size_t node, size_t* out_parent, size_t* out_depth,
                       std::int32_t* out_type, const char** out_descr, size_t* out_descr_length) {
    // The type and the description are asked for together or not at all; each of the other outputs
    // may be null on its own.
    if (diff == nullptr || (out_type == nullptr) != (out_descr == nullptr))
        return RJ_BAD_ARGUMENT;
    const runjournal::DiffPath::Node* entry = NodeAt(*diff, node);
    if (entry == nullptr)
        return RJ_BAD_INDEX;
    // A negative parent comes out as RJ_DIFF_REPORT_NODE, which is where a walk up the path ends.
    if (out_parent != nullptr)
        *out_parent = NodeNumber(entry->parent);
    if (out_depth != nullptr)
        *out_depth = static_cast<std::size_t>(entry->depth);
    if (out_type != nullptr) {
        *out_type = entry->step.type;
        *out_descr = entry->step.descr.c_str();
    }
    if (out_descr_length != nullptr)
        *out_descr_length = entry->step.descr.size();
    return RJ_OK;
}

rj_status rj_diff_node_path_text(const rj_diff* diff, size_t node, char** out_text,
                                 size_t* out_length) {
    if (diff == nullptr || out_text == nullptr || out_length == nullptr)
        return RJ_BAD_ARGUMENT;
    // The report's number has no entry in the table, so it must be let through before the look-up.
    // It is then written as an empty DiffPath.
    if (node != RJ_DIFF_REPORT_NODE && NodeAt(*diff, node) == nullptr)
        return RJ_BAD_INDEX;
    return Guarded([&] {
        const std::string text = runjournal::PathText(
            node == RJ_DIFF_REPORT_NODE
                ? runjournal::DiffPath()
                : runjournal::DiffPath(diff->nodes, static_cast<std::int32_t>(node)));
        // The caller owns this copy and can release it with rj_text_free. The length given back
        // leaves out the NUL: "abc" takes 4 bytes and reports 3.
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (copy == nullptr)
            return RJ_OUT_OF_MEMORY;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *out_text = copy;
        *out_length = text.size();
        return RJ_OK;
    });
}

rj_status rj_diff_field_values(const rj_diff* diff, size_t index, rj_field_value* out_base,
                               std::int32_t* out_has_base, rj_field_value* out_new,
                               std::int32_t* out_has_new) {
    if (diff == nullptr)
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    const runjournal::RunDifference& d = diff->differences[index];
    // Only a changed field has values to give; a valid index of another kind is RJ_BAD_ARGUMENT,
    // not RJ_BAD_INDEX.
    if (d.kind != runjournal::DifferenceKind::FieldChanged)
        return RJ_BAD_ARGUMENT;
    // A side without the field gets a zeroed value, so the flags are what tell a missing field
    // from one that is zero. A field present only in the new run gives flags 0 and 1.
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

rj_status rj_diff_path_step(const rj_diff* diff, size_t index, size_t step, size_t* out_steps,
                            std::int32_t* out_type, const char** out_descr,
                            size_t* out_descr_length) {
    if (diff == nullptr || (out_type == nullptr) != (out_descr == nullptr))
        return RJ_BAD_ARGUMENT;
    if (index >= diff->differences.size())
        return RJ_BAD_INDEX;
    const runjournal::DiffPath& path = diff->differences[index].path;
    // Set before the step is checked, so the count arrives even with RJ_BAD_INDEX: on a path of 3
    // steps, step 3 is refused but *out_steps is 3.
    if (out_steps != nullptr)
        *out_steps = path.size();
    // Without a place for the type and description, the call only asks for the number of steps.
    // `step` is then ignored and *out_descr_length is not written.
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

// Any nonzero flag counts as yes. `colour` matters only for the text form, as the JSON writer
// doesn't take it.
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
        // Flushed before the stream's state is read, so that a failure to write out buffered bytes
        // also ends in RJ_IO_ERROR.
        stream.flush();
        return stream ? RJ_OK : RJ_IO_ERROR;
    });
}

rj_status rj_diff_release(rj_diff* diff) {
    // Also frees the path texts handed out by rj_diff_get, so their pointers must not be used
    // afterwards. A null diff is accepted, since deleting null does nothing.
    delete diff;
    return RJ_OK;
}
