/*
 * Turns one journal file into the rows an archive stores: the run, its items, its objects, the
 * totals per object and the fields. ReadRunRows takes the raw header for the run's id, loads the
 * report, then walks the items once in index order, handing object ids, depths and paths down from
 * parent to child. Ids are hashes of content, not counters, so reading the same journal again for
 * the same host gives the same ids.
 */
#include "archive/detail/JournalRows.h"

#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

// xxHash (Debian's libxxhash), compiled in as the journal's checksum is.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace runjournal {
namespace archive {

namespace {

// The journal's header as it stands on disk: it never changes once written.
void ReadHeader(const std::string& path, char (&header)[64], std::int64_t& size) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::filesystem::filesystem_error("cannot open the journal", path,
                                                std::error_code(errno, std::generic_category()));
    // A file shorter than the header leaves the rest of the buffer unset; it is zeroed below so
    // that RunId hashes defined bytes.
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    std::fseek(file, 0, SEEK_END);
    size = std::ftell(file);
    std::fclose(file);
    if (got < sizeof header)
        std::fill(header + got, header + sizeof header, '\0'); // LoadJournal says what is wrong
}

// Gives the same text whatever the order or repeats of the tags: b, a, b becomes a and b, one per
// line. No tags give an empty text.
std::string SortedTags(std::vector<std::string> tags) {
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    std::string out;
    for (const std::string& tag : tags)
        out += (out.empty() ? "" : "\n") + tag;
    return out;
}

// Without a zero byte, find gives npos and substr keeps the whole text. ObjectId stops at the same
// byte, so an object's name shows just what its id was made from.
std::string UpToZero(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

// Counts `item` in its object's row of the run; an item that has ended adds its time.
void AddTimes(RunObjectRow& object, const ItemRow& item, const std::string& path) {
    // Counted before the test for an end, so `items` may exceed `timed_items`.
    ++object.items;
    if (item.end_ns < item.begin_ns)
        return;
    std::int64_t ns;
    // Times come from the file, so both the difference and the sum are checked: signed overflow
    // would be undefined. An item from 100 to 350 adds 250.
    if (__builtin_sub_overflow(item.end_ns, item.begin_ns, &ns) ||
        __builtin_add_overflow(object.timed_ns, ns, &object.timed_ns))
        throw std::overflow_error("the durations of " + path + " add up to more than 64 bits");
    ++object.timed_items;
    object.longest_ns = std::max(object.longest_ns, ns);
}

} // namespace

// The host's hash seeds the header's, so the same header gives different ids on different hosts.
// Changing either hash would give runs already archived new ids.
std::uint64_t RunId(const char (&header)[64], const std::string& host) {
    return XXH3_64bits_withSeed(header, sizeof header, XXH3_64bits(host.data(), host.size()));
}

// The parent's id is the seed, so an id stands for the whole chain of types and names above it,
// not for the last name alone. Only A to Z are folded: "Load" and "load" under one parent are one
// object if their types match. An object at the top has parent 0.
std::uint64_t ObjectId(std::uint64_t parentObject, int type, const std::string& descr) {
    std::string step(1, static_cast<char>(type));
    for (char c : descr) {
        if (c == '\0')
            break;
        step += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return XXH3_64bits_withSeed(step.data(), step.size(), parentObject);
}

// The last byte is held back from gethostname and stays zero, so a name cut short still ends
// properly.
std::string ThisHost() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

RunRows ReadRunRows(const std::string& path, const PushOptions& options) {
    char header[64];
    std::int64_t size = 0;
    ReadHeader(path, header, size);
    JournalLoadInfo info;
    const RunJournal report = RunJournal::LoadJournal(path, &info);

    RunRows rows;
    RunRow& run = rows.run;
    run.host = options.host.empty() ? ThisHost() : options.host;
    run.run = RunId(header, run.host);
    run.description = report.GetItem(-1).GetDescr();
    run.job = options.job.empty() ? run.description : options.job;
    run.tags = SortedTags(options.tags);
    // The run began when its report did (a host may start its journal later).
    run.start_ns = report.GetItemTimes(-1).begin_ns;
    // The loop below only raises this, so a run without items ends when it starts.
    run.end_ns = run.start_ns;
    run.clean_end = info.ended_cleanly ? 1 : 0;
    run.library_version = info.library_version;
    run.source_path = path;
    run.journal_size = size;
    run.records_read = static_cast<std::int64_t>(info.records);
    // A journal read again after it has grown keeps its run id but has more records, and so a
    // higher version. This must be set before the loops, which copy it into the rows.
    run.version = run.records_read;

    const int count = report.GetItemCount();
    rows.items.resize(static_cast<std::size_t>(count));
    std::unordered_map<std::uint64_t, std::size_t> objectRow; // id -> position in rows.objects
    // Per item: its object (for a message, the nearest one above) and
    // where that object's path text is.
    std::vector<std::size_t> pathOf(static_cast<std::size_t>(count), SIZE_MAX);
    for (int i = 0; i < count; ++i) {
        const LogItem& item = report.GetItem(i);
        const ItemTimes times = report.GetItemTimes(i);
        ItemRow& row = rows.items[static_cast<std::size_t>(i)];
        const std::int32_t parent = LogItemAccess::ParentIdx(item);
        // Relies on a parent having a smaller index than its children: its depth, object id and
        // path position must already be filled in.
        const ItemRow* up = parent >= 0 ? &rows.items[static_cast<std::size_t>(parent)] : nullptr;
        row.run = run.run;
        row.idx = i;
        row.parent = parent;
        row.depth = up ? up->depth + 1 : 0;
        row.type = item.GetType();
        row.status = item.GetStatus();
        row.saved = item.GetSaved();
        row.error_count = item.GetErrorCount();
        row.warning_count = item.GetWarningCount();
        row.begin_ns = times.begin_ns;
        row.end_ns = times.end_ns;
        row.name = item.GetDescr();
        row.version = run.version;
        const std::uint64_t parentObject = up ? up->object_id : 0;
        const std::size_t parentPath = up ? pathOf[static_cast<std::size_t>(parent)] : SIZE_MAX;
        // A message is no object of its own: it takes its parent's id and path position. At the
        // top level that is id 0 and SIZE_MAX, meaning none. Only messages raise the fatal and
        // warning counts.
        if (row.type == LogItem::MESSAGE) {
            row.object_id = parentObject;
            pathOf[static_cast<std::size_t>(i)] = parentPath;
            if (row.status == LogItem::FATAL)
                ++run.fatal_count;
            else if (row.status == LogItem::WARNING)
                ++run.warning_count;
        } else {
            row.object_id = ObjectId(parentObject, static_cast<int>(row.type), row.name);
            auto found = objectRow.find(row.object_id);
            // Items with the same id share one object row, and the first of them gives its name,
            // type, depth and path.
            if (found == objectRow.end()) {
                ObjectRow object;
                object.object_id = row.object_id;
                object.type = row.type;
                object.name = UpToZero(row.name);
                object.depth = row.depth;
                const std::string step =
                    std::string(LogItem::GetTypeName(item.GetType())) + " " + object.name;
                object.path =
                    parentPath == SIZE_MAX ? step : rows.objects[parentPath].path + " / " + step;
                // The position is taken before the pushes. Both vectors grow together, so this one
                // index serves `objects` and `run_objects`; AddTimes below depends on that.
                found = objectRow.emplace(row.object_id, rows.objects.size()).first;
                rows.run_objects.push_back({run.run, row.object_id});
                rows.objects.push_back(std::move(object));
            }
            pathOf[static_cast<std::size_t>(i)] = found->second;
            AddTimes(rows.run_objects[found->second], row, rows.objects[found->second].path);
        }
        run.status = std::max<std::int64_t>(run.status, row.status);
        // The begin counts too, since an item that hasn't ended may have an end before its begin.
        run.end_ns = std::max({run.end_ns, row.begin_ns, row.end_ns});
    }
    run.item_count = count;
    run.object_count = static_cast<std::int64_t>(rows.objects.size());
    for (RunObjectRow& object : rows.run_objects)
        object.version = run.version;
    // Index -1 is the report itself, so the run's own fields are stored under it along with those
    // of the items.
    for (int idx = -1; idx < count; ++idx) {
        for (const runjournal::Field& field : report.GetItemFields(idx)) {
            FieldRow row;
            row.run = run.run;
            row.idx = idx;
            row.key = field.key;
            // The enumerator's number is stored, and the field queries select on 0 for INTEGER and
            // 1 for REAL, so these numbers must not change.
            row.kind = static_cast<std::int64_t>(field.value.GetKind());
            switch (field.value.GetKind()) {
            case runjournal::FieldValue::Kind::INTEGER:
                row.integer = field.value.GetInteger();
                break;
            case runjournal::FieldValue::Kind::REAL:
                row.real = field.value.GetReal();
                break;
            // Shares the integer column with INTEGER; only `kind` tells a true from a 1.
            case runjournal::FieldValue::Kind::BOOLEAN:
                row.integer = field.value.GetBoolean() ? 1 : 0;
                break;
            case runjournal::FieldValue::Kind::TEXT:
                row.text = field.value.GetText();
                break;
            }
            row.version = run.version;
            rows.fields.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace archive
} // namespace runjournal
