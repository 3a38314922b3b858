// The rows one run gives the archive, in the column order of
// ArchiveSchema.cpp. Each row type lists its fields once, in Visit, which
// every engine's writer walks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runjournal {
namespace archive {

struct RunRow {
    std::uint64_t run = 0;
    std::string host, job, description, tags;
    std::int64_t start_ns = 0, end_ns = 0, clean_end = 0, item_count = 0, object_count = 0,
                 fatal_count = 0, warning_count = 0, status = 0;
    std::string library_version, source_path;
    std::int64_t journal_size = 0, records_read = 0, version = 0;

    template <typename V> void Visit(V& v) const {
        v.Id(run), v.Text(host), v.Text(job), v.Text(description), v.Text(tags);
        v.Int(start_ns), v.Int(end_ns), v.Int(clean_end), v.Int(item_count), v.Int(object_count);
        v.Int(fatal_count);
        v.Int(warning_count), v.Int(status), v.Text(library_version), v.Text(source_path);
        v.Int(journal_size), v.Int(records_read), v.Int(version);
    }
};

struct ItemRow {
    std::uint64_t run = 0;
    std::int64_t idx = 0, parent = -1, depth = 0, type = 0, status = 0, saved = 0, error_count = 0,
                 warning_count = 0, begin_ns = 0, end_ns = -1;
    std::string name;
    std::uint64_t object_id = 0;
    std::int64_t version = 0;

    template <typename V> void Visit(V& v) const {
        v.Id(run), v.Int(idx), v.Int(parent), v.Int(depth), v.Int(type), v.Int(status);
        v.Int(saved), v.Int(error_count), v.Int(warning_count), v.Int(begin_ns), v.Int(end_ns);
        v.Text(name), v.Id(object_id), v.Int(version);
    }
};

// What one object's items add up to in one run (the items that are not
// messages; an item counts in the times once it has ended).
struct RunObjectRow {
    std::uint64_t run = 0, object_id = 0;
    std::int64_t items = 0, timed_items = 0, timed_ns = 0, longest_ns = -1;
    std::int64_t version = 0;

    template <typename V> void Visit(V& v) const {
        v.Id(run), v.Id(object_id), v.Int(items), v.Int(timed_items), v.Int(timed_ns);
        v.Int(longest_ns), v.Int(version);
    }
};

struct ObjectRow {
    std::uint64_t object_id = 0;
    std::string path;
    std::int64_t type = 0;
    std::string name;
    std::int64_t depth = 0;

    template <typename V> void Visit(V& v) const {
        v.Id(object_id), v.Text(path), v.Int(type), v.Text(name), v.Int(depth);
    }
};

struct FieldRow {
    std::uint64_t run = 0;
    std::int64_t idx = 0;
    std::string key;
    std::int64_t kind = 0, integer = 0;
    double real = 0;
    std::string text;
    std::int64_t version = 0;

    template <typename V> void Visit(V& v) const {
        v.Id(run), v.Int(idx), v.Text(key), v.Int(kind), v.Int(integer), v.Real(real);
        v.Text(text), v.Int(version);
    }
};

// Everything one run puts into the archive. The runs row goes in last.
struct RunRows {
    RunRow run;
    std::vector<ItemRow> items;
    std::vector<FieldRow> fields;
    std::vector<ObjectRow> objects;        // each object of the run once
    std::vector<RunObjectRow> run_objects; // the same objects, in the same order

    std::size_t RowCount() const {
        return 1 + items.size() + fields.size() + objects.size() + run_objects.size();
    }
};

} // namespace archive
} // namespace runjournal
