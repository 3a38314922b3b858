/*
 * Times the run journal against yardsticks in paired rounds: logging with one against an spdlog
 * file sink, loading a file against merely reading or parsing it, status changes with and without
 * one, and eight journaled reports on eight threads against one. Each contender is a name and
 * three steps: prepare, work, then check and clean up, with nullptr where a step has nothing to
 * do. The steps share their reports and buffers through captured references, so those objects must
 * outlive RunPaired. The Race functions print their JSON only after all rounds are done, while
 * JournaledLogging hands its contenders to a caller who runs them.
 */
#include "bench/JournalRace.h"

#include "platform/detail/WallClock.h"
#include "report/RunJournal.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// A directory of the benchmark's own, removed with what it holds.
struct BenchDir {
    std::string path;
    BenchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "rj-journal-race-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string,
        // which is then kept as the path.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = pattern;
    }
    ~BenchDir() {
        // The error_code overload reports a failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Works in every build, unlike assert, and ends the whole process, so a race with a wrong result
// prints no times.
void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "race: %s\n", what);
        std::exit(1);
    }
}

std::size_t TextBytes(const std::vector<JobStep>& script) {
    std::size_t bytes = 0;
    for (const JobStep& step : script) {
        if (step.kind != JobStep::CLOSE)
            bytes += step.text.size();
    }
    return bytes;
}

// What the parse floor keeps of an item.
struct FloorItem {
    std::int32_t parentIdx;
    std::uint8_t values;
    // `end` is -1 when the record has flag 2, and equals `begin` when it has neither flag 2 nor
    // flag 4.
    std::int64_t begin, end;
    std::string descr;
};

// Seven bits a byte, lowest first, until a byte with its top bit clear; `at` is left just past it.
// The bytes AC 02 give 0x2c + (2 << 7) = 300.
std::uint64_t Varint(const unsigned char*& at) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *at++;
        value |= std::uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

// The lowest bit holds the sign, so that small negative numbers stay short: 0, 1, 2, 3 stand for
// 0, -1, 1, -2. For 3, value >> 1 is 1 and the mask is all ones, which flips it to -2.
std::int64_t Signed(const unsigned char*& at) {
    const std::uint64_t value = Varint(at);
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

std::uint32_t U32(const unsigned char* at) {
    std::uint32_t value;
    // Copied because a record's address need not suit a direct 32-bit load; the bytes are taken in
    // the machine's own order.
    std::memcpy(&value, at, 4);
    return value;
}

// The least any loader of the file does: read it a megabyte at a time and
// walk its records, every item (the compact additions, the root's state)
// into a reserved vector of structs holding a std::string. No checksum, no
// checks, no tree.
void ParseFloor(const std::string& path, std::vector<FloorItem>* out) {
    const int fd = open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(lseek(fd, 0, SEEK_END));
    // The shortest item record is 13 bytes (8 of head, then kind, flags, parent, values and time
    // of one byte each), padded to 16. So size / 16 is room enough for every item, and the vector
    // never moves its strings while it fills.
    out->reserve(size / 16);
    std::vector<unsigned char> buffer(1 << 20);
    std::size_t have = 0, at = 0; // bytes in the buffer; the next record in it
    std::uint64_t offset = 0;     // of buffer[0] in the file
    std::int64_t last = 0;
    // Makes the next `bytes` bytes from `at` available, or returns false when the file ends before
    // them. It may move the data to the front, set `at` to 0 or reallocate the buffer, so pointers
    // into the buffer do not survive a call.
    auto ensure = [&](std::size_t bytes) {
        if (at + bytes <= have)
            return true;
        // The next record may start past the bytes read (its padding).
        const std::size_t keep = at < have ? have - at : 0;
        std::memmove(buffer.data(), buffer.data() + at, keep);
        offset += at;
        have = keep;
        at = 0;
        // A record longer than the buffer enlarges it, and it stays enlarged for the records
        // after.
        if (buffer.size() < bytes)
            buffer.resize(bytes);
        // pread may return less than asked, so it is repeated until the buffer is full or the file
        // ends. It takes its own offset, so the position lseek left at the end does not matter.
        for (ssize_t got = 1; have < buffer.size() && got > 0;
             have += static_cast<std::size_t>(got))
            got = pread(fd, buffer.data() + have, buffer.size() - have,
                        static_cast<off_t>(offset + have));
        return at + bytes <= have;
    };
    ensure(64);
    // The time in the 64-byte header is what the first item's time difference is added to.
    std::memcpy(&last, buffer.data() + 16, 8);
    at = 64;
    while (ensure(8)) {
        const std::uint32_t length = U32(buffer.data() + at + 4);
        // A zero length ends the walk, and so does a last record of which the file holds only a
        // part.
        if (length == 0 || !ensure(8 + length))
            break;
        // Taken only after the last ensure for this record. The head is 8 bytes, the length at its
        // byte 4; the kind follows, and the length counts from the kind on.
        const unsigned char* p = buffer.data() + at + 9;
        const unsigned char* end = buffer.data() + at + 8 + length;
        const unsigned char kind = buffer[at + 8];
        if (kind == 1) { // an item added
            const unsigned char flags = *p++;
            FloorItem item;
            // The parent is stored as a distance back from the newest item: with 5 items held, 0
            // means index 4 and 2 means index 2. The reads from here on must keep the record's
            // order, since each moves `p`.
            item.parentIdx =
                static_cast<std::int32_t>(out->size()) - 1 - static_cast<std::int32_t>(Varint(p));
            item.values = *p++;
            // Times are differences from the item before, so `last` has to be carried along even
            // if an item's own time were not kept.
            item.begin = last += Signed(p);
            item.end = flags & 2 ? -1 : flags & 4 ? item.begin + Signed(p) : item.begin;
            // The description has no length of its own: it is whatever is left of the record.
            item.descr.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
            out->push_back(std::move(item));
        } else if (kind == 2 && out->empty()) { // the root
            // Only a kind 2 record ahead of every item counts. It puts the root at index 0, which
            // the parent distances rely on, with the header's time as its begin.
            out->push_back({-1, 0, last, -1, std::string()});
        }
        // Records start at multiples of 4: one at 64 with length 21 ends at 93, and the next
        // starts at 96. The buffer's own offset stays a multiple of 4 too, so rounding within the
        // buffer agrees with the file.
        at = (at + 8 + length + 3) / 4 * 4;
    }
    close(fd);
}

// Builds the loaded report where it is kept, as `RunJournal r =
// RunJournal::LoadJournal(path);` does: optional's emplace would move it
// there from a temporary, which is no part of loading.
struct LoadedFrom {
    // Borrowed: the string must outlive this object, which is made just for the emplace call.
    const std::string& path;
    operator RunJournal() const { return RunJournal::LoadJournal(path); }
};

} // namespace

struct JournaledLogging::State {
    // A reference, so the caller's script must outlive the JournaledLogging.
    const std::vector<JobStep>& script;
    int messages;
    // Declared before `path`, which is built from it, and before `report`, so that the report is
    // destroyed before its directory is removed.
    BenchDir dir;
    std::string path = dir.path + "/logging.rjl";
    std::optional<RunJournal> report;
    std::uintmax_t journalBytes = 0;
};

JournaledLogging::JournaledLogging(const std::vector<JobStep>& script, int messages)
    : m_State(new State{script, messages}) {}

// Defined here, where State is a complete type and can be destroyed.
JournaledLogging::~JournaledLogging() = default;

// The steps refer to this object's State, so it must outlive the contender.
Contender JournaledLogging::Make() {
    State& s = *m_State;
    return {"RunJournal with a journal",
            [&s] {
                std::filesystem::remove(s.path);
                s.report.emplace("Nightly job");
                s.report->StartJournal(s.path);
            },
            [&s] { Replay(s.script, *s.report); },
            [&s] {
                Check(s.report->GetItemCount() == s.messages && !s.report->JournalError(),
                      "the journaled report recorded another number of items");
                s.report->StopJournal();
                // Measured once the journal is stopped; each round overwrites the figure, so the
                // last round's size remains.
                s.journalBytes = std::filesystem::file_size(s.path);
                s.report.reset();
            }};
}

Contender JournaledLogging::MakeFileSink(std::function<void(spdlog::logger&)> log) {
    State& s = *m_State;
    // Shared because the three steps are separate callables that may be copied, yet must all see
    // the one logger that the first step makes anew each round.
    auto logger = std::make_shared<std::optional<spdlog::logger>>();
    const std::string path = s.dir.path + "/spdlog.log";
    return {"spdlog file sink",
            [logger, path] {
                // The sink type without a mutex, as one thread logs; `true` truncates the file.
                logger->emplace("job",
                                std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true));
            },
            [logger, log] { log(**logger); },
            [logger, path] {
                (*logger)->flush();
                logger->reset();
                std::filesystem::remove(path);
            }};
}

// Members without the enclosing braces, for the caller to put in its own object. The journal's
// size is 0 until a round of Make's contender has finished.
std::string JournaledLogging::SizeJson() const {
    return "\"journal_bytes\": " + std::to_string(m_State->journalBytes) +
           ", \"text_bytes\": " + std::to_string(TextBytes(m_State->script));
}

void RaceJournal(int items, int rounds) {
    BenchDir dir;
    const std::string path = dir.path + "/load.rjl";
    {
        // The block ends the report before the file is measured and read, so no report is still
        // attached to it.
        RunJournal report("Nightly job");
        report.StartJournal(path);
        Replay(MakeJobScript(items, TextLength::TYPICAL), report);
    }
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    // The results live outside the steps, so that the work only builds them and the last step
    // frees them.
    std::optional<RunJournal> loaded;
    std::unique_ptr<char[]> bytes;
    std::vector<FloorItem> floor;
    volatile std::int64_t sink = 0;
    const int readings = 10000000;
    const std::vector<Contender> contenders = {
        {"LoadJournal", nullptr, [&] { loaded.emplace(LoadedFrom{path}); },
         [&] {
             Check(loaded->GetItemCount() == items, "the loaded report holds other items");
             loaded.reset();
         }},
        {"read bytes", nullptr,
         [&] {
             // Leaves the array uninitialized, so no zero filling is added to the cost of reading.
             bytes.reset(new char[size]);
             const int fd = open(path.c_str(), O_RDONLY);
             std::size_t done = 0;
             for (ssize_t got = 1; done < size && got > 0; done += static_cast<std::size_t>(got))
                 got = read(fd, bytes.get() + done, size - done);
             close(fd);
             Check(done >= size, "the journal could not be read");
         },
         [&] { bytes.reset(); }},
        {"parse floor", nullptr, [&] { ParseFloor(path, &floor); },
         [&] {
             // One more than the items, for the root.
             Check(floor.size() == static_cast<std::size_t>(items) + 1,
                   "the parse floor found other items");
             // Swapping gives the memory back, where clear() would keep the capacity. Each round
             // then allocates afresh, and ParseFloor, which appends, finds the vector empty.
             std::vector<FloorItem>().swap(floor);
         }},
        {"item clock", nullptr,
         [&] {
             for (int i = 0; i < readings; ++i)
                 sink = sink + WallClockNow();
         },
         nullptr},
        {"clock_gettime", nullptr,
         [&] {
             for (int i = 0; i < readings; ++i)
                 sink = sink + wallclock::SystemNow();
         },
         nullptr},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    // The clocks' seconds are for all the readings together: 0.2 s over 10000000 readings is 20 ns
    // each.
    std::printf("{\"items\": %d, \"file_bytes\": %zu, \"clock_readings\": %d, ", items, size,
                readings);
    PrintTimes(times);
    std::printf("}");
}

void RaceSetter(int calls, int rounds) {
    BenchDir dir;
    const std::string path = dir.path + "/setter.rjl";
    std::optional<RunJournal> plain, journaled;
    auto prepare = [](RunJournal& report) {
        for (int i = 0; i < 1000; ++i)
            report.AddItem(-1, "item " + std::to_string(i), LogItem::FILE, LogItem::INFO,
                           LogItem::NONE);
    };
    auto setStatus = [calls](RunJournal& report) {
        // Calls 3 and 1003 both set item 3 to WARNING: 1000 is even, so an item gets the same
        // status on every pass.
        for (int i = 0; i < calls; ++i)
            report.GetItem(i % 1000).SetStatus(i & 1 ? LogItem::WARNING : LogItem::INFO);
    };
    const std::vector<Contender> contenders = {
        {"SetStatus",
         [&] {
             plain.emplace("setters");
             prepare(*plain);
         },
         [&] { setStatus(*plain); }, [&] { plain.reset(); }},
        {"SetStatus journaled",
         [&] {
             std::filesystem::remove(path);
             journaled.emplace("setters");
             prepare(*journaled);
             // Started after the 1000 items are added, so the journal is attached for the status
             // changes and not for the additions.
             journaled->StartJournal(path);
         },
         [&] { setStatus(*journaled); },
         [&] {
             Check(!journaled->JournalError(), "the setters' journal failed");
             journaled->StopJournal();
             journaled.reset();
         }},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("{\"calls\": %d, ", calls);
    PrintTimes(times);
    std::printf("}");
}

void RaceThreads(int messages, int rounds) {
    const std::vector<JobStep> script = MakeJobScript(messages, TextLength::TYPICAL);
    BenchDir dir;
    const int kThreads = 8;
    // Sized once and never resized, so each thread can use its own element without a lock; the
    // script they share is only read.
    std::vector<std::optional<RunJournal>> reports(kThreads);
    auto start = [&](int count) {
        for (int t = 0; t < count; ++t) {
            const std::string path = dir.path + "/thread-" + std::to_string(t) + ".rjl";
            std::filesystem::remove(path);
            reports[t].emplace("Nightly job");
            reports[t]->StartJournal(path);
        }
    };
    auto stop = [&](int count) {
        for (int t = 0; t < count; ++t) {
            // The journal's error is asked for while the journal is still attached, before
            // StopJournal.
            Check(reports[t]->GetItemCount() == messages && !reports[t]->JournalError(),
                  "a thread's journaled report recorded another number of items");
            reports[t]->StopJournal();
            reports[t].reset();
        }
    };
    const std::vector<Contender> contenders = {
        {"1 journaled report, 1 thread", [&] { start(1); }, [&] { Replay(script, *reports[0]); },
         [&] { stop(1); }},
        {"8 journaled reports, 8 threads", [&] { start(kThreads); },
         [&] {
             // Every thread replays the whole script, so this is eight times the work of the
             // contender above: with 1000 messages, 8000 in all. Equal times would mean that the
             // threads do not slow each other. Starting and joining them is part of the work.
             std::vector<std::thread> threads;
             for (int t = 0; t < kThreads; ++t)
                 threads.emplace_back([&, t] { Replay(script, *reports[t]); });
             for (std::thread& thread : threads)
                 thread.join();
         },
         [&] { stop(kThreads); }},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("{\"messages\": %d, \"threads\": %d, ", messages, kThreads);
    PrintTimes(times);
    std::printf("}");
}
